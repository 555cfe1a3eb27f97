// Game controllers in a real window: SDL's virtual joysticks plugged into the running game, read
// as the keyboard's keys, two pads and the keyboard at once. The game runs on the main thread, as
// it must for SDL's video; the pads are driven and the screen judged from a second thread.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/main_window.h"
#include "platform/kernel.h"
#include "tests/support/enemy_paths.h"
#include "tests/support/play_screen.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using playscreen::COLOUR_TOLERANCE;
using playscreen::FIELD_LEFT;
using playscreen::FIELD_RIGHT;
using playscreen::GRID;
using playscreen::LooksLikeTitle;
using playscreen::SHIP_SIZE;
using playscreen::SHIP_STEPS_PER_SECOND;
using playscreen::SHIP_TOP;
using playscreen::SHOT_SIZE;
using playscreen::STRIP_COLOUR;
using playscreen::WINDOW_TITLE;
using runs::Clock;
using runs::milliseconds;
using screen::Image;
using screen::Rgb;

// Rows just above the ship: the shot crosses them in its first frames. Enemies come down a pixel a
// frame from the top, so a game is young while none has come this far: no enemy can have touched
// the ship, and the ship's and the shot's rows hold nothing else. A game judged later is ended on
// purpose and another started.
constexpr int SHOT_ROWS_TOP = 380;
constexpr int MIN_STICK_MOVE = 15;
// The ship's pictures, still and moving, differ by a few columns of ink.
constexpr int STILL_TOLERANCE = 4;
constexpr Sint16 STICK_RIGHT = SDL_JOYSTICK_AXIS_MAX;
constexpr Sint16 STICK_LEFT = SDL_JOYSTICK_AXIS_MIN;
constexpr Sint16 STICK_INSIDE_DEAD_ZONE = SDL_JOYSTICK_AXIS_MAX / 8;
// A game once past its youth is ended by steering the ship into an enemy: half a minute each.
constexpr int MOST_GAMES = 8;

// Holds and waits are counted in the game's own frames, however fast the machine runs it: a
// moving ship goes a pixel a frame, well past MIN_STICK_MOVE; a still one stays within
// STILL_TOLERANCE while a moving one would have left it; a change of input is seen by then.
constexpr int MOVE_FRAMES = 32;
constexpr int STILL_FRAMES = 12;
constexpr int SETTLE_FRAMES = 2;

constexpr milliseconds WINDOW_DEADLINE{10000};
constexpr milliseconds START_TAP{10};
constexpr int START_TAPS = 20;
// A tap is tried again only when play has not shown for this long: a game that took the tap
// shows play in its next frame.
constexpr milliseconds START_TAP_WAIT{2000};
constexpr milliseconds QUIT_DEADLINE{2000};
constexpr milliseconds TITLE_RETURN_DEADLINE{30000};
// Bounds no game of any speed comes near; the frames themselves are what is counted.
constexpr milliseconds FRAMES_DEADLINE{30000};
constexpr milliseconds SHOT_DEADLINE{10000};
// Time for an enemy to come down on the ship at a third of the frame rate, a few times over.
constexpr milliseconds END_GAME_DEADLINE{120000};
constexpr milliseconds PRESS_TIME{50};
constexpr milliseconds SETTLE_TIME{100};

bool LooksLikePlay(const Image& picture)
{
    for (int y : {100, 250, 470})
        for (int x : {5, 140, 635})
            if (!screen::Near(picture.At(x, y), STRIP_COLOUR, COLOUR_TOLERANCE)) return false;
    return true;
}

struct Span {
    int left;
    int right;  // exclusive; left == right when nothing was found
};

// The pad, plugged into the game's SDL as a controller and driven like a real one.
class VirtualPad {
public:
    // The game opens the pad at its next look at its events: callers wait a little.
    bool Attach()
    {
        if (joystick != nullptr) return true;
        SDL_VirtualJoystickDesc description;
        SDL_zero(description);
        description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        description.naxes = SDL_CONTROLLER_AXIS_MAX;
        description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        const int device = SDL_JoystickAttachVirtualEx(&description);
        if (device < 0) return false;
        joystick = SDL_JoystickOpen(device);
        return joystick != nullptr;
    }

    // Unplugs this pad: its device index is looked up now, as another pad's unplugging shifts it.
    void Detach()
    {
        if (joystick == nullptr) return;
        const SDL_JoystickID instance = SDL_JoystickInstanceID(joystick);
        SDL_JoystickClose(joystick);
        joystick = nullptr;
        for (int device = 0; device < SDL_NumJoysticks(); ++device)
            if (SDL_JoystickGetDeviceInstanceID(device) == instance)
                SDL_JoystickDetachVirtual(device);
    }

    void Press(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    }

    void Tap(SDL_GameControllerButton button, milliseconds time)
    {
        Press(button, true);
        std::this_thread::sleep_for(time);
        Press(button, false);
    }

    void StickX(Sint16 value)
    {
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, value);
    }

private:
    SDL_Joystick* joystick = nullptr;
};

class Gamepad : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
        session.emplace(display);
        auto back = screen::ReadArt("BACKIMG");
        ASSERT_TRUE(back) << "the art under TORVAK_SOURCE_DIR";
        backImage = *back;
    }

    // The game on this thread; `drive` on another, which should end the game. When it does not,
    // Escape does, and the test fails.
    int PlayWith(const std::function<void()>& drive)
    {
        std::thread driver([&] {
            drive();
            auto end = Clock::now() + QUIT_DEADLINE;
            while (!finished && Clock::now() < end) std::this_thread::sleep_for(SETTLE_TIME);
            pad.Detach();
            otherPad.Detach();
            if (finished) return;
            ADD_FAILURE() << "the game was still running " << QUIT_DEADLINE.count()
                          << " ms after the pad's last step";
            session->TapKey("Escape", PRESS_TIME);
        });
        char noCommandLine[] = "";
        int code = WinMain(GetModuleHandleA(nullptr), nullptr, noCommandLine, SW_SHOWNORMAL);
        finished = true;
        driver.join();
        return code;
    }

    bool FindGameWindow()
    {
        auto found = session->FindWindow(WINDOW_TITLE, WINDOW_DEADLINE);
        if (!found) return false;
        session->Focus(*found);
        auto geometry = session->WindowGeometry(*found);
        if (!geometry) return false;
        placement =
            screen::PlacePicture(geometry->left, geometry->top, geometry->width, geometry->height);
        return true;
    }

    // A look at the picture; one with an enemy come down to the shot's rows ends the game's
    // youth.
    Image Look()
    {
        auto shot = session->Grab();
        Image picture = shot ? screen::ExtractPicture(*shot, placement) : Image{};
        if (!picture.rgb.empty()) {
            const auto lowest = LowestEnemy(picture);
            if (lowest && lowest->bottom > SHOT_ROWS_TOP) old = true;
        }
        return picture;
    }

    std::optional<Image> LookUntil(const std::function<bool(const Image&)>& wanted,
                                   milliseconds deadline)
    {
        auto found = playscreen::LookUntil(
            [&] {
                return playscreen::Look{Look(), Clock::now(), Clock::now()};
            },
            wanted, deadline);
        if (!found) return std::nullopt;
        return found->picture;
    }

    std::optional<playscreen::Box> LowestEnemy(const Image& picture) const
    {
        return playscreen::LowestEnemy(picture, backImage);
    }

    // Looks until the game has shown at least `frames` more frames than `from` did, counted by
    // its lowest enemy, which comes down a pixel a frame (its box lies on the sprite grid, hence a
    // cell more), or until `enough` holds of a look; gives the last look. A game with no enemy to
    // count by is judged no further.
    Image WaitFrames(
        const Image& from, int frames,
        const std::function<bool(const Image&)>& enough = [](const Image&) { return false; })
    {
        const auto start = LowestEnemy(from);
        Image last = from;
        const bool counted =
            start && LookUntil(
                         [&](const Image& picture) {
                             last = picture;
                             const auto now = LowestEnemy(picture);
                             return enough(picture) ||
                                    (now && now->top >= start->top + frames + GRID);
                         },
                         FRAMES_DEADLINE);
        if (!counted) uncounted = true;
        return last;
    }

    // Lets the game see a change of input.
    void Settle() { WaitFrames(Look(), SETTLE_FRAMES); }

    // Columns of a region that differ from the background picture: the sprites there.
    Span Sprites(const Image& picture, int left, int top, int right, int bottom) const
    {
        Span span{right, left};
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (!screen::Near(picture.At(x, y), backImage.At(x, y), COLOUR_TOLERANCE))
                    span = {std::min(span.left, x), std::max(span.right, x + 1)};
        return span.left < span.right ? span : Span{0, 0};
    }

    Span Ship(const Image& picture) const
    {
        return Sprites(picture, FIELD_LEFT, SHIP_TOP, FIELD_RIGHT, SHIP_TOP + SHIP_SIZE);
    }

    // Start on the title starts a game; returns when the first play frame shows. Each tap is
    // shorter than the two frames from the title's poll to the first poll of play, so Start
    // (which reads as Space) fires no shot; a tap between two polls is tried again.
    bool StartGame()
    {
        if (!LookUntil(LooksLikeTitle, TITLE_RETURN_DEADLINE)) return false;
        for (int tap = 0; tap < START_TAPS; ++tap) {
            pad.Tap(SDL_CONTROLLER_BUTTON_START, START_TAP);
            if (LookUntil(LooksLikePlay, START_TAP_WAIT)) {
                old = false;
                uncounted = false;
                return true;
            }
        }
        return false;
    }

    // How far the ship goes from where `from` shows it, with whatever is held, until it has gone
    // MIN_STICK_MOVE either way or `frames` have passed.
    int Travel(const Image& from, int frames)
    {
        const int start = Ship(from).left;
        const Image last = WaitFrames(from, frames, [&](const Image& picture) {
            return std::abs(Ship(picture).left - start) >= MIN_STICK_MOVE;
        });
        return Ship(last).left - start;
    }

    int MoveWith(const std::function<void()>& hold, const std::function<void()>& release,
                 int frames)
    {
        const Image before = Look();
        hold();
        const int moved = Travel(before, frames);
        release();
        // The next check's ship starts still.
        Settle();
        return moved;
    }

    int StickMove(Sint16 value, int frames)
    {
        return MoveWith([&] { pad.StickX(value); }, [&] { pad.StickX(0); }, frames);
    }

    // What a check showed, each with what it means when false.
    using Findings = std::vector<std::pair<bool, std::string>>;
    struct Check {
        const char* name;
        std::function<Findings()> run;
    };

    static Findings Still(int moved, const std::string& what)
    {
        return {{std::abs(moved) <= STILL_TOLERANCE,
                 what + " moved the ship " + std::to_string(moved)}};
    }

    static Findings Moved(int moved, int direction, const std::string& what)
    {
        return {{moved * direction >= MIN_STICK_MOVE,
                 what + " moved the ship " + std::to_string(moved)}};
    }

    // Each in a young game, leaving nothing held: the stick both ways past its dead zone and not
    // inside it, the D-pad; the second pad moves the ship too, and of two pads holding Right,
    // letting go of one keeps the other's hold; the keyboard's Right and a pad's Left held
    // together cancel out, and letting go of the pad leaves the keyboard's hold; a pad unplugged
    // with its D-pad held stops the ship; A fires above the ship, last, as a shot may take the
    // enemy that counts the frames.
    std::vector<Check> Checks()
    {
        return {
            {"dead zone",
             [&] {
                 return Still(StickMove(STICK_INSIDE_DEAD_ZONE, STILL_FRAMES),
                              "a stick inside its dead zone");
             }},
            {"stick right",
             [&] { return Moved(StickMove(STICK_RIGHT, MOVE_FRAMES), 1, "the stick right"); }},
            {"stick left",
             [&] { return Moved(StickMove(STICK_LEFT, MOVE_FRAMES), -1, "the stick left"); }},
            {"D-pad left",
             [&] {
                 return Moved(MoveWith([&] { pad.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true); },
                                       [&] { pad.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false); },
                                       MOVE_FRAMES),
                              -1, "the D-pad left");
             }},
            {"two pads",
             [&] {
                 pad.StickX(STICK_RIGHT);
                 otherPad.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
                 Settle();
                 pad.StickX(0);
                 Settle();
                 const int kept = Travel(Look(), MOVE_FRAMES);
                 otherPad.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, false);
                 return Moved(kept, 1,
                              "after the first of two pads let go, the second's D-pad right");
             }},
            {"pad and keyboard",
             [&] {
                 session->KeyDown("Right");
                 otherPad.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, true);
                 Settle();
                 const int cancelled = Travel(Look(), STILL_FRAMES);
                 otherPad.Press(SDL_CONTROLLER_BUTTON_DPAD_LEFT, false);
                 const int keyboard = Travel(Look(), MOVE_FRAMES);
                 session->KeyUp("Right");
                 Findings found =
                     Still(cancelled, "the keyboard's Right and a pad's Left together");
                 found.push_back(
                     Moved(keyboard, 1, "the keyboard's Right after the pad let go").front());
                 return found;
             }},
            {"pad unplugged",
             [&] {
                 otherPad.Press(SDL_CONTROLLER_BUTTON_DPAD_RIGHT, true);
                 Settle();
                 otherPad.Detach();
                 Settle();
                 return Still(Travel(Look(), STILL_FRAMES), "a pad unplugged with its D-pad held");
             }},
            {"A fires",
             [&] {
                 const Span ship = Ship(Look());
                 const auto aboveShip = [&](const Image& picture) {
                     return Sprites(picture, ship.left, SHOT_ROWS_TOP, ship.right, SHIP_TOP);
                 };
                 pad.Press(SDL_CONTROLLER_BUTTON_A, true);
                 const auto flying =
                     LookUntil([&](const Image& picture) { return aboveShip(picture).right > 0; },
                               SHOT_DEADLINE);
                 pad.Press(SDL_CONTROLLER_BUTTON_A, false);
                 Findings found{{flying.has_value(), "A fired no shot above the ship"}};
                 if (flying) {
                     const Span shot = aboveShip(*flying);
                     found.push_back(
                         {shot.right - shot.left <= SHOT_SIZE, "more than a shot above the ship"});
                 }
                 return found;
             }},
        };
    }

    // Runs the checks in order in as few games as the machine allows: one judged once its game was
    // past its youth, or had no enemy left to count its frames by, runs again in the next game.
    void PlayJudged()
    {
        const std::vector<Check> checks = Checks();
        std::size_t next = 0;
        for (int game = 0; game < MOST_GAMES && next < checks.size(); ++game) {
            if (game > 0 && !EndGame()) {
                ADD_FAILURE() << "a game past its youth did not end within "
                              << END_GAME_DEADLINE.count() << " ms";
                return;
            }
            if (!pad.Attach() || !otherPad.Attach()) {
                ADD_FAILURE() << SDL_GetError();
                return;
            }
            std::this_thread::sleep_for(SETTLE_TIME);
            if (!StartGame()) {
                ADD_FAILURE() << "Start on the title did not start a game";
                return;
            }
            for (; next < checks.size(); ++next) {
                const Findings found = checks[next].run();
                if (old || uncounted) {
                    std::printf("game %d: \"%s\" judged %s; again in a fresh game\n", game + 1,
                                checks[next].name,
                                old ? "past the game's youth" : "with no enemy to count by");
                    break;
                }
                for (const auto& [held, meaning] : found) EXPECT_TRUE(held) << meaning;
            }
        }
        if (next < checks.size())
            ADD_FAILURE() << "\"" << checks[next].name << "\" found no game young enough in "
                          << MOST_GAMES;
    }

    // Ends a game judged too late, which would otherwise last until chance brought an enemy down
    // on the ship, if ever: the stick takes the ship to where the first enemy that can still be
    // met comes down, until the title is back.
    bool EndGame()
    {
        auto end = Clock::now() + END_GAME_DEADLINE;
        while (Clock::now() < end) {
            Image picture = Look();
            if (picture.rgb.empty()) continue;
            if (LooksLikeTitle(picture)) return true;
            const Span ship = Ship(picture);
            const std::vector<playscreen::Box> enemies = playscreen::Enemies(picture, backImage);
            if (ship.left == ship.right || enemies.empty()) continue;
            const int distance = enemypaths::MeetingPlace(enemies, ship.left) - ship.left;
            if (std::abs(distance) < GRID) continue;
            const int steps = std::min(std::abs(distance), SHIP_STEPS_PER_SECOND);
            pad.StickX(distance > 0 ? STICK_RIGHT : STICK_LEFT);
            std::this_thread::sleep_for(milliseconds{steps * 1000 / SHIP_STEPS_PER_SECOND});
            pad.StickX(0);
        }
        return false;
    }

    std::optional<xsession::Session> session;
    screen::Placement placement;
    screen::Bitmap backImage;
    VirtualPad pad;
    VirtualPad otherPad;
    // Whether the game judged now came past its youth, or had no enemy left to count by.
    bool old = false;
    bool uncounted = false;
    std::atomic<bool> finished{false};
};

// Back quits at its press: the game has ended while Back is still held.
TEST_F(Gamepad, PadsMoveFireAndReleaseWithTheKeyboardAndBackQuitsAtThePress)
{
    int code = PlayWith([&] {
        ASSERT_TRUE(FindGameWindow()) << "no window titled TORVAK";
        PlayJudged();
        if (HasFailure()) return;
        ASSERT_TRUE(pad.Attach()) << SDL_GetError();
        std::this_thread::sleep_for(SETTLE_TIME);
        pad.Press(SDL_CONTROLLER_BUTTON_BACK, true);
        auto end = Clock::now() + QUIT_DEADLINE;
        while (!finished && Clock::now() < end) std::this_thread::sleep_for(SETTLE_TIME);
        EXPECT_TRUE(finished) << "Back held did not quit the game";
        pad.Press(SDL_CONTROLLER_BUTTON_BACK, false);
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
