// The Windows build on Wine in a virtual desktop of a real X server: the program over an
// implementation of Win32, DirectDraw and GDI that nobody here wrote, played as a player would and
// judged from screenshots; and its fatal-error box, read off Wine's desktop.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/kernel.h"
#include "platform/test_controls.h"
#include "tests/support/play_screen.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"
#include "tests/wine/platform_answers.h"

namespace {

using namespace playscreen;
namespace fs = std::filesystem;
using runs::Clock;
using runs::milliseconds;
using screen::Image;
using screen::Rgb;

constexpr const char* WINE = "/usr/bin/wine";
// Three strips of two frames each in the sheet's top row: still, moving right, moving left.
constexpr int SHIP_FRAMES = 6;

constexpr milliseconds SET_UP_DEADLINE{30000};
constexpr milliseconds WINDOW_DEADLINE{10000};
constexpr milliseconds FRAME_RATE_DEADLINE{8000};
constexpr milliseconds CHASE_DEADLINE{120000};
constexpr milliseconds TITLE_RETURN_DEADLINE{9000};
constexpr milliseconds QUIT_DEADLINE{5000};
constexpr milliseconds BOX_DEADLINE{30000};
// Shorter than a frame, so that the first play frame's poll finds Space up and fires nothing.
constexpr milliseconds START_TAP{12};
constexpr int START_TAPS = 20;
constexpr milliseconds START_TAP_WAIT{400};
constexpr milliseconds RIGHT_HOLD{500};
constexpr milliseconds LEFT_HOLD{1000};
constexpr int MOVE_ATTEMPTS = 5;
constexpr int TEXT_ROWS_TOLERANCE = 4;

const std::vector<std::string> SET_UP_LINES = {
    "DirectDrawCreateEx OK\n", "SetCooperativeLevel OK\n",    "SetDisplayMode OK\n",
    "CreateSurface OK\n",      "GetAttachedSurface OK\n",     "DDLoadPalette OK\n",
    "SetPalette OK\n",         "DDLoadBitmap BackImage OK\n", "DDLoadBitmap Strings OK\n",
    "DDLoadBitmap Title OK\n", "DDLoadBitmap Char OK\n",
};

std::string WindowsProgram(const std::string& name)
{
    return std::string(TORVAK_WINDOWS_BUILD) + "/" + name + ".exe";
}

// Wine's debug channel for OutputDebugStringA shows each text on standard error, escaped, as
// `...:OutputDebugStringA "text\n"`.
std::vector<std::string> DebugLines(const std::string& standardError)
{
    constexpr std::string_view MARK = "OutputDebugStringA \"";
    std::vector<std::string> lines;
    std::istringstream in(standardError);
    std::string line;
    while (std::getline(in, line)) {
        auto at = line.find(MARK);
        auto end = line.rfind('"');
        if (at == std::string::npos || end <= at + MARK.size() - 1) continue;
        std::string escaped = line.substr(at + MARK.size(), end - at - MARK.size());
        std::string text;
        for (std::size_t i = 0; i < escaped.size(); ++i) {
            if (escaped[i] == '\\' && i + 1 < escaped.size()) {
                char next = escaped[++i];
                text += next == 'n' ? '\n' : next;
            } else {
                text += escaped[i];
            }
        }
        lines.push_back(text);
    }
    return lines;
}

class WineTest : public testing::Test {
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
        ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "scripts/test makes the Wine prefix";
        session.emplace(display);
        auto back = screen::ReadArt("BACKIMG");
        auto strings = screen::ReadArt("STRINGS");
        auto title = screen::ReadArt("TITLE");
        auto sprites = screen::ReadArt("CHAR");
        ASSERT_TRUE(back && strings && title && sprites) << "the art under TORVAK_SOURCE_DIR";
        backImage = *back;
        stringsSheet = *strings;
        titleSheet = *title;
        charSheet = *sprites;
        gameOverColour = NearestColour(backImage, GAME_OVER_COLOUR);
        shotsDirectory = std::string(TORVAK_BINARY_DIR) + "/wine";
        mkdir(shotsDirectory.c_str(), 0755);
        directory.emplace("torvak_wine_");
        ASSERT_FALSE(directory->Path().empty());
    }

    // The picture every check was last judged on stays for whoever looks into a failure.
    void TearDown() override
    {
        if (HasFailure() && !judged.rgb.empty())
            screen::SavePng(judged, shotsDirectory + "/failed-" + judgedName + ".png");
        if (program) program->Kill();
        // The prefix's server and desktop end by themselves once nothing of ours runs.
        runs::RunCommand("timeout 20 wineserver -w");
    }

    static std::vector<std::string> WineEnvironment()
    {
        auto environment = runs::EnvironmentWithout({});
        environment = runs::WithVariable(environment, "WINEDEBUG", "-all,+debugstr");
        // No offer to install Mono or Gecko, which nothing here uses.
        return runs::WithVariable(environment, "WINEDLLOVERRIDES", "mscoree,mshtml=");
    }

    void Start(const std::string& name)
    {
        std::string path = WindowsProgram(name);
        ASSERT_TRUE(fs::exists(path)) << path << " is missing: scripts/build-windows makes it";
        program.emplace(runs::Child::Start({WINE, path}, directory->Path(), WineEnvironment()));
        ASSERT_TRUE(program->Started());
    }

    // Waits until the program has written `count` debugger lines, or has ended.
    std::vector<std::string> WaitForDebugLines(std::size_t count)
    {
        auto end = Clock::now() + SET_UP_DEADLINE;
        std::vector<std::string> lines;
        do {
            lines = DebugLines(program->StandardError());
            if (lines.size() >= count || !program->Running()) break;
            std::this_thread::sleep_for(milliseconds{100});
        } while (Clock::now() < end);
        return lines;
    }

    void Click(int x, int y)
    {
        runs::RunCommand("DISPLAY='" + session->Display() + "' timeout 5 xdotool mousemove " +
                         std::to_string(x) + " " + std::to_string(y) + " click 1");
    }

    Look TakeLook() { return playscreen::TakeLook(*session, placement); }

    template <typename Condition>
    std::optional<Look> LookUntil(Condition wanted, milliseconds deadline)
    {
        return playscreen::LookUntil([&] { return TakeLook(); }, wanted, deadline);
    }

    void Judge(const Image& picture, const std::string& name)
    {
        judged = picture;
        judgedName = name;
    }

    bool Background(const Image& picture, int x, int y) const
    {
        return screen::Near(picture.At(x, y), backImage.At(x, y), COLOUR_TOLERANCE);
    }

    // The x of a ship drawn whole in one of its six frames, over the background: a ship alive at
    // that frame, since an exploding one shows other pictures and a touching enemy covers it.
    std::optional<int> LiveShipX(const Image& picture) const
    {
        Rgb key = charSheet.At(0, 0);
        for (int x = FIELD_LEFT; x + SHIP_SIZE <= FIELD_RIGHT; ++x) {
            for (int frame = 0; frame < SHIP_FRAMES; ++frame) {
                int sheetLeft = SHIP_SHEET_LEFT + frame * SHIP_SIZE;
                bool whole = true;
                for (int y = 0; y < SHIP_SIZE && whole; ++y) {
                    for (int dx = 0; dx < SHIP_SIZE && whole; ++dx) {
                        Rgb art = charSheet.At(sheetLeft + dx, y);
                        whole = art == key ? Background(picture, x + dx, SHIP_TOP + y)
                                           : screen::Near(picture.At(x + dx, SHIP_TOP + y), art,
                                                          COLOUR_TOLERANCE);
                    }
                }
                if (whole) return x;
            }
        }
        return std::nullopt;
    }

    // Taps Space until a play frame shows.
    std::optional<Look> TapToPlay()
    {
        std::optional<Look> play;
        for (int tap = 0; tap < START_TAPS && !play; ++tap) {
            if (!session->TapKey("space", START_TAP)) return std::nullopt;
            play = LookUntil(LooksLikePlay, START_TAP_WAIT);
        }
        return play;
    }

    void StartProgram();
    void CheckTitle();
    void StartGame();
    void MoveBothWays();
    void GetHit();
    void CheckGameOver();
    void CheckTitleReturns();
    void QuitWithEscape();

    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> directory;
    std::optional<runs::Child> program;
    screen::Placement placement;
    screen::Bitmap backImage, stringsSheet, titleSheet, charSheet;
    Rgb gameOverColour{};
    std::string shotsDirectory;
    Image judged;
    std::string judgedName;
    Look firstGameOver, lastBeforeGameOver;
};

void WineTest::StartProgram()
{
    Start("torvak-classic");
    if (HasFatalFailure()) return;
    auto lines = WaitForDebugLines(SET_UP_LINES.size());
    EXPECT_EQ(lines, SET_UP_LINES) << "standard error:\n" << program->StandardError();
    auto found = session->FindWindow(WINDOW_TITLE, WINDOW_DEADLINE);
    ASSERT_TRUE(found) << "no window titled TORVAK";
    // The virtual desktop takes the 640x480 mode as its own size, at the screen's corner.
    auto geometry = session->WindowGeometry(*found);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->left, 0);
    EXPECT_EQ(geometry->top, 0);
    EXPECT_EQ(geometry->width, screen::PICTURE_WIDTH);
    EXPECT_EQ(geometry->height, screen::PICTURE_HEIGHT);
    placement =
        screen::PlacePicture(geometry->left, geometry->top, geometry->width, geometry->height);
    // Keys reach the window procedure only once the window has the focus.
    Click(screen::PICTURE_WIDTH / 2, screen::PICTURE_HEIGHT / 2);
}

void WineTest::CheckTitle()
{
    auto withRate = LookUntil(
        [&](const Image& p) {
            return LooksLikeTitle(p) && screen::ParseFrameRateLine(FrameRateText(p, stringsSheet));
        },
        FRAME_RATE_DEADLINE);
    ASSERT_TRUE(withRate) << "no title with a frame-rate line";
    const Image& title = withRate->picture;
    Judge(title, "title");
    int wrong = 0;
    std::string firstWrong;
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            if (InFrameRateCells(x, y)) continue;
            if (screen::Near(title.At(x, y), ExpectedTitlePixel(titleSheet, x, y),
                             COLOUR_TOLERANCE))
                continue;
            if (wrong++ == 0) firstWrong = std::to_string(x) + "," + std::to_string(y);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels unlike the fill, lettering and prompt; first at " << firstWrong;
    // The first interval also holds the start; two later readings show the steady rate.
    for (int reading = 0; reading < 2; ++reading) {
        std::this_thread::sleep_for(milliseconds{1100});
        Image picture = TakeLook().picture;
        Judge(picture, "frame-rate");
        std::string line = FrameRateText(picture, stringsSheet);
        auto rate = screen::ParseFrameRateLine(line);
        ASSERT_TRUE(rate) << "frame-rate line read as \"" << line << "\"";
        RecordProperty("frame_rate_" + std::to_string(reading), *rate);
        EXPECT_GE(*rate, MIN_FRAME_RATE) << line;
        EXPECT_LE(*rate, MAX_FRAME_RATE) << line;
    }
}

void WineTest::StartGame()
{
    auto play = TapToPlay();
    ASSERT_TRUE(play) << "Space did not start a game";
    const Image& frame = play->picture;
    Judge(frame, "play");
    int notStrip = 0;
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            bool strip = x < FIELD_LEFT || x >= FIELD_RIGHT;
            if (!strip || InFrameRateCells(x, y) || InScoreCells(x, y)) continue;
            if (!screen::Near(frame.At(x, y), STRIP_COLOUR, COLOUR_TOLERANCE)) ++notStrip;
        }
    }
    EXPECT_EQ(notStrip, 0) << "strips at x 0-149 and 630-639 not all grey blue";
    EXPECT_EQ(ScoreText(frame, stringsSheet), "SCORE 00000000");
    EXPECT_EQ(LiveShipX(frame), SHIP_START_X) << "no ship at its start";
}

// An enemy may reach the ship at any time, so the move is judged only between two looks that
// both show a live ship; a game that ends meanwhile is replaced by a new one and tried again.
void WineTest::MoveBothWays()
{
    for (int attempt = 0; attempt < MOVE_ATTEMPTS; ++attempt) {
        Look start = TakeLook();
        if (!LooksLikePlay(start.picture) ||
            ShowsGameOver(start.picture, backImage, gameOverColour)) {
            ASSERT_TRUE(LookUntil(LooksLikeTitle, TITLE_RETURN_DEADLINE)) << "no title";
            ASSERT_TRUE(TapToPlay()) << "Space did not start a new game";
            continue;
        }
        auto from = LiveShipX(start.picture);
        if (!from) continue;
        ASSERT_TRUE(session->HoldKey("Right", RIGHT_HOLD));
        Image afterRight = TakeLook().picture;
        auto right = LiveShipX(afterRight);
        if (!right) continue;
        ASSERT_TRUE(session->HoldKey("Left", LEFT_HOLD));
        Image afterLeft = TakeLook().picture;
        auto left = LiveShipX(afterLeft);
        if (!left) continue;
        Judge(afterRight, "moved-right");
        EXPECT_GE(*right - *from, std::min(15, FIELD_RIGHT - SHIP_SIZE - *from))
            << "Right did not move the ship right";
        Judge(afterLeft, "moved-left");
        EXPECT_LE(*left, std::max(FIELD_LEFT, *right - 30)) << "Left did not move the ship left";
        return;
    }
    FAIL() << "no live ship through " << MOVE_ATTEMPTS << " tries";
}

// Steers the ship under the lowest enemy until one touches it and "Game Over" shows.
void WineTest::GetHit()
{
    auto end = Clock::now() + CHASE_DEADLINE;
    Look previous = TakeLook();
    while (Clock::now() < end) {
        Look look = TakeLook();
        if (ShowsGameOver(look.picture, backImage, gameOverColour)) {
            firstGameOver = look;
            lastBeforeGameOver = previous;
            return;
        }
        previous = look;
        auto ship = LiveShipX(look.picture);
        auto enemies = Enemies(look.picture, backImage);
        if (!ship || enemies.empty()) continue;
        const Box& lowest =
            *std::max_element(enemies.begin(), enemies.end(),
                              [](const Box& a, const Box& b) { return a.bottom < b.bottom; });
        int distance = (lowest.left + lowest.right) / 2 - (*ship + SHIP_SIZE / 2);
        if (std::abs(distance) < GRID) continue;
        int steps = std::min(std::abs(distance), SHIP_STEPS_PER_SECOND);
        session->HoldKey(distance > 0 ? "Right" : "Left",
                         milliseconds{steps * 1000 / SHIP_STEPS_PER_SECOND});
    }
    Judge(previous.picture, "chase");
    FAIL() << "no enemy hit the ship within " << CHASE_DEADLINE.count() << " ms";
}

void WineTest::CheckGameOver()
{
    const Image& over = firstGameOver.picture;
    Judge(over, "gameover");
    EXPECT_GE(CountColour(over, backImage, gameOverColour, GAME_OVER_X, GAME_OVER_Y,
                          GAME_OVER_X + 100, GAME_OVER_Y + GAME_OVER_HEIGHT),
              GAME_OVER_MIN_PIXELS / 4)
        << "no text at the start of \"Game Over\" near (30, 180)";
    EXPECT_GE(CountColour(over, backImage, gameOverColour, FINAL_SCORE_X, FINAL_SCORE_Y,
                          screen::PICTURE_WIDTH, FINAL_SCORE_Y + FINAL_SCORE_HEIGHT),
              FINAL_SCORE_MIN_PIXELS)
        << "no final score at (100, 300)";
    std::string score = ScoreText(over, stringsSheet);
    EXPECT_EQ(score.substr(0, 6), "SCORE ") << score;
    EXPECT_EQ(score.find_first_not_of("0123456789", 6), std::string::npos) << score;
    EXPECT_TRUE(score.ends_with("00")) << "scores go in hundreds: " << score;
    screen::SavePng(over, shotsDirectory + "/gameover.png");
}

void WineTest::CheckTitleReturns()
{
    Look lastGameOver = firstGameOver;
    auto end = Clock::now() + TITLE_RETURN_DEADLINE;
    while (Clock::now() < end) {
        Look look = TakeLook();
        if (LooksLikeTitle(look.picture)) {
            // The wait lies between these two bounds; only a longest bound under five seconds
            // was certainly too short.
            double least = MillisecondsBetween(firstGameOver.end, lastGameOver.start);
            double most = MillisecondsBetween(lastBeforeGameOver.start, look.end);
            RecordProperty("game_over_wait_ms",
                           std::to_string(least) + " to " + std::to_string(most));
            EXPECT_GE(most, GAME_OVER_WAIT_MS)
                << "the title came back too soon: after " << least << " to " << most << " ms";
            return;
        }
        if (ShowsGameOver(look.picture, backImage, gameOverColour)) lastGameOver = look;
        Judge(look.picture, "title-return");
    }
    FAIL() << "the title did not come back";
}

void WineTest::QuitWithEscape()
{
    ASSERT_TRUE(session->HoldKey("Escape", milliseconds{30}));
    auto code = program->WaitForExit(QUIT_DEADLINE);
    ASSERT_TRUE(code) << "still running " << QUIT_DEADLINE.count() << " ms after Escape";
    EXPECT_EQ(*code, 0);
    auto lines = DebugLines(program->StandardError());
    EXPECT_EQ(lines, SET_UP_LINES) << "debugger lines besides the set-up's";
}

TEST_F(WineTest, TitleGameGameOverTitleAndQuit)
{
    struct Step {
        const char* name;
        void (WineTest::*run)();
    };
    const Step steps[] = {
        {"start the program", &WineTest::StartProgram},
        {"the title", &WineTest::CheckTitle},
        {"Space starts a game", &WineTest::StartGame},
        {"the ship moves both ways", &WineTest::MoveBothWays},
        {"an enemy hits the ship", &WineTest::GetHit},
        {"game over and the score", &WineTest::CheckGameOver},
        {"the title comes back", &WineTest::CheckTitleReturns},
        {"Escape quits", &WineTest::QuitWithEscape},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        (this->*step.run)();
        if (HasFatalFailure()) return;
    }
}

// Without linked art the bitmaps come from the working directory; one that is no bitmap at all
// stops the set-up at the sprite sheet with the system's own message box.
TEST_F(WineTest, DamagedCharFileShowsTheBoxAndEndsWithCode1)
{
    const char* source = std::getenv("TORVAK_SOURCE_DIR");
    ASSERT_NE(source, nullptr);
    for (const char* name : {"BACKIMG", "STRINGS", "TITLE"})
        fs::copy_file(fs::path(source) / "assets" / (std::string(name) + ".bmp"),
                      fs::path(directory->Path()) / name);
    {
        std::ofstream damaged(fs::path(directory->Path()) / "CHAR", std::ios::binary);
        damaged << std::string(64, 'x');
    }
    Start("torvak_no_art");
    ASSERT_FALSE(HasFatalFailure());

    runs::TestDirectory probeDirectory("torvak_wine_probe_");
    auto probe = runs::Child::Start({WINE, WindowsProgram("message_box_probe"), WINDOW_TITLE},
                                    probeDirectory.Path(), WineEnvironment());
    auto probed = probe.WaitForExit(BOX_DEADLINE);
    ASSERT_TRUE(probed) << "the probe found no box in time";
    ASSERT_EQ(*probed, 0) << "no message box captioned TORVAK";
    std::istringstream found(runs::ReadTextFile(probeDirectory.Path() + "/stdout.txt"));
    std::string caption, text;
    Box place;
    // Wine's console turns each line feed into a carriage return and a line feed.
    std::getline(found, caption);
    std::getline(found, text);
    for (std::string* line : {&caption, &text})
        if (line->ends_with('\r')) line->pop_back();
    found >> place.left >> place.top >> place.right >> place.bottom;
    EXPECT_EQ(caption, "TORVAK");
    EXPECT_EQ(text, "DDLoadBitmap Char FAILED");
    ASSERT_GT(place.right - place.left, 0);
    ASSERT_TRUE(program->Running()) << "the box must hold the program until it is closed";

    std::vector<std::string> before(SET_UP_LINES.begin(), SET_UP_LINES.end() - 1);
    EXPECT_EQ(DebugLines(program->StandardError()), before);
    // The box takes the keys once it has the focus: a click on its words, clear of its button.
    Click((place.left + place.right) / 2, place.top + (place.bottom - place.top) / 3);
    ASSERT_TRUE(session->TapKey("Return", milliseconds{30}));
    auto code = program->WaitForExit(QUIT_DEADLINE);
    ASSERT_TRUE(code) << "still running after Return closed the box";
    EXPECT_EQ(*code, 1);
}

// The same questions asked of Wine and of the stand-in, whose answers must agree wherever the game
// relies on them.
TEST_F(WineTest, PlatformAnswersAsTheStandIn)
{
    std::string probe = WindowsProgram("platform_probe");
    ASSERT_TRUE(fs::exists(probe)) << probe << " is missing: scripts/build-windows makes it";
    auto asked = runs::Child::Start({WINE, probe}, directory->Path(), WineEnvironment());
    auto code = asked.WaitForExit(SET_UP_DEADLINE);
    ASSERT_TRUE(code) << "the probe did not end";
    EXPECT_EQ(*code, 0);
    std::vector<std::string> wine;
    std::istringstream lines(runs::ReadTextFile(directory->Path() + "/stdout.txt"));
    for (std::string line; std::getline(lines, line);) {
        if (line.ends_with('\r')) line.pop_back();
        wine.push_back(line);
    }
    testing_controls::ResetPlatform();
    std::vector<std::string> standIn = answers::AskPlatform(GetModuleHandleA(nullptr));
    ASSERT_EQ(wine.size(), standIn.size()) << "the probe's answers:\n"
                                           << ::testing::PrintToString(wine);
    for (std::size_t i = 0; i < standIn.size(); ++i) {
        const std::string& ours = standIn[i];
        std::string name = ours.substr(0, ours.find(" = "));
        RecordProperty(name, "wine: " + wine[i] + "; stand-in: " + ours);
        // Wine's font mapper finds no face of that name and takes a gothic one, where the
        // stand-in takes a Mincho: either may serve, so the columns and the ink are not compared.
        if (name.ends_with("columns and ink")) continue;
        if (name.ends_with("rows")) {
            int wineTop = 0, wineBottom = 0, ourTop = 0, ourBottom = 0;
            std::istringstream(wine[i].substr(wine[i].find(" = ") + 3)) >> wineTop >> wineBottom;
            std::istringstream(ours.substr(ours.find(" = ") + 3)) >> ourTop >> ourBottom;
            // The same cell at the same place; the faces' own strokes differ by a few rows.
            EXPECT_NEAR(wineTop, ourTop, TEXT_ROWS_TOLERANCE) << wine[i];
            EXPECT_NEAR(wineBottom, ourBottom, TEXT_ROWS_TOLERANCE) << wine[i];
            continue;
        }
        EXPECT_EQ(wine[i], ours);
    }
}

}  // namespace
