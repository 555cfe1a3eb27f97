// The Windows builds under Wine for the playthrough steps, and the Wine tests' shared pieces.
#include "tests/support/wine_game.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string_view>
#include <thread>

namespace winegame {
namespace {

constexpr runs::milliseconds MODE_DEADLINE{10000};
constexpr runs::milliseconds SET_UP_DEADLINE{30000};
constexpr runs::milliseconds SET_UP_POLL{100};
constexpr const char* WAIT_FOR_WINE_SERVER = "timeout 20 wineserver -w";

}  // namespace

void OpenSession(std::optional<xsession::Session>& session)
{
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr) << "scripts/test makes the Wine prefix";
    session.emplace(display);
}

void WaitForWineToEnd()
{
    runs::RunCommand(WAIT_FOR_WINE_SERVER);
}

std::vector<std::string> WineEnvironment()
{
    auto environment = runs::EnvironmentWithout({});
    environment = runs::WithVariable(environment, "WINEDEBUG", "-all,+debugstr");
    return runs::WithVariable(environment, "WINEDLLOVERRIDES", "mscoree,mshtml=");
}

// Wine's debug channel for OutputDebugStringA shows each text escaped, as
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

std::vector<std::string> WaitForSetUpLines(const std::function<std::string()>& standardError,
                                           const std::function<bool()>& ended)
{
    auto end = runs::Clock::now() + SET_UP_DEADLINE;
    std::vector<std::string> lines;
    do {
        lines = DebugLines(standardError());
        if (lines.size() >= SET_UP_LINES.size() || ended()) break;
        std::this_thread::sleep_for(SET_UP_POLL);
    } while (runs::Clock::now() < end);
    return lines;
}

WineGame::WineGame(xsession::Session& session, std::string program, std::string directory)
    : GameOnX(session), program(std::move(program)), directory(std::move(directory))
{
}

std::string WineGame::Start()
{
    std::string failure = Launch({WINE, program}, directory, WineEnvironment());
    if (!failure.empty()) return failure;
    // The window shows before the game sets its display mode, which the virtual desktop then
    // takes as its own size.
    failure = Place(
        [](const xsession::Geometry& window) {
            return window.width == screen::PICTURE_WIDTH && window.height == screen::PICTURE_HEIGHT;
        },
        MODE_DEADLINE);
    if (!failure.empty()) return failure;
    // Keys reach the window procedure only once the window has the focus.
    const xsession::Geometry& window = WindowGeometry();
    session.Click(window.left + window.width / 2, window.top + window.height / 2);
    return {};
}

ModernWineGame::ModernWineGame(xsession::Session& session, std::string program,
                               std::string directory, std::vector<std::string> arguments)
    : GameOnX(session),
      program(std::move(program)),
      directory(std::move(directory)),
      arguments(std::move(arguments))
{
}

std::string ModernWineGame::Start()
{
    std::vector<std::string> argv = {WINE, program};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::string failure = Launch(argv, directory, WineEnvironment());
    if (!failure.empty()) return failure;
    failure = FindAgain();
    if (!failure.empty()) return failure;
    // Keys reach the window procedure only once the window has the focus.
    const xsession::Geometry& window = WindowGeometry();
    session.Click(window.left + window.width / 2, window.top + window.height / 2);
    return {};
}

playscreen::Look ModernWineGame::TakeLook()
{
    if (arguments.empty()) return GameOnX::TakeLook();
    // Wine's frame has borders of one width on the sides and the bottom, and the caption on top.
    const xsession::Geometry& frame = WindowGeometry();
    const int border = (frame.width - screen::PICTURE_WIDTH) / 2;
    const screen::Placement inside{
        static_cast<double>(frame.left + border),
        static_cast<double>(frame.top + frame.height - border - screen::PICTURE_HEIGHT), 1};
    return playscreen::TakeLook(session, inside);
}

std::string ModernWineGame::FindAgain()
{
    return Place([](const xsession::Geometry&) { return true; }, runs::milliseconds{0});
}

}  // namespace winegame
