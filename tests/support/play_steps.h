// The playthrough's steps, written once for every build that shows the game in a real window: what
// a player does and what the 640x480 picture must show, through a small interface to the program.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"

namespace playsteps {

enum class Key { SPACE, LEFT, RIGHT, ESCAPE };

// One build of the game as a player reaches it (the SDL build under X11, the Windows build under
// Wine): how it starts, shows its picture, takes keys and ends. Each wait is bounded; the program
// ends at the latest with the Game.
class Game {
public:
    virtual ~Game() = default;
    // Starts the program and waits for its window; gives what went wrong, with the program's
    // standard error, or nothing once the picture can be looked at. Called again after the
    // program has ended, it starts a new one.
    virtual std::string Start() = 0;
    // The game's picture as 640x480 and when it was taken; an empty picture when none could be.
    virtual playscreen::Look TakeLook() = 0;
    virtual bool KeyDown(Key key) = 0;
    virtual bool KeyUp(Key key) = 0;
    // Down and up again after `hold`, as the display keeps the time, not the caller.
    virtual bool TapKey(Key key, runs::milliseconds hold) = 0;
    // The exit code, or nothing while the program still runs at the deadline.
    virtual std::optional<int> WaitForExit(runs::milliseconds deadline) = 0;
    virtual std::string StandardError() = 0;
};

// The steps of a playthrough, run by one test on one Game; a step that fails fatally ends the run.
// Outcomes that the game's rules leave to chance redo the step in a fresh game; every redo is
// printed, and the third in one run fails it.
class PlaySteps {
public:
    struct Step {
        const char* name;
        std::function<void()> run;
    };
    // `shotsFolder` keeps the screenshots of failed checks, redone games and each scene.
    PlaySteps(Game& game, std::string shotsFolder);

    // Reads the art the pictures are judged against; call before any step.
    void LoadArt();
    // Runs the steps in order until one fails fatally, then says how many games were redone.
    void Run(const std::vector<Step>& steps);
    // A game from the title to the title again: Space starts it, the enemies come down, the ship
    // moves both ways and fires, an enemy hits it, game over shows the score, the title returns.
    std::vector<Step> OneGame();

    void StartProgram();
    void CheckTitle();
    // A fresh game from the title: one enemy, the ship at its start, no shot, no score.
    void StartGame();
    void CheckEnemiesComeDown();
    void MoveBothWays();
    void FireAboveTheShip();
    void GetHit();
    void CheckGameOver();
    void CheckTitleReturns();
    void QuitWithEscape();

    // For the steps a test adds of its own.
    playscreen::Look TakeLook();
    std::optional<playscreen::Look> LookUntil(
        const std::function<bool(const screen::Image&)>& wanted, runs::milliseconds deadline);
    std::optional<playscreen::Box> LowestEnemy(const screen::Image& picture) const;
    // Frames the game can have played by `time`: never more than the highest rate allows.
    int MostFramesPlayedBy(runs::Clock::time_point time) const;
    // Keeps the screenshot that a failed check judged, named after the step, and says where.
    std::string Evidence(const screen::Image& picture) const;
    // Marks the attempt's game spoiled by `rule`, a rule of the game that chance decided.
    void Redo(const std::string& rule, const screen::Image& picture);
    // Runs the attempt until no rule of chance spoils its game, each time in a fresh one.
    void InFreshGames(const std::function<void()>& attempt);
    const playscreen::Look& LastLook() const { return lastLook; }

private:
    struct Ink {
        int x;
        int y;
        screen::Rgb colour;
    };
    struct ShipFrame {
        int strip;
        std::vector<Ink> ink;
    };
    struct Point {
        int x;
        int y;
    };
    // The ship where one of its frames shows whole, and the strip that frame belongs to.
    struct Ship {
        int x;
        int strip;
    };
    struct ShipLook {
        playscreen::Look look;
        Ship ship;
    };

    std::vector<Ink> ShownInk(int sheetLeft, int sheetTop, int size) const;
    static bool ShowsInk(const screen::Image& picture, const std::vector<Ink>& ink, int x, int y);
    void Save(const screen::Image& picture, const std::string& name);
    playscreen::Box Sprites(const screen::Image& picture, int left, int top, int right,
                            int bottom) const;
    std::optional<Ship> FindShip(const screen::Image& picture) const;
    std::optional<Point> FindShot(const screen::Image& picture, int left, int right) const;
    // StartGame and CheckEnemiesComeDown: the look once the lowest enemy is `rows` below `top`.
    std::optional<playscreen::Look> WatchEnemyComeDown(int top, int rows);
    // `distance`: how far the ship is from where it is wanted, 0 or less once there.
    std::optional<ShipLook> WatchShipUntil(const std::function<int(Ship)>& distance,
                                           runs::milliseconds patience);
    std::optional<playscreen::Look> TapUntilPlay(std::string& failure);
    void TryMovingBothWays();
    void RestartProgram();

    Game& game;
    std::string shotsFolder;
    screen::Bitmap backImage, stringsSheet, titleSheet, charSheet;
    std::vector<ShipFrame> shipFrames;
    std::vector<Ink> shotInk;
    screen::Rgb gameOverColour{};
    std::string currentStep;
    // Why chance spoiled the game an attempt had, empty while it has not.
    std::string spoiled;
    int redoneGames = 0;
    playscreen::Look lastLook;
    runs::Clock::time_point gameStartedAfter;
    playscreen::Look freshGame, firstGameOver;
    // The earliest the game can have read the clock that times "Game Over".
    runs::Clock::time_point gameOverClockAfter;
};

}  // namespace playsteps
