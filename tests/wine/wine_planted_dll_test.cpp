// A DLL planted beside the Windows programs under a system library's name, with Wine searching as
// Windows does (the program's folder first): torvak.exe takes none of it, loading its run-time
// libraries from System32 alone; the classic build takes a ddraw.dll beside it on purpose, as the
// door that players' own DirectDraw wrappers use.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/program_runs.h"
#include "tests/support/wine_game.h"
#include "tests/support/x_session.h"

namespace {

namespace fs = std::filesystem;
using runs::milliseconds;

// The libraries torvak.exe loads at run time, and the one it no longer imports.
const std::vector<std::string> MODERN_PLANTED = {"xinput1_4.dll", "xinput9_1_0.dll", "winmm.dll",
                                                 "shcore.dll"};
constexpr milliseconds PADS_READ{1500};
constexpr milliseconds MARK_DEADLINE{20000};
constexpr milliseconds POLL{100};

std::string Helper(const std::string& name)
{
    return std::string(TORVAK_WINDOWS_BUILD) + "/" + name;
}

// The markers the planted DLLs left in `folder`.
std::vector<std::string> Markers(const std::string& folder)
{
    std::vector<std::string> found;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("loaded-", 0) == 0) found.push_back(name);
    }
    return found;
}

// Wine's environment with the planted names searched as Windows searches them.
std::vector<std::string> SearchingAsWindows(const std::vector<std::string>& names)
{
    std::string overrides = "mscoree,mshtml=";
    for (const std::string& name : names) {
        overrides.append(";").append(fs::path(name).stem().string()).append("=n,b");
    }
    return runs::WithVariable(winegame::WineEnvironment(), "WINEDLLOVERRIDES", overrides);
}

class WinePlantedDllTest : public testing::Test {
public:
    void SetUp() override
    {
        winegame::OpenSession(session);
        if (HasFatalFailure()) return;
        folder.emplace("torvak_wine_planted_");
        ASSERT_TRUE(fs::exists(Helper("planted_dll.dll"))) << "scripts/build-windows makes it";
    }

    void TearDown() override { winegame::WaitForWineToEnd(); }

    // The program and the planted DLLs, side by side in the test's folder.
    std::string PlantBeside(const std::string& program, const std::vector<std::string>& names)
    {
        const fs::path copy = fs::path(folder->Path()) / fs::path(program).filename();
        fs::copy_file(program, copy);
        for (const std::string& name : names)
            fs::copy_file(Helper("planted_dll.dll"), fs::path(folder->Path()) / name);
        return copy.string();
    }

    std::optional<xsession::Session> session;
    std::optional<runs::TestDirectory> folder;
};

// Started, in front (XInput is loaded at the first look at the pads) and left to read its pads
// for a while: no marker, and Wine's loader names System32's XInput.
TEST_F(WinePlantedDllTest, TorvakLoadsNoneOfThem)
{
    const std::string program =
        PlantBeside(std::string(TORVAK_WIN32_BUILD) + "/torvak.exe", MODERN_PLANTED);
    runs::Child child = runs::Child::Start(
        {winegame::WINE, program}, folder->Path(),
        runs::WithVariable(SearchingAsWindows(MODERN_PLANTED), "WINEDEBUG", "-all,+loaddll"));
    auto window = session->FindWindow("TORVAK", MARK_DEADLINE, child);
    ASSERT_TRUE(window) << "no window; standard error:\n" << child.StandardError();
    auto geometry = session->WindowGeometry(*window);
    ASSERT_TRUE(geometry);
    session->Click(geometry->left + geometry->width / 2, geometry->top + geometry->height / 2);
    std::this_thread::sleep_for(PADS_READ);
    EXPECT_EQ(Markers(folder->Path()), std::vector<std::string>{}) << "a planted DLL was loaded";
    EXPECT_NE(child.StandardError().find("system32\\\\xinput1_4.dll"), std::string::npos)
        << "XInput was not loaded from System32:\n"
        << child.StandardError();
    child.Kill();
    child.WaitForExit(MARK_DEADLINE);
}

// The door the classic build keeps open: its ddraw.dll is the one beside it.
TEST_F(WinePlantedDllTest, TheClassicTakesTheDirectDrawBesideIt)
{
    const std::string program =
        PlantBeside(std::string(TORVAK_WINDOWS_BUILD) + "/torvak-classic.exe", {"ddraw.dll"});
    runs::Child child = runs::Child::Start({winegame::WINE, program}, folder->Path(),
                                           SearchingAsWindows({"ddraw.dll"}));
    const auto end = runs::Clock::now() + MARK_DEADLINE;
    while (Markers(folder->Path()).empty() && runs::Clock::now() < end)
        std::this_thread::sleep_for(POLL);
    EXPECT_EQ(Markers(folder->Path()), std::vector<std::string>{"loaded-ddraw.dll"});
    child.Kill();
    child.WaitForExit(MARK_DEADLINE);
}

}  // namespace
