// The modern Windows build on Wine: torvak.exe, the game over the stand-in's Win32 host, played
// through the shared steps in a virtual desktop whose mode it never changes; its picture against
// the Linux build's, Alt+Enter, focus loss, Print Screen's file, the pause key's shared steps and
// the command line. Its box for a
// damaged bitmap is checked with the classic build's (wine_playthrough_test.cpp).
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/notice_line.h"
#include "tests/support/help_text.h"
#include "tests/support/pause_steps.h"
#include "tests/support/play_screen.h"
#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/wine_game.h"
#include "tests/support/x_game.h"
#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;
using playscreen::Look;
using runs::Clock;
using runs::milliseconds;
using screen::Image;
using winegame::ModernWineGame;
using winegame::WINE;

constexpr const char* DESKTOP_TITLE = "torvak - Wine desktop";
constexpr int DESKTOP_WIDTH = 1280;
constexpr int DESKTOP_HEIGHT = 1024;
// The largest whole scale of 640x480 on the desktop.
constexpr int FULL_SCREEN_SCALE = 2;
constexpr milliseconds WINDOW_DEADLINE{30000};
constexpr milliseconds TITLE_DEADLINE{15000};
constexpr milliseconds SWITCH_DEADLINE{5000};
constexpr milliseconds SAVE_DEADLINE{5000};
constexpr milliseconds EXIT_DEADLINE{10000};
constexpr milliseconds KEY_TAP{30};
constexpr milliseconds POLL{50};
constexpr const char* SAVED_MARK = "screenshot saved to ";
// The user folders Wine would otherwise link to this machine's home.
constexpr const char* USER_FOLDERS[] = {"Desktop", "Documents", "Downloads",
                                        "Music",   "Pictures",  "Videos"};
constexpr int PNG_PALETTE_TYPE = 3;
constexpr int EXIT_USAGE = 2;
constexpr milliseconds BOX_DEADLINE{30000};
// The keys torvak.exe has, as its help names them.
const std::vector<std::string> KEYS = {"Space",    "Left, Right", "Escape, F12",
                                       "Pause, P", "Alt+Enter",   "Print Screen"};
// The error icon's red and the information icon's blue, apart from the box's greys and black.
constexpr int ICON_STRONG = 150;
constexpr int ICON_WEAK = 90;
constexpr int LEAST_ICON_PIXELS = 50;

std::string ModernProgram(const std::string& name)
{
    return std::string(TORVAK_WIN32_BUILD) + "/" + name + ".exe";
}

// Wine names the prefix's user after the Unix one.
std::string UserName()
{
    const passwd* entry = getpwuid(getuid());
    return entry != nullptr ? entry->pw_name : "";
}

std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// The frame-rate line counts on, so two looks may differ there and nowhere else.
bool InFrameRateCells(const screen::Placement& placement, int x, int y)
{
    const double right = placement.left + playscreen::FONT_CELL_WIDTH *
                                              playscreen::FRAME_RATE_CELLS * placement.scale;
    const double bottom = placement.top + playscreen::FONT_CELL_HEIGHT * placement.scale;
    return x >= placement.left && x < right && y >= placement.top && y < bottom;
}

// The pixels of `a` and `b` (the same size) that differ outside the frame-rate cells, and the
// first of them.
int CountDifferences(const Image& a, const Image& b, const screen::Placement& placement,
                     std::string& first)
{
    int different = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) {
            if (InFrameRateCells(placement, x, y) || a.At(x, y) == b.At(x, y)) continue;
            if (different++ == 0) first = std::to_string(x) + "," + std::to_string(y);
        }
    }
    return different;
}

const screen::Placement WHOLE_PICTURE{0, 0, 1};

// The title as the picture shows it: its fill where the lettering leaves it, and a frame rate.
bool ShowsTitle(const Image& picture, const screen::Bitmap& strings)
{
    constexpr int FILL_X = 600;
    constexpr int FILL_Y = 470;
    const std::string line =
        screen::DecodeBitmapText(picture, strings, 0, 0, 0, playscreen::FRAME_RATE_CELLS);
    return screen::Near(picture.At(FILL_X, FILL_Y), playscreen::TITLE_FILL,
                        playscreen::COLOUR_TOLERANCE) &&
           screen::ParseFrameRateLine(line).has_value();
}

class WineModernTest : public testing::Test {
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
        ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "scripts/test makes the Wine prefix";
        session.emplace(display);
        directory.emplace("torvak_wine_modern_");
        ASSERT_FALSE(directory->Path().empty());
    }

    void TearDown() override
    {
        if (program) program->Kill();
        runs::RunCommand("timeout 20 wineserver -w");
    }

    // One run of the program with these arguments to its end: the exit code and standard output.
    std::optional<int> RunToEnd(const std::vector<std::string>& arguments, std::string& output)
    {
        std::vector<std::string> argv = {WINE, ModernProgram("torvak")};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto run = runs::Child::Start(argv, directory->Path(), winegame::WineEnvironment());
        auto code = run.WaitForExit(EXIT_DEADLINE);
        output = runs::ReadTextFile(directory->Path() + "/stdout.txt");
        return code;
    }

    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> directory;
    std::optional<runs::Child> program;
};

// The playthrough's own steps of the modern build, around the shared ones.
class ModernSteps {
public:
    // `folder` keeps the screenshots of failed checks.
    ModernSteps(xsession::Session& session, ModernWineGame& game, std::string folder)
        : session(session), game(game), folder(std::move(folder))
    {
        strings = screen::ReadArt("STRINGS").value_or(screen::Bitmap{});
    }

    // The SDL build full screen on the same display, before Wine takes it: its title's screen.
    void TakeLinuxTitle()
    {
        xgame::XGame linux(session, {std::string(TORVAK_BINARY_DIR) + "/torvak"});
        std::string failure = linux.Start();
        ASSERT_TRUE(failure.empty()) << failure;
        auto title = playscreen::LookUntil([&] { return linux.TakeLook(); },
                                           [&](const Image& p) { return ShowsTitle(p, strings); },
                                           TITLE_DEADLINE);
        ASSERT_TRUE(title) << "the Linux build showed no title";
        auto grabbed = session.Grab();
        ASSERT_TRUE(grabbed);
        linuxTitle = *grabbed;
        ASSERT_TRUE(linux.TapKey(playsteps::Key::ESCAPE, KEY_TAP));
        auto code = linux.WaitForExit(EXIT_DEADLINE);
        ASSERT_TRUE(code) << "the Linux build did not end on Escape";
        EXPECT_EQ(*code, 0);
    }

    // What a display-mode change would show: the desktop's window at another size.
    void CheckDesktopKeepsItsMode()
    {
        auto desktop = session.FindWindow(DESKTOP_TITLE, WINDOW_DEADLINE);
        ASSERT_TRUE(desktop) << "no window titled " << DESKTOP_TITLE;
        auto geometry = session.WindowGeometry(*desktop);
        ASSERT_TRUE(geometry);
        EXPECT_EQ(geometry->width, DESKTOP_WIDTH);
        EXPECT_EQ(geometry->height, DESKTOP_HEIGHT);
    }

    // The whole screen, borders and all, as the Linux build's at the same size: the title has no
    // text that GDI draws, so nothing but the frame rate may differ.
    void CheckTwiceTheLinuxTitle()
    {
        const xsession::Geometry& window = game.WindowGeometry();
        const screen::Placement placement =
            screen::PlacePicture(window.left, window.top, window.width, window.height);
        ASSERT_EQ(placement.scale, FULL_SCREEN_SCALE);
        auto grabbed = session.Grab();
        ASSERT_TRUE(grabbed);
        ASSERT_EQ(grabbed->width, linuxTitle.width);
        ASSERT_EQ(grabbed->height, linuxTitle.height);
        std::string first;
        EXPECT_EQ(CountDifferences(*grabbed, linuxTitle, placement, first), 0)
            << "pixels unlike the Linux build's, first at " << first
            << screen::KeepPicture(*grabbed, folder, "modern-title")
            << screen::KeepPicture(linuxTitle, folder, "linux-title");
        title = screen::ExtractPicture(*grabbed, placement);
    }

    // Print Screen: a new 8-bit indexed PNG in the Pictures folder, the picture exactly.
    void CheckPrintScreen(const std::string& pictures)
    {
        const std::size_t before = game.StandardError().size();
        ASSERT_TRUE(session.TapKey("Print", KEY_TAP));
        std::string path;
        const auto end = Clock::now() + SAVE_DEADLINE;
        while (path.empty() && Clock::now() < end) {
            std::this_thread::sleep_for(POLL);
            const std::string said = game.StandardError().substr(before);
            const std::size_t at = said.find(SAVED_MARK);
            const std::size_t lineEnd = said.find('\n', at);
            if (at != std::string::npos && lineEnd != std::string::npos) {
                path = said.substr(at + std::string(SAVED_MARK).size(),
                                   lineEnd - at - std::string(SAVED_MARK).size());
            }
        }
        ASSERT_FALSE(path.empty()) << "no screenshot saved; standard error:\n"
                                   << game.StandardError().substr(before);
        const std::string file = UnixPath(path);
        ASSERT_TRUE(fs::equivalent(fs::path(file).parent_path(), fs::path(pictures))) << path;
        // The prefix's folder is the tests' own: nothing is left in it.
        struct Removed {
            std::string file;
            ~Removed() { fs::remove(file); }
        } removed{file};
        auto kind = runs::RunCommand("identify -format '%[png:IHDR.color-type-orig] %w %h' " +
                                     Quoted(file));
        EXPECT_EQ(kind.output, std::to_string(PNG_PALETTE_TYPE) + " 640 480");
        auto pixels = runs::RunCommand("convert " + Quoted(file) + " -depth 8 rgb:-");
        ASSERT_EQ(pixels.output.size(),
                  std::size_t{screen::PICTURE_WIDTH * screen::PICTURE_HEIGHT * 3});
        Image saved{screen::PICTURE_WIDTH,
                    screen::PICTURE_HEIGHT,
                    {pixels.output.begin(), pixels.output.end()}};
        std::string first;
        EXPECT_EQ(CountDifferences(saved, title, WHOLE_PICTURE, first), 0)
            << "the saved picture differs from the shown one, first at " << first
            << screen::KeepPicture(saved, folder, "saved-title");
        CheckLineComesAndGoes(notice_line::TextFor({path, "", ""}, screen::PICTURE_WIDTH, 1));
    }

    // Print Screen's line over the picture, in the font's capitals, and the title whole again
    // once its time is up.
    void CheckLineComesAndGoes(const std::string& line)
    {
        const xsession::Geometry& window = game.WindowGeometry();
        const screen::Placement placement =
            screen::PlacePicture(window.left, window.top, window.width, window.height);
        const auto look = [&] { return playscreen::TakeLook(session, placement); };
        auto shown = playscreen::LookUntil(
            look,
            [&](const Image& p) {
                return playscreen::NoticeLineText(p, strings, notice_line::SAVED_FONT_ROW,
                                                  static_cast<int>(line.size())) == line;
            },
            SAVE_DEADLINE);
        EXPECT_TRUE(shown) << "no line \"" << line << "\" over the picture"
                           << screen::KeepPicture(session.Grab().value_or(Image{}), folder,
                                                  "no-screenshot-line");
        std::string first;
        auto whole = playscreen::LookUntil(
            look,
            [&](const Image& p) { return CountDifferences(p, title, WHOLE_PICTURE, first) == 0; },
            milliseconds{notice_line::SHOWN_MILLISECONDS} + SAVE_DEADLINE);
        EXPECT_TRUE(whole) << "the line stayed or left the picture unlike the title, first at "
                           << first
                           << screen::KeepPicture(session.Grab().value_or(Image{}), folder,
                                                  "screenshot-line-stayed");
    }

    // Alt+Enter: a 640x480 window showing the picture pixel for pixel, on the same desktop; and
    // back to the whole desktop at twice the size.
    void SwitchToWindowAndBack()
    {
        AltEnter();
        auto framed = WaitForWindowSize([](const xsession::Geometry& g) {
            return g.width < DESKTOP_WIDTH && g.height < DESKTOP_HEIGHT;
        });
        ASSERT_TRUE(framed) << "no window after Alt+Enter";
        EXPECT_GE(framed->width, screen::PICTURE_WIDTH);
        EXPECT_GE(framed->height, screen::PICTURE_HEIGHT);
        auto inside = FindPictureIn(*framed);
        ASSERT_TRUE(inside) << "the 640x480 window does not show the title pixel for pixel"
                            << screen::KeepPicture(session.Grab().value_or(Image{}), folder,
                                                   "windowed-title");
        CheckDesktopKeepsItsMode();

        AltEnter();
        auto whole = WaitForWindowSize([](const xsession::Geometry& g) {
            return g.width == DESKTOP_WIDTH && g.height == DESKTOP_HEIGHT;
        });
        ASSERT_TRUE(whole) << "not full screen again after the second Alt+Enter";
        // The picture is where it was before the switch, as TakeLook has it.
        EXPECT_TRUE(TitleShowsWhole()) << "the title is not back full screen";
    }

    // Another program taking the focus minimises the full-screen game; given back as a taskbar
    // button would, it shows the whole picture again.
    void CheckFocusLossMinimises(const std::string& directory)
    {
        auto other = runs::Child::Start({WINE, "notepad"}, directory, winegame::WineEnvironment());
        auto gone = playscreen::LookUntil([&] { return game.TakeLook(); },
                                          [&](const Image& p) { return !ShowsTitle(p, strings); },
                                          WINDOW_DEADLINE);
        other.Kill();
        other.WaitForExit(EXIT_DEADLINE);
        ASSERT_TRUE(gone) << "the title still shows after another program took the focus";
        // The helper finds only a minimised window.
        auto restore =
            runs::Child::Start({WINE, std::string(TORVAK_WINDOWS_BUILD) + "/minimised_window.exe",
                                "restore", playscreen::WINDOW_TITLE},
                               directory, winegame::WineEnvironment());
        auto found = restore.WaitForExit(WINDOW_DEADLINE);
        ASSERT_TRUE(found && *found == 0)
            << "no minimised window titled TORVAK to restore"
            << screen::KeepPicture(gone->picture, folder, "focus-lost");
        EXPECT_TRUE(TitleShowsWhole()) << "the title is not whole again after the restore";
    }

private:
    // The title as it was first seen, but for the frame rate, within the time a switch takes.
    bool TitleShowsWhole()
    {
        return playscreen::LookUntil([&] { return game.TakeLook(); },
                                     [&](const Image& p) {
                                         std::string first;
                                         return CountDifferences(p, title, WHOLE_PICTURE, first) ==
                                                0;
                                     },
                                     SWITCH_DEADLINE)
            .has_value();
    }

    void AltEnter()
    {
        ASSERT_TRUE(session.KeyDown("Alt_L"));
        ASSERT_TRUE(session.TapKey("Return", KEY_TAP));
        ASSERT_TRUE(session.KeyUp("Alt_L"));
    }

    template <typename Wanted>
    std::optional<xsession::Geometry> WaitForWindowSize(Wanted wanted)
    {
        const auto end = Clock::now() + SWITCH_DEADLINE;
        do {
            auto geometry = session.WindowGeometry(game.Window());
            if (geometry && wanted(*geometry)) return geometry;
            std::this_thread::sleep_for(POLL);
        } while (Clock::now() < end);
        return std::nullopt;
    }

    // The window's frame is the system's: the picture is looked for at every place inside it.
    std::optional<screen::Placement> FindPictureIn(const xsession::Geometry& frame)
    {
        const auto end = Clock::now() + SWITCH_DEADLINE;
        do {
            auto grabbed = session.Grab();
            if (!grabbed) return std::nullopt;
            for (int dy = 0; dy <= frame.height - screen::PICTURE_HEIGHT; ++dy) {
                for (int dx = 0; dx <= frame.width - screen::PICTURE_WIDTH; ++dx) {
                    screen::Placement at{static_cast<double>(frame.left + dx),
                                         static_cast<double>(frame.top + dy), 1};
                    std::string first;
                    if (CountDifferences(screen::ExtractPicture(*grabbed, at), title, WHOLE_PICTURE,
                                         first) == 0)
                        return at;
                }
            }
            std::this_thread::sleep_for(POLL);
        } while (Clock::now() < end);
        return std::nullopt;
    }

    // Wine's drive Z: is the root of the file system and C: the prefix's drive_c, and the C
    // runtime ends each line it writes with a carriage return and a line feed.
    static std::string UnixPath(std::string path)
    {
        if (path.ends_with('\r')) path.pop_back();
        if (path.rfind("Z:", 0) == 0) path.erase(0, 2);
        if (path.rfind("C:", 0) == 0)
            path = std::string(std::getenv("WINEPREFIX")) + "/drive_c" + path.substr(2);
        for (char& c : path)
            if (c == '\\') c = '/';
        return path;
    }

    xsession::Session& session;
    ModernWineGame& game;
    std::string folder;
    screen::Bitmap strings;
    Image linuxTitle;
    Image title;
};

TEST_F(WineModernTest, PlaysThroughOnADesktopThatKeepsItsMode)
{
    ModernWineGame game(*session, ModernProgram("torvak"), directory->Path());
    ASSERT_TRUE(fs::exists(ModernProgram("torvak"))) << "scripts/build-windows makes it";
    const std::string shots = std::string(TORVAK_BINARY_DIR) + "/wine-modern";
    playsteps::PlaySteps play(game, shots);
    play.LoadArt();
    if (HasFatalFailure()) return;
    ModernSteps modern(*session, game, shots);
    // scripts/wine-prefix gives the prefix user folders of its own, where Print Screen saves.
    const fs::path user = fs::path(std::getenv("WINEPREFIX")) / "drive_c" / "users" / UserName();
    for (const char* name : USER_FOLDERS) {
        EXPECT_TRUE(fs::is_directory(user / name) && !fs::is_symlink(user / name))
            << (user / name) << " is no folder of the prefix's own";
    }
    const std::string pictures = (user / "Pictures").string();
    std::vector<playsteps::PlaySteps::Step> run = {
        {"the Linux build's title", [&] { modern.TakeLinuxTitle(); }},
        {"start the program", [&] { play.StartProgram(); }},
        {"the title", [&] { play.CheckTitle(); }},
        {"the desktop keeps its mode on the title", [&] { modern.CheckDesktopKeepsItsMode(); }},
        {"twice the Linux build's title", [&] { modern.CheckTwiceTheLinuxTitle(); }},
        {"Print Screen saves the picture", [&] { modern.CheckPrintScreen(pictures); }},
        {"Alt+Enter to a window and back", [&] { modern.SwitchToWindowAndBack(); }},
        {"focus loss minimises", [&] { modern.CheckFocusLossMinimises(directory->Path()); }},
    };
    // A mode set anywhere in the game shows as another desktop size after that step.
    for (playsteps::PlaySteps::Step step : play.OneGame()) {
        run.push_back({step.name, [&modern, step] {
                           step.run();
                           if (!testing::Test::HasFatalFailure()) modern.CheckDesktopKeepsItsMode();
                       }});
    }
    run.push_back({"Escape quits", [&] { play.QuitWithEscape(); }});
    play.Run(run);
}

// The pause key through the shared window state, as on Linux: the steps are the X11 pause test's.
TEST_F(WineModernTest, PauseDimsAndHoldsThePictureGoesOnWhereItStoppedAndEscapeQuits)
{
    ModernWineGame game(*session, ModernProgram("torvak"), directory->Path());
    playsteps::PlaySteps play(game, std::string(TORVAK_BINARY_DIR) + "/wine-pause");
    play.LoadArt();
    pausesteps::PauseSteps pauses(*session, play);
    if (HasFailure()) return;
    std::vector<playsteps::PlaySteps::Step> run = {
        {"start the program", [&] { play.StartProgram(); }},
        {"Space starts a game", [&] { play.StartGame(); }},
    };
    for (const playsteps::PlaySteps::Step& step : pauses.Steps()) run.push_back(step);
    play.Run(run);
}

struct IconColours {
    int red = 0;
    int blue = 0;
};

// The pixels of the box's icons' own colours on the screen inside `box` (left, top, right,
// bottom).
IconColours CountIconColours(const Image& screen, const int (&box)[4])
{
    IconColours counted;
    for (int y = std::max(box[1], 0); y < std::min(box[3], screen.height); ++y) {
        for (int x = std::max(box[0], 0); x < std::min(box[2], screen.width); ++x) {
            const screen::Rgb pixel = screen.At(x, y);
            if (pixel.red > ICON_STRONG && pixel.green < ICON_WEAK && pixel.blue < ICON_WEAK)
                ++counted.red;
            if (pixel.blue > ICON_STRONG && pixel.red < ICON_WEAK) ++counted.blue;
        }
    }
    return counted;
}

// Started as a shortcut starts it, with standard output going nowhere, the program answers in a
// box: the help on lines for the box's proportional font, with the information icon; a refused
// option with the error icon. The box holds the program until it is closed.
TEST_F(WineModernTest, WithoutStandardOutputTheAnswersAreABox)
{
    struct Case {
        std::string argument;
        std::string starts;
        bool error;
        int code;
    };
    const Case cases[] = {
        {"--help", "Usage: torvak", false, 0},
        {"--bogus", "torvak: unknown option '--bogus'", true, EXIT_USAGE},
    };
    for (const Case& item : cases) {
        program.emplace(
            runs::Child::Start({"/bin/sh", "-c",
                                "exec " + std::string(WINE) + " " + ModernProgram("torvak") + " " +
                                    item.argument + " >/dev/null"},
                               directory->Path(), winegame::WineEnvironment()));
        runs::TestDirectory probeDirectory("torvak_wine_probe_");
        auto probe = runs::Child::Start(
            {WINE, std::string(TORVAK_WINDOWS_BUILD) + "/message_box_probe.exe", "TORVAK"},
            probeDirectory.Path(), winegame::WineEnvironment());
        auto probed = probe.WaitForExit(BOX_DEADLINE);
        ASSERT_TRUE(probed && *probed == 0) << "no box captioned TORVAK for " << item.argument;
        // The caption, the text's lines, then the box's place.
        std::vector<std::string> lines;
        std::istringstream said(runs::ReadTextFile(probeDirectory.Path() + "/stdout.txt"));
        for (std::string line; std::getline(said, line);)
            lines.push_back(line.ends_with('\r') ? line.substr(0, line.size() - 1) : line);
        ASSERT_GE(lines.size(), 3u);
        std::string text;
        for (std::size_t i = 1; i + 1 < lines.size(); ++i) text += lines[i] + "\n";
        int box[4] = {};
        std::istringstream(lines.back()) >> box[0] >> box[1] >> box[2] >> box[3];
        EXPECT_EQ(text.substr(0, item.starts.size()), item.starts) << text;
        EXPECT_EQ(helptext::ListedKeys(text), KEYS) << text;
        EXPECT_EQ(text.find("  "), std::string::npos) << "columns in the box:\n" << text;
        // The box is found once it shows, and may be painted a moment later.
        std::optional<Image> grabbed;
        IconColours icon;
        const auto end = Clock::now() + SWITCH_DEADLINE;
        do {
            grabbed = session->Grab();
            ASSERT_TRUE(grabbed);
            icon = CountIconColours(*grabbed, box);
        } while (icon.red < LEAST_ICON_PIXELS && icon.blue < LEAST_ICON_PIXELS &&
                 Clock::now() < end);
        EXPECT_EQ(icon.red >= LEAST_ICON_PIXELS, item.error)
            << item.argument << ": " << icon.red << " red pixels"
            << screen::KeepPicture(*grabbed, std::string(TORVAK_BINARY_DIR) + "/wine-modern",
                                   "box" + item.argument);
        EXPECT_EQ(icon.blue >= LEAST_ICON_PIXELS, !item.error)
            << item.argument << ": " << icon.blue << " blue pixels";
        ASSERT_TRUE(program->Running()) << "the box must hold the program until it is closed";
        // The box takes the keys once it has the focus: a click on its words, clear of its button.
        session->Click((box[0] + box[2]) / 2, box[1] + (box[3] - box[1]) / 3);
        ASSERT_TRUE(session->TapKey("Return", KEY_TAP));
        auto code = program->WaitForExit(EXIT_DEADLINE);
        ASSERT_TRUE(code) << "still running after Return closed the box";
        EXPECT_EQ(*code, item.code) << item.argument;
    }
}

// The execution states the program asked for, in order, as Wine's stub of the call says them on
// standard error ("NtSetThreadExecutionState (0x80000003, ...)").
std::vector<std::string> ExecutionStates(const std::string& standardError)
{
    constexpr const char* MARK = "NtSetThreadExecutionState (";
    std::vector<std::string> states;
    for (std::size_t at = standardError.find(MARK); at != std::string::npos;
         at = standardError.find(MARK, at + 1)) {
        const std::size_t start = at + std::string(MARK).size();
        states.push_back(standardError.substr(start, standardError.find(',', start) - start));
    }
    return states;
}

// While a game or the title runs in front the screen saver and sleep are held off (continuous,
// display and system required); paused, or with another program in front, the hold is let go.
TEST_F(WineModernTest, HoldsTheScreenOnOnlyWhilePlayingInFront)
{
    constexpr const char* HELD = "0x80000003";
    constexpr const char* LET_GO = "0x80000000";
    program.emplace(runs::Child::Start(
        {WINE, ModernProgram("torvak"), "--window"}, directory->Path(),
        runs::WithVariable(winegame::WineEnvironment(), "WINEDEBUG", "-all,warn+ntdll")));
    auto window = session->FindWindow(playscreen::WINDOW_TITLE, WINDOW_DEADLINE, *program);
    ASSERT_TRUE(window) << program->StandardError();
    auto geometry = session->WindowGeometry(*window);
    ASSERT_TRUE(geometry);
    session->Click(geometry->left + geometry->width / 2, geometry->top + geometry->height / 2);
    // Each change the program made, once it shows.
    std::vector<std::string> expected;
    auto wait = [&](const char* state) {
        expected.push_back(state);
        const auto end = Clock::now() + SWITCH_DEADLINE;
        while (ExecutionStates(program->StandardError()) != expected && Clock::now() < end)
            std::this_thread::sleep_for(POLL);
        ASSERT_EQ(ExecutionStates(program->StandardError()), expected);
    };
    wait(HELD);
    ASSERT_TRUE(session->TapKey("p", KEY_TAP));
    wait(LET_GO);
    ASSERT_TRUE(session->TapKey("p", KEY_TAP));
    wait(HELD);
    // In a folder of its own: a child's standard streams are files of its working directory.
    runs::TestDirectory frontDirectory("torvak_wine_front_");
    auto front = runs::Child::Start({WINE, std::string(TORVAK_WINDOWS_BUILD) + "/front_window.exe"},
                                    frontDirectory.Path(), winegame::WineEnvironment());
    wait(LET_GO);
    front.Kill();
    front.WaitForExit(EXIT_DEADLINE);
}

// A program of the window subsystem answers on standard output when that goes to a file.
TEST_F(WineModernTest, CommandLineAnswersOnStandardOutput)
{
    struct Case {
        std::vector<std::string> arguments;
        int code;
        std::string starts;
    };
    const Case cases[] = {
        {{"--version"}, 0, "torvak " TORVAK_VERSION},
        {{"--help"}, 0, "Usage: torvak"},
        {{"--bogus"}, EXIT_USAGE, "torvak: unknown option '--bogus'"},
    };
    for (const Case& item : cases) {
        std::string output;
        auto code = RunToEnd(item.arguments, output);
        ASSERT_TRUE(code) << item.arguments[0] << " did not end";
        EXPECT_EQ(*code, item.code) << item.arguments[0];
        EXPECT_EQ(output.substr(0, item.starts.size()), item.starts) << item.arguments[0];
        if (item.arguments[0] != "--version") {
            EXPECT_EQ(helptext::ListedKeys(output), KEYS) << output;
        }
    }
}

}  // namespace
