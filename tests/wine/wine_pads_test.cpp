// torvak.exe's XInput pads under Wine, over the tests' own xinput1_4.dll (scripted_xinput.cpp),
// put in the prefix's System32 for the test alone: the shared playthrough steps played on a pad
// (A is Space, the D-pad Left, the stick Right, Back Escape), a pad unplugged while held, and no
// pad input while another program is in front.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/wine_game.h"
#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;
using runs::milliseconds;

// Each button is its own bit of one word, so Set can raise or clear one without touching the rest:
// A and Left held together make 0x1004.
constexpr unsigned DPAD_LEFT = 0x0004;
constexpr unsigned BUTTON_A = 0x1000;
constexpr unsigned BUTTON_BACK = 0x0020;
// The top of XInput's signed 16-bit thumbstick range; a centred stick reads 0.
constexpr int STICK_FULL_RIGHT = 32767;
// XInput numbers its pads 0 to 3, and Write gives each slot a line of the script, empty ones
// included.
constexpr int PAD_SLOTS = 4;
constexpr milliseconds HELPER_DEADLINE{20000};
constexpr milliseconds HELD{600};
constexpr milliseconds APART{500};
constexpr const char* FRONT_TITLE = "in front";

// The prefix's System32, where the system-only search finds the tests' XInput.
fs::path SystemXInput()
{
    // WINEPREFIX is read again at each call, so it must be set and stay the same from SetUp to
    // TearDown, or the restore would look in another prefix.
    return fs::path(std::getenv("WINEPREFIX")) / "drive_c" / "windows" / "system32" /
           "xinput1_4.dll";
}

// torvak.exe with one pad in the first slot, its keys the pad's buttons, written to the script the
// stand-in DLL reads at every question.
class PadWineGame : public winegame::ModernWineGame {
public:
    // The base class is built before `script` exists, so the environment comes from a static
    // function that takes `directory` instead of reading the member. Both must name the same
    // pads.txt.
    PadWineGame(xsession::Session& session, const std::string& directory,
                std::vector<std::string> arguments = {})
        : ModernWineGame(session, std::string(TORVAK_WIN32_BUILD) + "/torvak.exe", directory,
                         std::move(arguments), PadEnvironment(directory)),
          script(directory + "/pads.txt")
    {
        // Puts a plugged-in pad with nothing held in the script before the tests reach their
        // StartProgram step.
        Write();
    }

    bool KeyDown(playsteps::Key key) override { return Set(key, true); }
    bool KeyUp(playsteps::Key key) override { return Set(key, false); }
    // True means that both states reached the script, not that the program saw them: `hold` has to
    // be long enough for it to ask about the pad in between.
    bool TapKey(playsteps::Key key, milliseconds hold) override
    {
        if (!KeyDown(key)) return false;
        std::this_thread::sleep_for(hold);
        return KeyUp(key);
    }

    // The pad pulled out, whatever it holds.
    void Unplug()
    {
        // The held buttons and stick stay in their fields, but Write now gives the first slot "-"
        // as well, so the program sees a pad vanish without any release before it.
        plugged = false;
        Write();
    }

private:
    static std::vector<std::string> PadEnvironment(const std::string& directory)
    {
        // Wine maps Z: to the Unix root, so an absolute directory such as /tmp/a reaches the DLL
        // as Z:/tmp/a/pads.txt.
        auto environment = runs::WithVariable(winegame::WineEnvironment(), "TORVAK_PAD_SCRIPT",
                                              "Z:" + directory + "/pads.txt");
        // "n" allows the native DLL alone, with no fall back to Wine's builtin XInput, which would
        // answer without the script. The empty value after mscoree and mshtml disables those two.
        return runs::WithVariable(environment, "WINEDLLOVERRIDES", "mscoree,mshtml=;xinput1_4=n");
    }

    bool Set(playsteps::Key key, bool down)
    {
        // Changes one control and keeps the others, then writes the whole state. From nothing
        // held, Space down gives 0x1000, Left down 0x1004, and Space up leaves 0x0004.
        switch (key) {
            case playsteps::Key::SPACE:
                buttons = down ? buttons | BUTTON_A : buttons & ~BUTTON_A;
                break;
            case playsteps::Key::LEFT:
                buttons = down ? buttons | DPAD_LEFT : buttons & ~DPAD_LEFT;
                break;
            case playsteps::Key::RIGHT:
                // Right lives on the stick, apart from the button bits, so letting go centres the
                // stick and leaves a held D-pad alone.
                stickX = down ? STICK_FULL_RIGHT : 0;
                break;
            case playsteps::Key::ESCAPE:
                buttons = down ? buttons | BUTTON_BACK : buttons & ~BUTTON_BACK;
                break;
        }
        return Write();
    }

    // A whole new file in one rename, so the DLL never reads half of one.
    bool Write()
    {
        // The new file is a sibling of the script, so the rename stays within one file system and
        // replaces the old script in one step.
        const std::string writing = script + ".new";
        {
            // The stream has a block of its own: its destructor flushes and closes the file before
            // the rename, which could otherwise publish an empty or partial script.
            std::ofstream out(writing);
            for (int slot = 0; slot < PAD_SLOTS; ++slot) {
                // The buttons go out in hexadecimal without a prefix and the stick in decimal:
                // Left with the stick at full right gives "4 32767", then three lines of "-".
                // std::hex lasts until changed, so without std::dec the stick would read 7fff.
                if (slot == 0 && plugged)
                    out << std::hex << buttons << std::dec << " " << stickX << "\n";
                else
                    out << "-\n";
            }
        }
        // With an error_code the rename reports failure as a false result instead of throwing.
        std::error_code error;
        fs::rename(writing, script, error);
        return !error;
    }

    std::string script;
    unsigned buttons = 0;
    int stickX = 0;
    bool plugged = true;
};

class WinePadsTest : public testing::Test {
public:
    void SetUp() override
    {
        winegame::OpenSession(session);
        // A fatal assertion inside OpenSession returns from that function alone, so SetUp has to
        // check for it before going on.
        if (HasFatalFailure()) return;
        directory.emplace("torvak_wine_pads_");
        const fs::path stand_in = fs::path(TORVAK_WINDOWS_BUILD) / "xinput1_4.dll";
        ASSERT_TRUE(fs::exists(stand_in)) << "scripts/build-windows makes it";
        // The prefix's own file goes back in place after the test.
        if (fs::exists(SystemXInput())) fs::rename(SystemXInput(), Saved());
        fs::copy_file(stand_in, SystemXInput(), fs::copy_options::overwrite_existing);
    }

    void TearDown() override
    {
        winegame::WaitForWineToEnd();
        fs::remove(SystemXInput());
        if (fs::exists(Saved())) fs::rename(Saved(), SystemXInput());
    }

    // Saved beside the original, so that moving it away and back are plain renames in one folder.
    static fs::path Saved() { return SystemXInput().string() + ".torvak-test"; }

    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> directory;
};

// The columns of the ship's rows where the picture is not the background: the ship's extent, which
// its animation keeps.
std::pair<int, int> ShipColumns(const screen::Image& picture, const screen::Bitmap& back)
{
    // The bounds start crossed over, so a picture with no ship gives left greater than right,
    // which CheckShipStands reports as "no ship". Both ends are inclusive: ink from column 300 to
    // 331 gives {300, 331}.
    int left = playscreen::FIELD_RIGHT;
    int right = playscreen::FIELD_LEFT;
    for (int y = playscreen::SHIP_TOP; y < playscreen::SHIP_TOP + playscreen::SHIP_SIZE; ++y) {
        for (int x = playscreen::FIELD_LEFT; x < playscreen::FIELD_RIGHT; ++x) {
            if (screen::Near(picture.At(x, y), back.At(x, y), playscreen::COLOUR_TOLERANCE))
                continue;
            left = std::min(left, x);
            right = std::max(right, x);
        }
    }
    return {left, right};
}

// The ship where it was in two looks apart: it stands. An enemy come down into its rows spoils it.
void CheckShipStands(playsteps::PlaySteps& play, const screen::Bitmap& back)
{
    const playscreen::Look first = play.TakeLook();
    std::this_thread::sleep_for(APART);
    const playscreen::Look second = play.TakeLook();
    for (const playscreen::Look* look : {&first, &second}) {
        auto lowest = play.LowestEnemy(look->picture);
        // ShipColumns cannot tell an enemy from the ship: with the ship at 300 to 331, enemy ink
        // at column 100 would give {100, 331} and pass for movement. Such looks are handed to Redo
        // before any expectation can fail on them.
        if (lowest && lowest->bottom >= playscreen::SHIP_TOP) {
            play.Redo("an enemy came down into the ship's rows", look->picture);
            return;
        }
    }
    const auto before = ShipColumns(first.picture, back);
    const auto after = ShipColumns(second.picture, back);
    // Two pictures without a ship have equal columns, so the comparison below would pass on them
    // without this check.
    EXPECT_LT(before.first, before.second) << "no ship" << play.Evidence(first.picture);
    EXPECT_EQ(before, after) << "the ship moved after its pad was pulled out"
                             << play.Evidence(first.picture) << play.Evidence(second.picture);
}

TEST_F(WinePadsTest, APadPlaysAGameAndBackQuits)
{
    PadWineGame game(*session, directory->Path());
    playsteps::PlaySteps play(game, std::string(TORVAK_BINARY_DIR) + "/wine-pads");
    play.LoadArt();
    if (HasFatalFailure()) return;
    play.Run({
        {"torvak.exe starts with a pad", [&] { play.StartProgram(); }},
        {"the title", [&] { play.CheckTitle(); }},
        {"A starts a game", [&] { play.StartGame(); }},
        {"the D-pad and the stick move the ship", [&] { play.MoveBothWays(); }},
        {"A fires", [&] { play.FireAboveTheShip(); }},
        {"Back quits", [&] { play.QuitWithEscape(); }},
    });
}

TEST_F(WinePadsTest, APadPulledOutWhileHeldStopsTheShip)
{
    PadWineGame game(*session, directory->Path());
    playsteps::PlaySteps play(game, std::string(TORVAK_BINARY_DIR) + "/wine-pads");
    play.LoadArt();
    const auto back = screen::ReadArt("BACKIMG");
    ASSERT_TRUE(back) << "the art under TORVAK_SOURCE_DIR";
    if (HasFatalFailure()) return;
    play.Run({
        {"torvak.exe starts with a pad", [&] { play.StartProgram(); }},
        {"A starts a game", [&] { play.StartGame(); }},
        {"pulled out while Left is held: the ship stands",
         [&] {
             play.InFreshGames([&] {
                 ASSERT_TRUE(game.KeyDown(playsteps::Key::LEFT));
                 // The ship must be under way when the pad goes, or standing still afterwards
                 // would prove nothing.
                 std::this_thread::sleep_for(HELD);
                 game.Unplug();
                 // Gives the program time to notice the missing pad, so that the first look does
                 // not catch the ship still moving.
                 std::this_thread::sleep_for(APART);
                 CheckShipStands(play, *back);
             });
         }},
        {"Escape still quits",
         [&] {
             // Escape goes through the X session's keyboard here, as the pad is no longer there to
             // press Back.
             ASSERT_TRUE(session->HoldKey("Escape", milliseconds{30}));
             auto code = game.WaitForExit(HELPER_DEADLINE);
             ASSERT_TRUE(code);
             EXPECT_EQ(*code, 0);
         }},
    });
}

// In a window behind another program, A pressed on the pad does not start a game.
TEST_F(WinePadsTest, NoPadInputWhileAnotherProgramIsInFront)
{
    PadWineGame game(*session, directory->Path(), {"--window"});
    playsteps::PlaySteps play(game, std::string(TORVAK_BINARY_DIR) + "/wine-pads");
    play.LoadArt();
    if (HasFatalFailure()) return;
    runs::TestDirectory frontDirectory("torvak_wine_front_");
    // Declared outside the steps because one step starts the program and a later one kills it.
    std::optional<runs::Child> front;
    play.Run({
        {"torvak.exe starts in a window with a pad", [&] { play.StartProgram(); }},
        {"the title", [&] { play.CheckTitle(); }},
        {"another program in front",
         [&] {
             front.emplace(runs::Child::Start(
                 {winegame::WINE, std::string(TORVAK_WINDOWS_BUILD) + "/front_window.exe"},
                 frontDirectory.Path(), winegame::WineEnvironment()));
             ASSERT_TRUE(session->FindWindow(FRONT_TITLE, HELPER_DEADLINE, *front));
         }},
        {"A and Back pressed: the title stands",
         [&] {
             // Each press is held for 600 ms so that a program still listening to the pad would
             // have time to react; a tap too short to be read would let the test pass for the
             // wrong reason.
             ASSERT_TRUE(game.TapKey(playsteps::Key::SPACE, HELD));
             ASSERT_TRUE(game.TapKey(playsteps::Key::ESCAPE, HELD));
             std::this_thread::sleep_for(APART);
             ASSERT_TRUE(playscreen::LooksLikeTitle(play.TakeLook().picture))
                 << "the pad reached the game behind another program"
                 << play.Evidence(play.LastLook().picture);
             // A wait of zero only asks whether the program has ended; no exit code means that it
             // still runs.
             EXPECT_FALSE(game.WaitForExit(milliseconds{0})) << "Back quit it from behind";
         }},
        {"Escape ends it once in front",
         [&] {
             // With the other program gone, a click in the middle of the game's window brings it
             // the keyboard before Escape is sent. A window at left 100 and 640 wide is clicked at
             // x 420.
             front->Kill();
             const xsession::Geometry& window = game.WindowGeometry();
             session->Click(window.left + window.width / 2, window.top + window.height / 2);
             ASSERT_TRUE(session->HoldKey("Escape", milliseconds{30}));
             auto code = game.WaitForExit(HELPER_DEADLINE);
             ASSERT_TRUE(code);
             EXPECT_EQ(*code, 0);
         }},
    });
}

}  // namespace
