// The Windows installer under Wine, as a player uses it: a silent install into Program Files, its
// files, its entry in the system's list of programs and its Start-menu entries, each of which
// starts the game to its title; then a silent uninstall that leaves nothing behind. And the zip.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;
using runs::Clock;
using runs::milliseconds;

constexpr const char* WINE = "/usr/bin/wine";
// No offer to install Mono or Gecko, and no Start-menu entry copied to this machine's own menus.
constexpr const char* DLL_OVERRIDES = "mscoree,mshtml=;winemenubuilder.exe=d";
constexpr const char* INSTALL_FOLDER = "C:\\Program Files\\TORVAK";
constexpr const char* UNINSTALL_KEY =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\TORVAK";
constexpr const char* VENDOR_KEY = "HKLM\\Software\\The TORVAK authors";
constexpr const char* PUBLISHER = "The TORVAK authors";
constexpr const char* START_MENU_FOLDER =
    "drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/TORVAK";
const std::set<std::string> PACKED_FILES = {"LICENSE.txt", "README.txt", "torvak-classic.exe",
                                            "torvak.exe", "torvak.ico"};
constexpr const char* UNINSTALLER = "Uninstall.exe";

// A Start-menu entry: its name, the program it starts (built into build/FOLDER/) and the icon it
// shows.
struct Entry {
    std::string name;
    std::string folder;
    std::string program;
    std::string icon;
};
const std::vector<Entry> ENTRIES = {
    {"TORVAK", "win32", "torvak.exe", "torvak.exe"},
    {"TORVAK (exclusive 640x480)", "classic", "torvak-classic.exe", "torvak.ico"},
};

constexpr milliseconds INSTALL_DEADLINE{60000};
constexpr milliseconds UNINSTALL_DEADLINE{30000};
constexpr milliseconds WINDOW_DEADLINE{30000};
constexpr milliseconds TITLE_DEADLINE{10000};
constexpr milliseconds QUIT_DEADLINE{5000};
constexpr milliseconds POLL{200};

std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Package(const std::string& extension)
{
    return std::string(TORVAK_PACKAGE_FOLDER) + "/torvak-" + TORVAK_VERSION + "-win64." + extension;
}

std::set<std::string> FileNames(const fs::path& folder)
{
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error))
        names.insert(entry.path().filename().string());
    return names;
}

// What a shell link holds: the local path of its target and where its icon comes from.
struct Link {
    std::string target;
    std::string icon;
};

uint32_t Read32(const std::string& bytes, size_t at)
{
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8 |
           static_cast<uint8_t>(bytes[at + 2]) << 16 |
           static_cast<uint32_t>(static_cast<uint8_t>(bytes[at + 3])) << 24;
}

uint32_t Read16(const std::string& bytes, size_t at)
{
    return static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8;
}

// The shell link format: a 76-byte header with flags, then the item list, the link information
// (with the target's local path) and the counted strings that the flags announce, in order.
std::optional<Link> ReadLink(const std::string& bytes)
{
    constexpr uint32_t HAS_ITEM_LIST = 0x1, HAS_LINK_INFO = 0x2, HAS_ICON = 0x40,
                       UNICODE_STRINGS = 0x80;
    constexpr uint32_t STRINGS_BEFORE_ICON[] = {0x4, 0x8, 0x10, 0x20};
    constexpr size_t HEADER = 76;
    if (bytes.size() < HEADER || Read32(bytes, 0) != HEADER) return std::nullopt;
    uint32_t flags = Read32(bytes, 20);
    size_t at = HEADER;
    if (flags & HAS_ITEM_LIST) at += 2 + Read16(bytes, at);
    Link link;
    if (flags & HAS_LINK_INFO) {
        if (at + 28 > bytes.size()) return std::nullopt;
        size_t info = at;
        link.target = std::string(bytes.c_str() + info + Read32(bytes, info + 16));
        at += Read32(bytes, info);
    }
    auto readString = [&]() {
        size_t count = Read16(bytes, at);
        at += 2;
        std::string text;
        for (size_t i = 0; i < count && at < bytes.size(); ++i) {
            text += bytes[at];
            at += (flags & UNICODE_STRINGS) ? 2 : 1;
        }
        return text;
    };
    for (uint32_t flag : STRINGS_BEFORE_ICON) {
        if (flags & flag) readString();
    }
    if (flags & HAS_ICON) link.icon = readString();
    // Wine counts the closing zero.
    for (std::string* text : {&link.target, &link.icon}) {
        while (!text->empty() && text->back() == '\0') text->pop_back();
    }
    if (at > bytes.size()) return std::nullopt;
    return link;
}

class WindowsInstaller : public testing::Test {
public:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
        const char* prefixPath = std::getenv("WINEPREFIX");
        ASSERT_NE(prefixPath, nullptr) << "scripts/test makes the Wine prefix";
        prefix = prefixPath;
        session.emplace(display);
        directory.emplace("torvak_installer_");
        ASSERT_TRUE(fs::exists(Package("exe"))) << Package("exe") << " is missing";
        // What an earlier run that failed half-way may have left in the shared prefix.
        RemoveLeftovers();
    }

    void TearDown() override
    {
        if (program) program->Kill();
        if (HasFailure()) RemoveLeftovers();
        runs::RunCommand("timeout 20 wineserver -w");
    }

    std::vector<std::string> WineEnvironment() const
    {
        auto environment = runs::WithVariable(runs::EnvironmentWithout({}), "WINEDEBUG", "-all");
        return runs::WithVariable(environment, "WINEDLLOVERRIDES", DLL_OVERRIDES);
    }

    std::optional<int> RunWine(const std::vector<std::string>& arguments, milliseconds deadline)
    {
        std::vector<std::string> argv = {WINE};
        argv.insert(argv.end(), arguments.begin(), arguments.end());
        auto child = runs::Child::Start(argv, directory->Path(), WineEnvironment());
        return child.WaitForExit(deadline);
    }

    static runs::CommandResult Registry(const std::string& arguments)
    {
        return runs::RunCommand(std::string("WINEDEBUG=-all WINEDLLOVERRIDES='") + DLL_OVERRIDES +
                                "' timeout 30 wine reg " + arguments + " 2>/dev/null");
    }

    // The named values of a registry key as `reg query` prints them, or nothing when it is gone.
    std::optional<std::map<std::string, std::string>> RegistryValues(const std::string& key)
    {
        auto result = Registry("query '" + key + "'");
        if (result.status != 0) return std::nullopt;
        std::map<std::string, std::string> values;
        std::istringstream in(result.output);
        for (std::string line; std::getline(in, line);) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            auto type = line.find("    REG_SZ    ");
            if (type == std::string::npos) continue;
            values[line.substr(4, type - 4)] = line.substr(type + 14);
        }
        return values;
    }

    fs::path InPrefix(const std::string& relative) const { return fs::path(prefix) / relative; }
    fs::path InstallFolder() const { return InPrefix("drive_c/Program Files/TORVAK"); }

    void RemoveLeftovers()
    {
        fs::remove_all(InstallFolder());
        fs::remove_all(InPrefix(START_MENU_FOLDER));
        for (const char* key : {UNINSTALL_KEY, VENDOR_KEY})
            Registry(std::string("delete '") + key + "' /f");
    }

    // Starts an installed program as the Start menu would and waits for its title.
    void StartToTitle(const std::string& target)
    {
        program.emplace(runs::Child::Start({WINE, target}, directory->Path(), WineEnvironment()));
        ASSERT_TRUE(program->Started());
        window = session->FindWindow(playscreen::WINDOW_TITLE, WINDOW_DEADLINE);
        ASSERT_TRUE(window) << "no window titled TORVAK from " << target;
        // Looked for where the window is at each look: the classic program's display mode
        // reaches the virtual desktop a little after its window shows.
        auto lookAtWindow = [&] {
            auto geometry = session->WindowGeometry(*window).value_or(xsession::Geometry{});
            auto placement =
                screen::PlacePicture(geometry.left, geometry.top, geometry.width, geometry.height);
            return playscreen::TakeLook(*session, placement);
        };
        auto title =
            playscreen::LookUntil(lookAtWindow, playscreen::LooksLikeTitle, TITLE_DEADLINE);
        if (!title) {
            auto screen = session->Grab();
            std::string kept = std::string(TORVAK_BINARY_DIR) + "/wine/failed-installed-title.png";
            if (screen) screen::SavePng(*screen, kept);
            FAIL() << "no title from " << target << "; the screen is in " << kept;
        }
    }

    void QuitWithEscape()
    {
        session->Focus(*window);
        ASSERT_TRUE(session->HoldKey("Escape", milliseconds{30}));
        ExpectProgramEnded(QUIT_DEADLINE, "Escape");
    }

    // The program started last ended, with 0, within `deadline` of `what`.
    void ExpectProgramEnded(milliseconds deadline, const std::string& what)
    {
        auto code = program->WaitForExit(deadline);
        ASSERT_TRUE(code) << "still running " << deadline.count() << " ms after " << what;
        EXPECT_EQ(*code, 0);
        program.reset();
    }

    void Install()
    {
        auto installed = RunWine({Package("exe"), "/S"}, INSTALL_DEADLINE);
        ASSERT_TRUE(installed) << "the installer did not end";
        ASSERT_EQ(*installed, 0);
    }

    // The uninstaller returns at once: what it removes goes later.
    void Uninstall()
    {
        auto uninstalled =
            RunWine({std::string(INSTALL_FOLDER) + "\\" + UNINSTALLER, "/S"}, UNINSTALL_DEADLINE);
        ASSERT_TRUE(uninstalled) << "the uninstaller did not return";
        EXPECT_EQ(*uninstalled, 0);
    }

    void ExpectTheBuiltPrograms()
    {
        for (const Entry& entry : ENTRIES) {
            EXPECT_TRUE(ReadBytes(InstallFolder() / entry.program) ==
                        ReadBytes(std::string(TORVAK_WINDOWS_BUILDS) + "/" + entry.folder + "/" +
                                  entry.program))
                << entry.program << " is not the one built";
        }
    }

    void ExpectNothingLeft()
    {
        ASSERT_TRUE(GoneWithin(UNINSTALL_DEADLINE))
            << "after " << UNINSTALL_DEADLINE.count() << " ms the folder, the Start menu's "
            << "entries or the list's entry are still there";
        EXPECT_FALSE(RegistryValues(VENDOR_KEY)) << VENDOR_KEY << " is left";
        // Wine writes the registry out once its server has ended: no key of ours anywhere in it.
        runs::RunCommand("timeout 20 wineserver -w");
        for (const char* hive : {"system.reg", "user.reg"})
            EXPECT_EQ(ReadBytes(InPrefix(hive)).find("TORVAK"), std::string::npos) << hive;
    }

    // The uninstaller copies itself away and returns at once; what it removes goes later.
    bool GoneWithin(milliseconds deadline)
    {
        auto end = Clock::now() + deadline;
        do {
            if (!fs::exists(InstallFolder()) && !fs::exists(InPrefix(START_MENU_FOLDER)) &&
                !RegistryValues(UNINSTALL_KEY))
                return true;
            std::this_thread::sleep_for(POLL);
        } while (Clock::now() < end);
        return false;
    }

    std::string prefix;
    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> directory;
    std::optional<runs::Child> program;
    std::optional<std::string> window;
};

TEST_F(WindowsInstaller, InstallsStartsFromTheStartMenuAndUninstallsWithoutTrace)
{
    ASSERT_NO_FATAL_FAILURE(Install());

    std::set<std::string> expected = PACKED_FILES;
    expected.insert(UNINSTALLER);
    EXPECT_EQ(FileNames(InstallFolder()), expected);
    ExpectTheBuiltPrograms();

    auto values = RegistryValues(UNINSTALL_KEY);
    ASSERT_TRUE(values) << "no entry in the list of programs";
    std::string folder = INSTALL_FOLDER;
    EXPECT_EQ((*values)["DisplayName"], "TORVAK");
    EXPECT_EQ((*values)["DisplayVersion"], TORVAK_VERSION);
    EXPECT_EQ((*values)["Publisher"], PUBLISHER);
    EXPECT_EQ((*values)["DisplayIcon"], folder + "\\torvak.ico");
    EXPECT_EQ((*values)["UninstallString"], "\"" + folder + "\\" + UNINSTALLER + "\"");

    std::set<std::string> links = {"Uninstall.lnk"};
    for (const Entry& entry : ENTRIES) links.insert(entry.name + ".lnk");
    EXPECT_EQ(FileNames(InPrefix(START_MENU_FOLDER)), links);
    for (const Entry& entry : ENTRIES) {
        SCOPED_TRACE(entry.name);
        auto link = ReadLink(ReadBytes(InPrefix(START_MENU_FOLDER) / (entry.name + ".lnk")));
        ASSERT_TRUE(link) << "not a shell link";
        EXPECT_EQ(link->target, folder + "\\" + entry.program);
        EXPECT_EQ(link->icon, folder + "\\" + entry.icon);
        ASSERT_NO_FATAL_FAILURE(StartToTitle(link->target));
        ASSERT_NO_FATAL_FAILURE(QuitWithEscape());
    }

    ASSERT_NO_FATAL_FAILURE(Uninstall());
    ExpectNothingLeft();
}

// A game left running while TORVAK is installed again, and another while it is uninstalled: each
// is closed first (a silent run does not ask), the install ends well with the built programs in
// place, and the uninstall leaves nothing behind.
TEST_F(WindowsInstaller, ClosesARunningGameBeforeReplacingOrRemovingIt)
{
    ASSERT_NO_FATAL_FAILURE(Install());
    const std::string folder = INSTALL_FOLDER;
    ASSERT_NO_FATAL_FAILURE(StartToTitle(folder + "\\torvak.exe"));
    ASSERT_NO_FATAL_FAILURE(Install());
    ExpectProgramEnded(QUIT_DEADLINE, "the installer ended");
    ExpectTheBuiltPrograms();

    ASSERT_NO_FATAL_FAILURE(StartToTitle(folder + "\\torvak-classic.exe"));
    ASSERT_NO_FATAL_FAILURE(Uninstall());
    ExpectProgramEnded(UNINSTALL_DEADLINE, "the uninstaller started");
    ExpectNothingLeft();
}

// Wine told to be Windows Vista for the installer alone: it says no and writes nothing.
TEST_F(WindowsInstaller, RefusesAWindowsOlderThanSeven)
{
    const std::string key =
        "'HKCU\\Software\\Wine\\AppDefaults\\" + fs::path(Package("exe")).filename().string() + "'";
    ASSERT_EQ(Registry("add " + key + " /v Version /d vista /f").status, 0);
    struct PutBack {
        std::string key;
        ~PutBack() { Registry("delete " + key + " /f"); }
    } putBack{key};
    auto installed = RunWine({Package("exe"), "/S"}, INSTALL_DEADLINE);
    ASSERT_TRUE(installed) << "the installer did not end";
    EXPECT_NE(*installed, 0);
    EXPECT_FALSE(fs::exists(InstallFolder()));
    EXPECT_FALSE(RegistryValues(UNINSTALL_KEY)) << "an entry in the list of programs";
}

// The installer's own manifest names the Windows releases the program's does, the ones the README
// promises.
TEST(WindowsInstallerFile, NamesTheWindowsReleasesOfTheProgram)
{
    auto SupportedIds = [](const std::string& manifest) {
        std::set<std::string> ids;
        const std::string mark = "supportedOS Id=\"";
        for (size_t at = manifest.find(mark); at != std::string::npos;
             at = manifest.find(mark, at + 1)) {
            const size_t start = at + mark.size();
            ids.insert(manifest.substr(start, manifest.find('"', start) - start));
        }
        return ids;
    };
    const char* source = std::getenv("TORVAK_SOURCE_DIR");
    const std::set<std::string> program = SupportedIds(
        ReadBytes(std::string(source ? source : ".") + "/platform/win32/torvak.exe.manifest"));
    ASSERT_FALSE(program.empty());
    auto installer = runs::RunCommand("wrestool -x --raw --type=24 '" + Package("exe") + "'");
    ASSERT_EQ(installer.status, 0);
    EXPECT_EQ(SupportedIds(installer.output), program);
}

TEST(WindowsZip, HoldsTheProgramsTheLicenceAndTheReadme)
{
    auto listing = runs::RunCommand("unzip -Z1 '" + Package("zip") + "'");
    ASSERT_EQ(listing.status, 0);
    std::set<std::string> names;
    std::istringstream in(listing.output);
    for (std::string line; std::getline(in, line);) names.insert(line);
    std::set<std::string> expected;
    for (const std::string& file : PACKED_FILES)
        expected.insert(std::string("torvak-") + TORVAK_VERSION + "-win64/" + file);
    EXPECT_EQ(names, expected);
}

}  // namespace
