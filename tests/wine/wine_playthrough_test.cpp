// The Windows build on Wine in a virtual desktop of a real X server: the program over an
// implementation of Win32, DirectDraw and GDI that nobody here wrote, played as a player would and
// judged from screenshots; and its fatal-error box, read off Wine's desktop.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/headless/test_controls.h"
#include "tests/support/play_screen.h"
#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/wine_game.h"
#include "tests/support/x_session.h"
#include "tests/wine/platform_answers.h"

namespace {

using namespace playscreen;
namespace fs = std::filesystem;
using runs::milliseconds;
using winegame::DebugLines;
using winegame::SET_UP_LINES;
using winegame::WINE;

constexpr milliseconds PROBE_DEADLINE{30000};
constexpr milliseconds QUIT_DEADLINE{5000};
constexpr milliseconds BOX_DEADLINE{30000};
constexpr int TEXT_ROWS_TOLERANCE = 4;

std::string WindowsProgram(const std::string& name)
{
    return std::string(TORVAK_WINDOWS_BUILD) + "/" + name + ".exe";
}

class WineTest : public testing::Test {
public:
    void SetUp() override
    {
        winegame::OpenSession(session);
        if (HasFatalFailure()) return;
        directory.emplace("torvak_wine_");
        ASSERT_FALSE(directory->Path().empty());
    }

    void TearDown() override
    {
        if (program) program->Kill();
        winegame::WaitForWineToEnd();
    }

    void Start(const std::string& path)
    {
        ASSERT_TRUE(fs::exists(path)) << path << " is missing: scripts/build-windows makes it";
        program.emplace(
            runs::Child::Start({WINE, path}, directory->Path(), winegame::WineEnvironment()));
        ASSERT_TRUE(program->Started());
    }

    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> directory;
    std::optional<runs::Child> program;
};

// The debugger lines of a good start, and nothing after them.
void CheckSetUpLines(playsteps::Game& game)
{
    EXPECT_EQ(
        winegame::WaitForSetUpLines([&] { return game.StandardError(); },
                                    [&] { return game.WaitForExit(milliseconds{0}).has_value(); }),
        SET_UP_LINES)
        << "standard error:\n"
        << game.StandardError();
}

TEST_F(WineTest, TitleGameGameOverTitleAndQuit)
{
    std::string path = WindowsProgram("torvak-classic");
    ASSERT_TRUE(fs::exists(path)) << path << " is missing: scripts/build-windows makes it";
    winegame::WineGame game(*session, path, directory->Path());
    playsteps::PlaySteps play(game, std::string(TORVAK_BINARY_DIR) + "/wine");
    play.LoadArt();
    if (HasFatalFailure()) return;
    // The virtual desktop takes the 640x480 mode as its own size, at the screen's corner.
    auto checkWindow = [&] {
        const xsession::Geometry& geometry = game.WindowGeometry();
        EXPECT_EQ(geometry.left, 0);
        EXPECT_EQ(geometry.top, 0);
        EXPECT_EQ(geometry.width, screen::PICTURE_WIDTH);
        EXPECT_EQ(geometry.height, screen::PICTURE_HEIGHT);
        CheckSetUpLines(game);
    };
    std::vector<playsteps::PlaySteps::Step> run = {
        {"start the program", [&] { play.StartProgram(); }},
        {"the desktop and the set-up", checkWindow},
        {"the title", [&] { play.CheckTitle(); }},
    };
    auto oneGame = play.OneGame();
    run.insert(run.end(), oneGame.begin(), oneGame.end());
    run.insert(run.end(), {
                              {"Escape quits", [&] { play.QuitWithEscape(); }},
                              {"no debugger lines besides the set-up's",
                               [&] { EXPECT_EQ(DebugLines(game.StandardError()), SET_UP_LINES); }},
                          });
    play.Run(run);
}

// Without linked art the bitmaps come from the working directory; one that is no bitmap at all
// stops the set-up at the sprite sheet with the system's own message box. The parameter is the
// program: each Windows build has one without its bitmaps.
class DamagedCharTest : public WineTest, public testing::WithParamInterface<std::string> {};

TEST_P(DamagedCharTest, ShowsTheBoxAndEndsWithCode1)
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
    Start(GetParam());
    ASSERT_FALSE(HasFatalFailure());

    runs::TestDirectory probeDirectory("torvak_wine_probe_");
    auto probe = runs::Child::Start({WINE, WindowsProgram("message_box_probe"), WINDOW_TITLE},
                                    probeDirectory.Path(), winegame::WineEnvironment());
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
    session->Click((place.left + place.right) / 2, place.top + (place.bottom - place.top) / 3);
    ASSERT_TRUE(session->TapKey("Return", milliseconds{30}));
    auto code = program->WaitForExit(QUIT_DEADLINE);
    ASSERT_TRUE(code) << "still running after Return closed the box";
    EXPECT_EQ(*code, 1);
}

// The classic build, and the modern one over the stand-in's Win32 host.
INSTANTIATE_TEST_SUITE_P(BothBuilds, DamagedCharTest,
                         testing::Values(WindowsProgram("torvak_no_art"),
                                         std::string(TORVAK_WIN32_BUILD) + "/torvak_no_art.exe"),
                         [](const testing::TestParamInfo<std::string>& info) {
                             return info.index == 0 ? "Classic" : "Modern";
                         });

// The same questions asked of Wine and of the stand-in, whose answers must agree wherever the game
// relies on them.
TEST_F(WineTest, PlatformAnswersAsTheStandIn)
{
    std::string probe = WindowsProgram("platform_probe");
    ASSERT_TRUE(fs::exists(probe)) << probe << " is missing: scripts/build-windows makes it";
    auto asked = runs::Child::Start({WINE, probe}, directory->Path(), winegame::WineEnvironment());
    auto code = asked.WaitForExit(PROBE_DEADLINE);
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
