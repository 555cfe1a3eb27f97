// The built program on a headless Wayland compositor, natively and through its XWayland with both
// displays set: the shared playthrough, the pause, and Print Screen's file, judged from the
// compositor's screen.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/notice_line.h"
#include "tests/support/pause_steps.h"
#include "tests/support/play_screen.h"
#include "tests/support/play_steps.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/wayland_game.h"

namespace {

using runs::Clock;
using runs::milliseconds;
using waylandgame::Compositor;

constexpr milliseconds KEY_TIME{30};
constexpr milliseconds SAVE_DEADLINE{3000};
constexpr milliseconds POLL_INTERVAL{20};
// A PNG's width and height, big-endian, after its signature and the header chunk's length and type.
constexpr std::size_t PNG_SIZE_AT = 16;
constexpr int PNG_SIZE_BYTES = 8;

struct Session {
    const char* name;
    bool throughX;
};

const Session SESSIONS[] = {{"Native", false}, {"ThroughXWayland", true}};

// The pause keys by the names the pause steps give them.
unsigned CodeNamed(const std::string& key)
{
    return key == "Pause" ? waylandgame::KEY_CODE_PAUSE : waylandgame::KEY_CODE_P;
}

std::optional<std::pair<int, int>> PngSize(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    unsigned char bytes[PNG_SIZE_AT + PNG_SIZE_BYTES] = {};
    if (!file.read(reinterpret_cast<char*>(bytes), sizeof bytes)) return std::nullopt;
    auto word = [&](std::size_t at) {
        return (bytes[at] << 24) | (bytes[at + 1] << 16) | (bytes[at + 2] << 8) | bytes[at + 3];
    };
    return std::pair<int, int>{word(PNG_SIZE_AT), word(PNG_SIZE_AT + 4)};
}

class OnWayland : public testing::TestWithParam<Session> {
public:
    void SetUp() override
    {
        pictures = folder.Path() + "/pictures";
        ASSERT_EQ(mkdir(pictures.c_str(), 0755), 0);
        // The program's environment is the test's, the displays aside.
        setenv("XDG_PICTURES_DIR", pictures.c_str(), 1);
        compositor.emplace(GetParam().throughX, TORVAK_VIRTUAL_KEYBOARD);
        const std::string failure = compositor->Start();
        ASSERT_TRUE(failure.empty()) << failure;
        game.emplace(*compositor, std::vector<std::string>{TORVAK_PROGRAM}, GetParam().throughX);
        steps.emplace(*game, std::string(TORVAK_BINARY_DIR) + "/wayland_" + GetParam().name);
        steps->LoadArt();
    }

    // One press, one file: the picture's size, named in one line.
    void PrintScreenSavesAFile()
    {
        ASSERT_TRUE(compositor->TapKey(waylandgame::KEY_CODE_PRINT, KEY_TIME));
        // The line comes once the file is whole.
        const auto end = Clock::now() + SAVE_DEADLINE;
        while (game->StandardError().find("screenshot saved to") == std::string::npos &&
               Clock::now() < end)
            std::this_thread::sleep_for(POLL_INTERVAL);
        std::vector<std::string> files;
        for (const auto& entry : std::filesystem::directory_iterator(pictures))
            files.push_back(entry.path().string());
        ASSERT_EQ(files.size(), 1u) << game->StandardError();
        EXPECT_EQ(PngSize(files.front()),
                  (std::pair<int, int>{screen::PICTURE_WIDTH, screen::PICTURE_HEIGHT}));
        EXPECT_NE(game->StandardError().find("screenshot saved to " + files.front()),
                  std::string::npos)
            << game->StandardError();
        // Its line stands over the picture for a while; the next steps judge the whole picture,
        // so they start once it has gone.
        auto strings = screen::ReadArt("STRINGS");
        ASSERT_TRUE(strings) << "the art under TORVAK_SOURCE_DIR";
        const std::string saved = "SCREENSHOT SAVED TO ";
        auto lineOn = [&](const screen::Image& picture) {
            return playscreen::NoticeLineText(picture, *strings, notice_line::SAVED_FONT_ROW,
                                              static_cast<int>(saved.size())) == saved;
        };
        EXPECT_TRUE(steps->LookUntil(lineOn, SAVE_DEADLINE)) << "no line over the picture";
        EXPECT_TRUE(steps->LookUntil([&](const screen::Image& picture) { return !lineOn(picture); },
                                     milliseconds{notice_line::SHOWN_MILLISECONDS} + SAVE_DEADLINE))
            << "the line stayed";
    }

    runs::TestDirectory folder{"torvak_wayland_test_"};
    std::string pictures;
    std::optional<Compositor> compositor;
    std::optional<waylandgame::WaylandGame> game;
    std::optional<playsteps::PlaySteps> steps;
};

TEST_P(OnWayland, PlaysAGamePausesAndSavesAScreenshot)
{
    pausesteps::PauseSteps pauses(
        pausesteps::Display{[&](const std::string& key, milliseconds hold) {
                                return compositor->TapKey(CodeNamed(key), hold);
                            },
                            [&] { return compositor->Grab(); }},
        *steps);
    if (HasFailure()) return;
    std::vector<playsteps::PlaySteps::Step> run = {
        {"start the program", [&] { steps->StartProgram(); }},
        {"the title", [&] { steps->CheckTitle(); }},
    };
    for (const playsteps::PlaySteps::Step& step : steps->OneGame()) run.push_back(step);
    run.push_back({"Print Screen saves a file", [&] { PrintScreenSavesAFile(); }});
    run.push_back({"Space starts a game", [&] { steps->StartGame(); }});
    for (const playsteps::PlaySteps::Step& step : pauses.Steps()) run.push_back(step);
    steps->Run(run);
}

INSTANTIATE_TEST_SUITE_P(Sessions, OnWayland, testing::ValuesIn(SESSIONS),
                         [](const testing::TestParamInfo<Session>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
