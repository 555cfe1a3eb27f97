// The Debian package as a player gets it: made from debian/ by scripts/package (the package_build
// fixture), read and unpacked with dpkg-deb, checked by lintian and the tools desktops use, and
// the unpacked game started from a directory of its own on a private X server to its title, its
// window tied to the desktop entry. ctest names the package's folder, and for a package of another
// architecture (package_test_arm64) that architecture and the emulator its game runs under.
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using runs::milliseconds;

// Unpacks the built package once and checks it in two ways: as files, through dpkg-deb, lintian
// and the desktop tools, and as a running game on a private X server. The fixture's static members
// hold the package's path, the unpacked tree and the result of unpacking, which the tests share
// and only read. Most checks run a shell command and search its output with the small parsers
// below. The last test starts the unpacked program, compares grabbed pictures with the title art,
// then matches the window's class and icon with the installed desktop files.
constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 1024;
// The three deadlines are upper limits, not waits: a slow machine or an emulated game may use them
// up, while a quick one moves on as soon as the condition holds.
constexpr milliseconds WINDOW_DEADLINE{10000};
constexpr milliseconds TITLE_DEADLINE{5000};
constexpr milliseconds QUIT_DEADLINE{3000};
constexpr screen::Rgb TITLE_FILL{7, 4, 48};
// Lets a grabbed pixel differ slightly from the artwork's colour and still match.
constexpr int COLOUR_TOLERANCE = 3;
// Where the title's two bands of art stand in the picture, and where they come from in TITLE.
constexpr int LOGO_TOP = 100;
constexpr int LOGO_ROWS = 100;
constexpr int PROMPT_TOP = 350;
constexpr int PROMPT_ROWS = 35;
constexpr int PROMPT_SHEET_TOP = 100;
// The top left 64 by 16 pixels of the picture are left out of the comparison with the title art.
constexpr int FRAME_RATE_RIGHT = 64;
constexpr int FRAME_RATE_BOTTOM = 16;

const std::vector<int> ICON_SIZES{32, 48, 64, 128, 256};
// Kept as text because it is used to build the path of the installed icon that the window's icon
// must equal.
const std::string WINDOW_ICON_SIDE = std::to_string(TORVAK_WINDOW_ICON_SIZE);
// One id ties the pieces together: it names the desktop entry, the icons and the metainfo file,
// and the running window must carry it as its class.
const std::string APP_ID = TORVAK_APP_ID;
// Every file the package holds; a file left out of the install, or one that strays in, fails.
const std::set<std::string> PACKAGE_FILES{
    "usr/games/torvak",
    "usr/share/applications/" + APP_ID + ".desktop",
    "usr/share/doc/torvak/changelog.gz",
    "usr/share/doc/torvak/copyright",
    "usr/share/icons/hicolor/32x32/apps/" + APP_ID + ".png",
    "usr/share/icons/hicolor/48x48/apps/" + APP_ID + ".png",
    "usr/share/icons/hicolor/64x64/apps/" + APP_ID + ".png",
    "usr/share/icons/hicolor/128x128/apps/" + APP_ID + ".png",
    "usr/share/icons/hicolor/256x256/apps/" + APP_ID + ".png",
    "usr/share/man/man6/torvak.6.gz",
    "usr/share/metainfo/" + APP_ID + ".metainfo.xml",
};

// Inside single quotes the shell takes spaces, dollar signs and backslashes as they are. The text
// must hold no single quote of its own, which would end the quoting.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

// The value of each "Name=value" line.
std::map<std::string, std::string> KeyValues(const std::string& text)
{
    std::map<std::string, std::string> values;
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line)) {
        // Splits at the first "=", so "Exec=a=b" gives the name Exec and the value "a=b". Lines
        // without one, such as a "[Desktop Entry]" heading, are skipped, and a repeated name keeps
        // its last value.
        auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

// A PNG's pixels as the X server's icon property holds them: one 0xAARRGGBB a pixel, rows top
// first, after the width and the height.
std::optional<std::vector<unsigned long>> IconCardinals(const std::string& path)
{
    // libpng's simplified reader needs the structure zeroed and its version set before the first
    // call.
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    // Asks libpng to convert whatever the file holds to four 8-bit channels. It must come before
    // PNG_IMAGE_SIZE, which works out the buffer from the format.
    image.format = PNG_FORMAT_RGBA;
    std::vector<png_byte> rgba(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows, so the loop below can walk the buffer four
    // bytes at a time without skipping padding.
    if (png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr) == 0) return std::nullopt;
    // Braces make this a list of two elements, the width and the height; parentheses would ask for
    // width copies of the height.
    std::vector<unsigned long> cardinals{image.width, image.height};
    // Red 0x11, green 0x22, blue 0x33 and alpha 0xFF become 0xFF112233. Alpha is widened before
    // its shift because 255 << 24 does not fit in an int.
    for (size_t at = 0; at < rgba.size(); at += 4)
        cardinals.push_back(static_cast<unsigned long>(rgba[at + 3]) << 24 | rgba[at] << 16 |
                            rgba[at + 1] << 8 | rgba[at + 2]);
    return cardinals;
}

// The numbers after "=" in `xprop -notype 32c` output.
std::vector<unsigned long> PropertyNumbers(const std::string& output)
{
    std::vector<unsigned long> numbers;
    auto equals = output.find('=');
    // A property that is not set is reported without "=", and the empty result then differs from
    // any icon instead of making stoul throw.
    if (equals == std::string::npos) return numbers;
    std::istringstream values(output.substr(equals + 1));
    std::string value;
    while (std::getline(values, value, ',')) numbers.push_back(std::stoul(value));
    return numbers;
}

// The text of a file's lines from `first` on, one leading space taken off each, as the Debian
// copyright file indents a licence.
std::string Unindented(const std::string& text, const std::string& first)
{
    // The search text may include the indent, as " Permission" does, so that the first line loses
    // its space like the others.
    auto start = text.find(first);
    if (start == std::string::npos) return "";
    std::istringstream lines(text.substr(start));
    std::string line, result;
    while (std::getline(lines, line)) {
        // Debian writes a blank line inside a licence as a space and a dot. It is emptied first,
        // and the empty test on the next line then keeps line[0] from being read.
        if (line == " .") line = "";
        if (!line.empty() && line[0] == ' ') line.erase(0, 1);
        result += line + "\n";
    }
    return result;
}

// Unpacks the package once for the whole suite, since the tests only read the result. The outcome
// is stored rather than checked at that point, and SetUp asserts it before each test, so a missing
// package fails every test with the reason.
class Package : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        directory = new runs::TestDirectory("torvak_package_");
        root = directory->Path() + "/unpacked";
        architecture = Variable("TORVAK_PACKAGE_ARCHITECTURE");
        // Without a named architecture the package is taken to be for this machine. dpkg prints
        // the name with a newline, which pop_back removes so that it does not end up in the file
        // name.
        if (architecture.empty()) {
            architecture = runs::RunCommand("dpkg --print-architecture").output;
            if (!architecture.empty()) architecture.pop_back();
        }
        file = Variable("TORVAK_PACKAGE_FOLDER") + "/torvak_" + TORVAK_VERSION + "_" +
               architecture + ".deb";
        // 2>&1 puts dpkg-deb's complaint into the output, which SetUp prints on failure.
        unpacked = runs::RunCommand("dpkg-deb -x " + Quoted(file) + " " + Quoted(root) + " 2>&1");
    }
    static void TearDownTestSuite() { delete directory; }

    void SetUp() override
    {
        ASSERT_EQ(unpacked.status, 0) << "no " << file << " (the package_build test makes it):\n"
                                      << unpacked.output;
    }

    static std::string Variable(const char* name)
    {
        const char* value = std::getenv(name);
        // A variable that is not set reads as empty, since a std::string must not be built from a
        // null pointer.
        return value ? value : "";
    }
    static std::string Installed(const std::string& path) { return root + "/" + path; }
    // A file of the source tree, which ctest names in TORVAK_SOURCE_DIR.
    static std::string Source(const std::string& path)
    {
        const char* source = std::getenv("TORVAK_SOURCE_DIR");
        return std::string(source ? source : ".") + "/" + path;
    }

    static runs::TestDirectory* directory;
    static std::string root;
    static std::string file;
    static std::string architecture;
    static runs::CommandResult unpacked;
};

runs::TestDirectory* Package::directory;
std::string Package::root;
std::string Package::file;
std::string Package::architecture;
runs::CommandResult Package::unpacked;

TEST_F(Package, ControlFieldsNameTheGameItsLibrariesTheFontAndTheGamesSection)
{
    auto fields = runs::RunCommand("dpkg-deb -f " + Quoted(file));
    ASSERT_EQ(fields.status, 0);
    // Finds the line that starts with the name, colon and space: for "Version: 1.2" the value
    // begins at 7 + 2 = 9. Continuation lines start with a space and so cannot match, and an
    // absent field gives an empty string.
    auto field = [&](const std::string& name) {
        std::istringstream lines(fields.output);
        std::string line;
        while (std::getline(lines, line))
            if (line.rfind(name + ": ", 0) == 0) return line.substr(name.size() + 2);
        return std::string();
    };
    EXPECT_EQ(field("Package"), "torvak");
    EXPECT_EQ(field("Version"), TORVAK_VERSION);
    EXPECT_EQ(field("Architecture"), architecture);
    EXPECT_EQ(field("Section"), "games");
    EXPECT_NE(field("Maintainer").find('@'), std::string::npos);
    EXPECT_FALSE(field("Description").empty());
    std::string depends = field("Depends");
    // The libraries come from dpkg-shlibdeps reading the program; the font only we can name.
    for (const char* package : {"fonts-ipafont-mincho", "libsdl2-2.0-0", "libfreetype6",
                                "libfontconfig1", "libpng16-16", "libstdc++6", "libc6"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
}

TEST_F(Package, HoldsTheGameInUsrGamesAndItsDesktopFilesIconsManualPageAndDocuments)
{
    // awk keeps the lines whose mode starts with "-", which are regular files, and strips the
    // leading "./" from the path in the sixth column. Directories are thus left out, and
    // "./usr/games/torvak" becomes "usr/games/torvak".
    auto listing = runs::RunCommand("dpkg-deb -c " + Quoted(file) +
                                    " | awk '$1 ~ /^-/ { sub(/^\\.\\//, \"\", $6); print $6 }'");
    ASSERT_EQ(listing.status, 0);
    std::istringstream paths(listing.output);
    std::set<std::string> files;
    for (std::string path; std::getline(paths, path);) files.insert(path);
    // Comparing whole sets catches a missing file and a stray one alike, whatever order the
    // archive lists them in.
    EXPECT_EQ(files, PACKAGE_FILES);

    struct stat program {};
    ASSERT_EQ(stat(Installed("usr/games/torvak").c_str(), &program), 0);
    EXPECT_TRUE(program.st_mode & S_IXOTH) << "everyone may run the game";

    // Looking up a name that the entry lacks yields an empty string, so a missing key fails its
    // comparison below.
    auto keys =
        KeyValues(runs::ReadTextFile(Installed("usr/share/applications/" + APP_ID + ".desktop")));
    EXPECT_EQ(keys["Name"], "TORVAK");
    EXPECT_FALSE(keys["Comment"].empty());
    EXPECT_EQ(keys["Categories"], "Game;ArcadeGame;");
    EXPECT_EQ(keys["Exec"], "torvak") << "found on the PATH, wherever it was installed";
    EXPECT_EQ(keys["Icon"], APP_ID);
    for (int size : ICON_SIZES) {
        std::string side = std::to_string(size);
        auto icon = IconCardinals(
            Installed("usr/share/icons/hicolor/" + side + "x" + side + "/apps/" + APP_ID + ".png"));
        ASSERT_TRUE(icon) << side;
        // The first two numbers are the picture's width and height, so the 48 icon must begin with
        // 48, 48: an image of the wrong size under the right name fails.
        EXPECT_EQ(std::vector(icon->begin(), icon->begin() + 2),
                  (std::vector<unsigned long>(2, static_cast<unsigned long>(size))));
    }

    std::string metainfo =
        runs::ReadTextFile(Installed("usr/share/metainfo/" + APP_ID + ".metainfo.xml"));
    // A braced list in a range-for needs one element type, so the bare literals are wrapped in
    // std::string to match the two built from APP_ID.
    for (std::string element :
         {"<id>" + APP_ID + "</id>",
          "<launchable type=\"desktop-id\">" + APP_ID + ".desktop</launchable>",
          std::string("<project_license>MIT</project_license>"),
          std::string("<releases>\n    <release version=\"" TORVAK_VERSION "\"")})
        EXPECT_NE(metainfo.find(element), std::string::npos) << element;
    auto page = runs::RunCommand("gzip -dc " + Quoted(Installed("usr/share/man/man6/torvak.6.gz")));
    EXPECT_NE(page.output.find(TORVAK_VERSION), std::string::npos);
}

TEST_F(Package, DocumentsTheLicenceAsDebianWritesItAndTheChangesOfThisVersion)
{
    std::string copyright = runs::ReadTextFile(Installed("usr/share/doc/torvak/copyright"));
    EXPECT_EQ(
        copyright.rfind(
            "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/\n", 0),
        0u);
    EXPECT_NE(copyright.find("Files: *\nCopyright: 2026 The TORVAK authors\nLicense: Expat\n"),
              std::string::npos);
    // The licence's text, word for word the LICENSE file's.
    std::string licence = runs::ReadTextFile(Source("LICENSE"));
    EXPECT_NE(licence.find("Copyright (c) 2026 The TORVAK authors\n"), std::string::npos);
    EXPECT_EQ(Unindented(copyright, " Permission"), licence.substr(licence.find("Permission")));

    auto changes =
        runs::RunCommand("gzip -dc " + Quoted(Installed("usr/share/doc/torvak/changelog.gz")));
    // The match is tied to position 0: the newest changelog entry must be the version being built,
    // not merely one that is mentioned somewhere.
    EXPECT_EQ(changes.output.rfind("torvak (" TORVAK_VERSION ") unstable; urgency=medium\n", 0), 0u)
        << changes.output.substr(0, 200);
}

TEST_F(Package, LintianAndTheDesktopToolsFindNothingToSay)
{
    // Errors, warnings, infos and pedantic remarks alike: an info that must stay gets an override
    // in debian/ that says why.
    auto lintian = runs::RunCommand("lintian --pedantic --display-info " + Quoted(file) + " 2>&1");
    EXPECT_EQ(lintian.status, 0) << lintian.output;
    std::istringstream lines(lintian.output);
    // A finding names the package after its severity letter, as in "W: torvak: ...", so a line
    // holding ": torvak" fails the test whatever the exit status was.
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line.find(": torvak") == std::string::npos) << line;

    std::string entry = Installed("usr/share/applications/" + APP_ID + ".desktop");
    auto desktop = runs::RunCommand("desktop-file-validate " + Quoted(entry) + " 2>&1");
    EXPECT_EQ(desktop.status, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "");

    std::string metainfo = Installed("usr/share/metainfo/" + APP_ID + ".metainfo.xml");
    // --no-net keeps the check from depending on whether the web addresses in the file can be
    // reached.
    auto appstream =
        runs::RunCommand("appstreamcli validate --pedantic --no-net " + Quoted(metainfo) + " 2>&1");
    EXPECT_EQ(appstream.status, 0) << appstream.output;
    // Errors fail the run by themselves; warnings, infos and pedantic remarks do not.
    for (const char* level : {"E: ", "W: ", "I: ", "P: "})
        EXPECT_EQ(appstream.output.find(level), std::string::npos) << appstream.output;

    std::string page = Installed("usr/share/man/man6/torvak.6.gz");
    // The order of the redirections matters: stderr is first sent to the captured stream, then the
    // page itself is thrown away, which leaves only the warnings. The fixed width keeps line
    // breaking the same on every terminal.
    auto warnings =
        runs::RunCommand("MANWIDTH=80 man --warnings -l " + Quoted(page) + " 2>&1 >/dev/null");
    EXPECT_EQ(warnings.status, 0);
    EXPECT_EQ(warnings.output, "");
    auto shown = runs::RunCommand("MANWIDTH=80 man -l " + Quoted(page) + " 2>/dev/null");
    for (const char* section : {"SYNOPSIS", "OPTIONS", "KEYS", "FILES", "EXIT STATUS"})
        EXPECT_NE(shown.output.find(section), std::string::npos) << section;
}

// The title as it must look: the fill, with the two bands of the artwork keyed over it.
bool LooksLikeTitle(const screen::Image& picture, const screen::Bitmap& title)
{
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y) {
        // -1 marks a row outside both bands. Picture row 150 maps to sheet row 50, and row 360 to
        // 360 - 350 + 100 = 110.
        int sheetY = -1;
        if (y >= LOGO_TOP && y < LOGO_TOP + LOGO_ROWS) sheetY = y - LOGO_TOP;
        if (y >= PROMPT_TOP && y < PROMPT_TOP + PROMPT_ROWS)
            sheetY = y - PROMPT_TOP + PROMPT_SHEET_TOP;
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            if (x < FRAME_RATE_RIGHT && y < FRAME_RATE_BOTTOM) continue;
            // A row outside the bands counts as key colour, which the next line turns into the
            // fill; this also keeps At from being asked for row -1.
            screen::Rgb art = sheetY < 0 ? screen::KEY_COLOUR : title.At(x, sheetY);
            screen::Rgb wanted = art == screen::KEY_COLOUR ? TITLE_FILL : art;
            if (!screen::Near(picture.At(x, y), wanted, COLOUR_TOLERANCE)) return false;
        }
    }
    return true;
}

TEST_F(Package, InstalledGameStartsToItsTitleInAWindowTiedToItsDesktopEntry)
{
    auto title = screen::ReadArt("TITLE");
    ASSERT_TRUE(title) << "the art under TORVAK_SOURCE_DIR";
    runs::TestDirectory serverDirectory("torvak_package_x_");
    auto server = xsession::StartXServer(SCREEN_WIDTH, SCREEN_HEIGHT, serverDirectory.Path());
    ASSERT_TRUE(server) << "no Xvfb";
    xsession::Session session(server->display);
    // The game's working directory, apart from the source tree, so files that a relative path
    // would find there cannot stand in for something the package lacks.
    runs::TestDirectory elsewhere("torvak_package_run_");
    // An inherited WAYLAND_DISPLAY could draw SDL away from the private X server, and
    // SDL_VIDEO_X11_WMCLASS could supply the very window class that is checked below.
    auto environment =
        runs::WithVariable(runs::EnvironmentWithout({"WAYLAND_DISPLAY", "SDL_VIDEO_X11_WMCLASS"}),
                           "DISPLAY", server->display);
    std::vector<std::string> argv{Installed("usr/games/torvak")};
    std::string emulator = Variable("TORVAK_PACKAGE_EMULATOR");
    // The emulator goes in front, so it is the program started and the game's path becomes its
    // first argument.
    if (!emulator.empty()) argv.insert(argv.begin(), emulator);
    auto program = runs::Child::Start(argv, elsewhere.Path(), environment);

    auto window = session.FindWindow("TORVAK", WINDOW_DEADLINE, program);
    ASSERT_TRUE(window) << program.StandardError();
    auto placement = screen::PlacePicture(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    bool shown = false;
    auto end = runs::Clock::now() + TITLE_DEADLINE;
    // Grabs again until a picture matches, because the window can exist before its title is drawn.
    // A failed grab counts as no match and is retried until the deadline.
    while (!shown && runs::Clock::now() < end) {
        auto grabbed = session.Grab();
        shown = grabbed && LooksLikeTitle(screen::ExtractPicture(*grabbed, placement), *title);
    }
    EXPECT_TRUE(shown) << "the title screen never showed";

    // Docks find the launcher by the window's class: the desktop entry's file name.
    std::string xprop = "DISPLAY=" + server->display + " xprop -id " + *window + " -notype ";
    auto windowClass = runs::RunCommand(xprop + "WM_CLASS");
    // WM_CLASS holds two strings, the instance and the class name, and both must be the id.
    EXPECT_EQ(windowClass.output, "WM_CLASS = \"" + APP_ID + "\", \"" + APP_ID + "\"\n");
    // The 32c format prints the property as unsigned 32-bit numbers, so an opaque pixel, whose top
    // byte is 255, does not come out negative.
    auto icon = runs::RunCommand(xprop + "32c _NET_WM_ICON");
    auto ship = IconCardinals(Installed("usr/share/icons/hicolor/" + WINDOW_ICON_SIDE + "x" +
                                        WINDOW_ICON_SIDE + "/apps/" + APP_ID + ".png"));
    ASSERT_TRUE(ship);
    // Compares size and pixels together: a 48 by 48 icon is 2 + 2304 = 2306 numbers.
    EXPECT_TRUE(PropertyNumbers(icon.output) == *ship)
        << "the window's icon is not the desktop icon of its size: " << icon.output.substr(0, 80);

    // Key presses go to the focused window, so this must come before the Escape that ends the
    // game.
    session.Focus(*window);
    EXPECT_TRUE(session.HoldKey("Escape", milliseconds{100}));
    EXPECT_EQ(program.WaitForExit(QUIT_DEADLINE), 0) << program.StandardError();
}

}  // namespace
