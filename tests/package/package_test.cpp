// The Debian package as a player gets it: made by CPack from this build, read and unpacked with
// dpkg-deb, its desktop files checked by the tools desktops use, and the unpacked game started
// from a directory of its own on a private X server to its title screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using runs::milliseconds;

constexpr int SCREEN_WIDTH = 1280;
constexpr int SCREEN_HEIGHT = 1024;
constexpr milliseconds WINDOW_DEADLINE{10000};
constexpr milliseconds TITLE_DEADLINE{5000};
constexpr milliseconds QUIT_DEADLINE{3000};
constexpr screen::Rgb TITLE_FILL{7, 4, 48};
constexpr int COLOUR_TOLERANCE = 3;
// Where the title's two bands of art stand in the picture, and where they come from in TITLE.
constexpr int LOGO_TOP = 100;
constexpr int LOGO_ROWS = 100;
constexpr int PROMPT_TOP = 350;
constexpr int PROMPT_ROWS = 35;
constexpr int PROMPT_SHEET_TOP = 100;
constexpr int FRAME_RATE_RIGHT = 64;
constexpr int FRAME_RATE_BOTTOM = 16;
// A PNG's width and height stand big-endian after its signature and the IHDR chunk's head.
constexpr size_t PNG_WIDTH_AT = 16;
constexpr size_t PNG_HEIGHT_AT = 20;

const std::vector<int> ICON_SIZES{32, 48, 64, 128, 256};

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
        auto equals = line.find('=');
        if (equals != std::string::npos) values[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return values;
}

std::optional<std::pair<int, int>> PngSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    unsigned char head[PNG_HEIGHT_AT + 4];
    if (!in.read(reinterpret_cast<char*>(head), sizeof head)) return std::nullopt;
    auto read32 = [&](size_t at) {
        return head[at] << 24 | head[at + 1] << 16 | head[at + 2] << 8 | head[at + 3];
    };
    return std::pair{read32(PNG_WIDTH_AT), read32(PNG_HEIGHT_AT)};
}

class Package : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        directory = new runs::TestDirectory("torvak_package_");
        root = directory->Path() + "/unpacked";
        made = runs::RunCommand("cpack -G DEB --config " + Quoted(TORVAK_CPACK_CONFIG) + " -B " +
                                Quoted(directory->Path()) + " 2>&1");
        architecture = runs::RunCommand("dpkg --print-architecture").output;
        if (!architecture.empty()) architecture.pop_back();
        file = directory->Path() + "/torvak_" + TORVAK_VERSION + "_" + architecture + ".deb";
        unpacked = runs::RunCommand("dpkg-deb -x " + Quoted(file) + " " + Quoted(root) + " 2>&1");
    }
    static void TearDownTestSuite() { delete directory; }

    void SetUp() override
    {
        ASSERT_EQ(made.status, 0) << made.output;
        ASSERT_EQ(unpacked.status, 0) << "no " << file << ":\n" << unpacked.output;
    }

    static std::string Installed(const std::string& path) { return root + "/usr/" + path; }

    static std::string OnlyFileIn(const std::string& folder)
    {
        auto listed = runs::RunCommand("ls " + Quoted(Installed(folder)));
        std::istringstream names(listed.output);
        std::string name, more;
        names >> name;
        EXPECT_FALSE(names >> more) << "more than one file in " << folder;
        return name;
    }

    static runs::TestDirectory* directory;
    static std::string root;
    static std::string file;
    static std::string architecture;
    static runs::CommandResult made;
    static runs::CommandResult unpacked;
};

runs::TestDirectory* Package::directory;
std::string Package::root;
std::string Package::file;
std::string Package::architecture;
runs::CommandResult Package::made;
runs::CommandResult Package::unpacked;

TEST_F(Package, ControlFieldsNameTheGameItsLibrariesTheFontAndTheGamesSection)
{
    auto fields = runs::RunCommand("dpkg-deb -f " + Quoted(file));
    ASSERT_EQ(fields.status, 0);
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
                                "libfontconfig1", "libstdc++6", "libc6"})
        EXPECT_NE(depends.find(package), std::string::npos) << package << " in " << depends;
}

TEST_F(Package, InstallsUnderUsrTheProgramItsDesktopFilesIconsAndManualPage)
{
    auto listing = runs::RunCommand("dpkg-deb -c " + Quoted(file) + " | awk '{ print $6 }'");
    ASSERT_EQ(listing.status, 0);
    std::istringstream paths(listing.output);
    int entries = 0;
    for (std::string path; std::getline(paths, path); ++entries)
        EXPECT_TRUE(path.rfind("./usr/", 0) == 0) << path << " is outside /usr";
    EXPECT_GT(entries, 0);

    struct stat program {};
    ASSERT_EQ(stat(Installed("bin/torvak").c_str(), &program), 0);
    EXPECT_TRUE(program.st_mode & S_IXOTH) << "everyone may run the game";

    std::string entry = OnlyFileIn("share/applications");
    ASSERT_TRUE(entry.ends_with(".desktop")) << entry;
    auto keys = KeyValues(runs::ReadTextFile(Installed("share/applications/" + entry)));
    EXPECT_EQ(keys["Name"], "TORVAK");
    EXPECT_FALSE(keys["Comment"].empty());
    EXPECT_EQ(keys["Categories"], "Game;ArcadeGame;");
    EXPECT_EQ(keys["Exec"], "torvak") << "found on the PATH, wherever it was installed";
    for (int size : ICON_SIZES) {
        std::string icon = "share/icons/hicolor/" + std::to_string(size) + "x" +
                           std::to_string(size) + "/apps/" + keys["Icon"] + ".png";
        EXPECT_EQ(PngSize(Installed(icon)), (std::pair{size, size})) << icon;
    }

    std::string metainfo =
        runs::ReadTextFile(Installed("share/metainfo/" + OnlyFileIn("share/metainfo")));
    EXPECT_NE(metainfo.find("<launchable type=\"desktop-id\">" + entry + "</launchable>"),
              std::string::npos)
        << "the metadata must name the desktop entry it describes";
    EXPECT_NE(runs::ReadTextFile(Installed("share/man/man6/torvak.6")).find(TORVAK_VERSION),
              std::string::npos);
}

TEST_F(Package, DesktopToolsAcceptTheDesktopEntryTheMetadataAndTheManualPage)
{
    std::string entry = Installed("share/applications/" + OnlyFileIn("share/applications"));
    auto desktop = runs::RunCommand("desktop-file-validate " + Quoted(entry) + " 2>&1");
    EXPECT_EQ(desktop.status, 0) << desktop.output;
    EXPECT_EQ(desktop.output, "");

    std::string metainfo = Installed("share/metainfo/" + OnlyFileIn("share/metainfo"));
    auto appstream =
        runs::RunCommand("appstreamcli validate --no-net " + Quoted(metainfo) + " 2>&1");
    EXPECT_EQ(appstream.status, 0) << appstream.output;
    // Errors fail the run by themselves; warnings and hints, such as an unknown tag, do not.
    for (const char* level : {"E: ", "W: ", "I: "})
        EXPECT_EQ(appstream.output.find(level), std::string::npos) << appstream.output;

    std::string page = Installed("share/man/man6/torvak.6");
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
        int sheetY = -1;
        if (y >= LOGO_TOP && y < LOGO_TOP + LOGO_ROWS) sheetY = y - LOGO_TOP;
        if (y >= PROMPT_TOP && y < PROMPT_TOP + PROMPT_ROWS)
            sheetY = y - PROMPT_TOP + PROMPT_SHEET_TOP;
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            if (x < FRAME_RATE_RIGHT && y < FRAME_RATE_BOTTOM) continue;
            screen::Rgb art = sheetY < 0 ? screen::KEY_COLOUR : title.At(x, sheetY);
            screen::Rgb wanted = art == screen::KEY_COLOUR ? TITLE_FILL : art;
            if (!screen::Near(picture.At(x, y), wanted, COLOUR_TOLERANCE)) return false;
        }
    }
    return true;
}

TEST_F(Package, UnpackedGameStartsFromAnyDirectoryToItsTitleAndQuitsOnEscape)
{
    auto title = screen::ReadArt("TITLE");
    ASSERT_TRUE(title) << "the art under TORVAK_SOURCE_DIR";
    runs::TestDirectory serverDirectory("torvak_package_x_");
    auto server = xsession::StartXServer(SCREEN_WIDTH, SCREEN_HEIGHT, serverDirectory.Path());
    ASSERT_TRUE(server) << "no Xvfb";
    xsession::Session session(server->display);
    runs::TestDirectory elsewhere("torvak_package_run_");
    auto environment = runs::WithVariable(runs::EnvironmentWithout({"WAYLAND_DISPLAY"}), "DISPLAY",
                                          server->display);
    auto program = runs::Child::Start({Installed("bin/torvak")}, elsewhere.Path(), environment);

    auto window = session.FindWindow("TORVAK", WINDOW_DEADLINE, program);
    ASSERT_TRUE(window) << program.StandardError();
    auto placement = screen::PlacePicture(0, 0, SCREEN_WIDTH, SCREEN_HEIGHT);
    bool shown = false;
    auto end = runs::Clock::now() + TITLE_DEADLINE;
    while (!shown && runs::Clock::now() < end) {
        auto grabbed = session.Grab();
        shown = grabbed && LooksLikeTitle(screen::ExtractPicture(*grabbed, placement), *title);
    }
    EXPECT_TRUE(shown) << "the title screen never showed";

    session.Focus(*window);
    EXPECT_TRUE(session.HoldKey("Escape", milliseconds{100}));
    EXPECT_EQ(program.WaitForExit(QUIT_DEADLINE), 0) << program.StandardError();
}

}  // namespace
