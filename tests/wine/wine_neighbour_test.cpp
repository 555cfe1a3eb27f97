// torvak.exe as a neighbour of other programs under Wine: an exclusive-mode program (the classic
// build) starts and plays beside it, full screen in front or minimised, and it comes back whole
// after, as it takes no activation it did not ask for; keys typed into the program in front are
// not its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/wine_game.h"
#include "tests/support/x_game.h"
#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;
using runs::milliseconds;
using winegame::WINE;

constexpr const char* DESKTOP_TITLE = "torvak - Wine desktop";
constexpr milliseconds MODE_DEADLINE{10000};
constexpr milliseconds HELPER_DEADLINE{20000};
constexpr milliseconds KEY_HOLD{600};
// A title look that lasts this long after the keys is a title that stood: a leaked Space starts
// a game at once.
constexpr milliseconds TITLE_STANDS{1500};
constexpr milliseconds LOOK_GAP{100};
constexpr milliseconds TITLE_BACK_DEADLINE{5000};
constexpr const char* FRONT_TITLE = "in front";
constexpr int MODE_SECONDS = 4;
constexpr int LARGER_DPI = 144;
// Wine's frame around a 640x480 drawing area at 96 DPI.
constexpr int NORMAL_DPI_FRAME_HEIGHT = 507;
constexpr int SMALL_WIDTH = 800;
constexpr int SMALL_HEIGHT = 600;

std::string ClassicProgram(const std::string& name)
{
    return std::string(TORVAK_WINDOWS_BUILD) + "/" + name + ".exe";
}

std::string ModernProgram()
{
    return std::string(TORVAK_WIN32_BUILD) + "/torvak.exe";
}

// The classic build started while torvak.exe's window, with the same title, is on the desktop: it
// is looked at through the virtual desktop, which takes its 640x480 mode as its own size.
class ClassicBesideGame : public xgame::GameOnX {
public:
    ClassicBesideGame(xsession::Session& session, std::string directory)
        : GameOnX(session), directory(std::move(directory))
    {
    }

    std::string Start() override
    {
        std::string failure = Launch({WINE, ClassicProgram("torvak-classic")}, directory,
                                     winegame::WineEnvironment(), DESKTOP_TITLE);
        if (!failure.empty()) return failure;
        failure = Place(
            [](const xsession::Geometry& desktop) {
                return desktop.width == screen::PICTURE_WIDTH &&
                       desktop.height == screen::PICTURE_HEIGHT;
            },
            MODE_DEADLINE);
        if (!failure.empty()) return failure;
        const xsession::Geometry& desktop = WindowGeometry();
        if (desktop.width != screen::PICTURE_WIDTH)
            return "the desktop never took the classic build's mode; standard error:\n" +
                   StandardError();
        session.Click(desktop.left + desktop.width / 2, desktop.top + desktop.height / 2);
        return {};
    }

private:
    std::string directory;
};

class WineNeighbourTest : public testing::Test {
public:
    void SetUp() override
    {
        winegame::OpenSession(session);
        if (HasFatalFailure()) return;
        for (auto& directory : directories) directory.emplace("torvak_wine_neighbour_");
        ASSERT_TRUE(fs::exists(ModernProgram())) << "scripts/build-windows makes it";
    }

    void TearDown() override { winegame::WaitForWineToEnd(); }

    // The helper that acts on torvak.exe's window as a taskbar button would.
    void OnWindow(const std::string& action)
    {
        runs::TestDirectory helperDirectory("torvak_wine_helper_");
        auto helper = runs::Child::Start(
            {WINE, ClassicProgram("minimised_window"), action, playscreen::WINDOW_TITLE},
            helperDirectory.Path(), winegame::WineEnvironment());
        auto code = helper.WaitForExit(HELPER_DEADLINE);
        ASSERT_TRUE(code) << "the helper did not end";
        ASSERT_EQ(*code, 0) << "no window titled TORVAK to " << action;
    }

    // The title shows on every look for a while: no key started a game.
    void CheckTitleStands(playsteps::PlaySteps& play)
    {
        const auto end = runs::Clock::now() + TITLE_STANDS;
        do {
            const playscreen::Look look = play.TakeLook();
            ASSERT_TRUE(playscreen::LooksLikeTitle(look.picture))
                << "the title gave way to keys typed elsewhere" << play.Evidence(look.picture);
            std::this_thread::sleep_for(LOOK_GAP);
        } while (runs::Clock::now() < end);
    }

    // The window is placed again as the desktop takes its own mode back: it is looked for where
    // it is at each look, until the title shows or the deadline.
    bool TitleWhereTheWindowIs(winegame::ModernWineGame& modern, playsteps::PlaySteps& play)
    {
        const auto end = runs::Clock::now() + TITLE_BACK_DEADLINE;
        do {
            if (modern.FindAgain().empty() && playscreen::LooksLikeTitle(play.TakeLook().picture))
                return true;
            std::this_thread::sleep_for(LOOK_GAP);
        } while (runs::Clock::now() < end);
        return false;
    }

    // torvak.exe in front again, as a click gives it the focus, and Escape ends it.
    void ClickAndQuit(winegame::ModernWineGame& modern, playsteps::PlaySteps& play)
    {
        const xsession::Geometry& window = modern.WindowGeometry();
        session->Click(window.left + window.width / 2, window.top + window.height / 2);
        play.QuitWithEscape();
    }

    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> directories[2];
};

// Another program's window in front of torvak.exe's: Space and Left held there neither start a
// game nor reach the title, which stands.
TEST_F(WineNeighbourTest, KeysTypedIntoTheProgramInFrontDoNothing)
{
    winegame::ModernWineGame modern(*session, ModernProgram(), directories[0]->Path(),
                                    {"--window"});
    playsteps::PlaySteps play(modern, std::string(TORVAK_BINARY_DIR) + "/wine-neighbour");
    play.LoadArt();
    if (HasFatalFailure()) return;
    std::optional<runs::Child> front;
    play.Run({
        {"torvak.exe starts in a window", [&] { play.StartProgram(); }},
        {"its title", [&] { play.CheckTitle(); }},
        {"another program in front",
         [&] {
             front.emplace(runs::Child::Start({WINE, ClassicProgram("front_window")},
                                              directories[1]->Path(), winegame::WineEnvironment()));
             ASSERT_TRUE(session->FindWindow(FRONT_TITLE, HELPER_DEADLINE, *front))
                 << "no window titled " << FRONT_TITLE;
         }},
        {"Space and Left held there",
         [&] {
             ASSERT_TRUE(session->HoldKey("space", KEY_HOLD));
             ASSERT_TRUE(session->HoldKey("Left", KEY_HOLD));
         }},
        {"the title stands", [&] { CheckTitleStands(play); }},
        {"Escape ends torvak.exe once in front",
         [&] {
             front->Kill();
             ClickAndQuit(modern, play);
         }},
    });
}

// torvak.exe in a window behind the classic build: the classic's Space and Escape start and end a
// game there, and torvak.exe still shows its whole title after, none of the classic's last
// picture left over its window.
TEST_F(WineNeighbourTest, TheClassicsKeysInFrontAreNotTorvaks)
{
    const std::string shots = std::string(TORVAK_BINARY_DIR) + "/wine-neighbour";
    winegame::ModernWineGame modern(*session, ModernProgram(), directories[0]->Path(),
                                    {"--window"});
    playsteps::PlaySteps modernPlay(modern, shots);
    modernPlay.LoadArt();
    ClassicBesideGame classic(*session, directories[1]->Path());
    playsteps::PlaySteps classicPlay(classic, shots);
    classicPlay.LoadArt();
    if (HasFatalFailure()) return;
    modernPlay.Run({
        {"torvak.exe starts in a window", [&] { modernPlay.StartProgram(); }},
        {"its title", [&] { modernPlay.CheckTitle(); }},
        {"the classic in front starts a game and ends",
         [&] {
             classicPlay.Run({
                 {"the classic starts", [&] { classicPlay.StartProgram(); }},
                 {"the classic's title", [&] { classicPlay.CheckTitle(); }},
                 {"a game in the classic", [&] { classicPlay.StartGame(); }},
                 {"Escape ends the classic", [&] { classicPlay.QuitWithEscape(); }},
             });
         }},
        {"torvak.exe still on its title",
         [&] {
             const bool title = TitleWhereTheWindowIs(modern, modernPlay);
             ASSERT_TRUE(title) << "torvak.exe left its title for the classic's keys, or the "
                                   "classic's last picture stayed over its window"
                                << modernPlay.Evidence(modernPlay.LastLook().picture);
             modernPlay.CheckTitle();
         }},
        {"Escape ends torvak.exe once in front", [&] { ClickAndQuit(modern, modernPlay); }},
    });
}

// torvak.exe's window while another program sets the display to 800x600, where the window's place
// on the larger desktop is partly off the screen: moved back onto it, and whole again once the
// desktop has its own mode back.
TEST_F(WineNeighbourTest, AWindowComesBackOnTheScreenAfterADisplayChange)
{
    winegame::ModernWineGame modern(*session, ModernProgram(), directories[0]->Path(),
                                    {"--window"});
    playsteps::PlaySteps play(modern, std::string(TORVAK_BINARY_DIR) + "/wine-neighbour");
    play.LoadArt();
    if (HasFatalFailure()) return;
    std::optional<runs::Child> mode;
    play.Run({
        {"torvak.exe starts in a window", [&] { play.StartProgram(); }},
        {"its title", [&] { play.CheckTitle(); }},
        {"the display at 800x600: the window on it",
         [&] {
             mode.emplace(runs::Child::Start(
                 {WINE, ClassicProgram("display_mode"), std::to_string(SMALL_WIDTH),
                  std::to_string(SMALL_HEIGHT), std::to_string(MODE_SECONDS)},
                 directories[1]->Path(), winegame::WineEnvironment()));
             auto desktop = session->FindWindow(DESKTOP_TITLE, HELPER_DEADLINE);
             ASSERT_TRUE(desktop);
             std::optional<xsession::Geometry> screen, placed;
             const auto end = runs::Clock::now() + MODE_DEADLINE;
             bool inside = false;
             do {
                 std::this_thread::sleep_for(LOOK_GAP);
                 screen = session->WindowGeometry(*desktop);
                 placed = session->WindowGeometry(modern.Window());
                 inside = screen && placed && screen->width == SMALL_WIDTH &&
                          placed->left >= screen->left && placed->top >= screen->top &&
                          placed->left + placed->width <= screen->left + screen->width &&
                          placed->top + placed->height <= screen->top + screen->height;
             } while (!inside && runs::Clock::now() < end);
             ASSERT_TRUE(inside) << "the window at " << (placed ? placed->left : -1) << ","
                                 << (placed ? placed->top : -1) << " is not all on the "
                                 << (screen ? screen->width : -1) << "x"
                                 << (screen ? screen->height : -1) << " screen";
         }},
        {"the desktop's own mode again: the whole title",
         [&] {
             auto code = mode->WaitForExit(HELPER_DEADLINE);
             ASSERT_TRUE(code && *code == 0) << "the display's mode was not set";
             ASSERT_TRUE(TitleWhereTheWindowIs(modern, play))
                 << "no title" << play.Evidence(play.LastLook().picture);
             play.CheckTitle();
         }},
        {"Escape ends torvak.exe", [&] { ClickAndQuit(modern, play); }},
    });
}

// At 150 % (Wine's DPI setting, set for this start and put back after), the window's frame is
// the larger one of that DPI around a drawing area that still shows the picture pixel for pixel.
TEST_F(WineNeighbourTest, AtAnotherDpiTheWindowStillShowsThePictureAtScaleOne)
{
    const std::string key = "'HKCU\\Control Panel\\Desktop' /v LogPixels";
    ASSERT_EQ(runs::RunCommand("wine reg add " + key + " /t REG_DWORD /d " +
                               std::to_string(LARGER_DPI) + " /f >/dev/null 2>&1")
                  .status,
              0);
    struct PutBack {
        std::string key;
        ~PutBack()
        {
            runs::RunCommand("wine reg delete " + key + " /f >/dev/null 2>&1");
            runs::RunCommand("timeout 20 wineserver -w");
        }
    } putBack{key};
    winegame::ModernWineGame modern(*session, ModernProgram(), directories[0]->Path(),
                                    {"--window"});
    playsteps::PlaySteps play(modern, std::string(TORVAK_BINARY_DIR) + "/wine-neighbour");
    play.LoadArt();
    if (HasFatalFailure()) return;
    play.Run({
        {"torvak.exe starts in a window", [&] { play.StartProgram(); }},
        {"the larger frame",
         [&] {
             EXPECT_GT(modern.WindowGeometry().height, NORMAL_DPI_FRAME_HEIGHT)
                 << "the frame is not the larger DPI's";
         }},
        {"its title pixel for pixel", [&] { play.CheckTitle(); }},
        {"Escape ends torvak.exe", [&] { play.QuitWithEscape(); }},
    });
}

// The parameter: torvak.exe is minimised before the classic starts, rather than in front.
class ClassicBeside : public WineNeighbourTest, public testing::WithParamInterface<bool> {};

// The classic plays (its title, a game, Escape ends it with 0); torvak.exe, which gave way to it,
// is given back as a taskbar button would and shows its whole title again.
TEST_P(ClassicBeside, TheClassicPlaysAndTorvakComesBackWhole)
{
    const bool minimisedFirst = GetParam();
    const std::string shots = std::string(TORVAK_BINARY_DIR) + "/wine-neighbour";
    winegame::ModernWineGame modern(*session, ModernProgram(), directories[0]->Path());
    playsteps::PlaySteps modernPlay(modern, shots);
    modernPlay.LoadArt();
    ClassicBesideGame classic(*session, directories[1]->Path());
    playsteps::PlaySteps classicPlay(classic, shots);
    classicPlay.LoadArt();
    if (HasFatalFailure()) return;
    std::vector<playsteps::PlaySteps::Step> run = {
        {"torvak.exe starts", [&] { modernPlay.StartProgram(); }},
        {"torvak.exe's title", [&] { modernPlay.CheckTitle(); }},
    };
    if (minimisedFirst) run.push_back({"torvak.exe minimised", [&] { OnWindow("minimise"); }});
    run.push_back({"the classic plays beside it", [&] {
                       classicPlay.Run({
                           {"the classic starts", [&] { classicPlay.StartProgram(); }},
                           {"the classic's title", [&] { classicPlay.CheckTitle(); }},
                           {"a game in the classic", [&] { classicPlay.StartGame(); }},
                           {"its ship moves", [&] { classicPlay.MoveBothWays(); }},
                           {"Escape ends the classic", [&] { classicPlay.QuitWithEscape(); }},
                       });
                   }});
    run.push_back({"torvak.exe given back", [&] { OnWindow("restore"); }});
    run.push_back({"torvak.exe's whole title", [&] { modernPlay.CheckTitle(); }});
    run.push_back({"Escape ends torvak.exe", [&] { modernPlay.QuitWithEscape(); }});
    modernPlay.Run(run);
}

INSTANTIATE_TEST_SUITE_P(TorvakFullScreenOrMinimised, ClassicBeside, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "Minimised" : "FullScreenInFront";
                         });

}  // namespace
