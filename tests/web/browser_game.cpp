// The browser build as the playthrough steps' Game.
#include "tests/web/browser_game.h"

#include <cstdlib>
#include <thread>

namespace webgame {
namespace {
constexpr int VIEW_WIDTH = screen::PICTURE_WIDTH;
constexpr int VIEW_HEIGHT = screen::PICTURE_HEIGHT;
constexpr runs::milliseconds EXIT_POLL{20};
// What the page's exit status reads while the program runs.
constexpr const char* RUNNING = "null";
}  // namespace

const char* KeyCode(playsteps::Key key)
{
    switch (key) {
        case playsteps::Key::SPACE:
            return "Space";
        case playsteps::Key::LEFT:
            return "ArrowLeft";
        case playsteps::Key::RIGHT:
            return "ArrowRight";
        case playsteps::Key::ESCAPE:
            return "Escape";
    }
    return "";
}

BrowserGame::BrowserGame(std::string folder, std::string page)
    : folder(std::move(folder)), page(std::move(page))
{
}

// A fresh browser for each start, as a fresh process is for the desktop builds.
std::string BrowserGame::Start()
{
    session.reset();
    session.emplace(folder, page, VIEW_WIDTH, VIEW_HEIGHT);
    if (!session->Started()) return "Chromium under the driver: " + session->LastError();
    if (!session->Open()) return "the page did not load: " + session->LastError();
    return {};
}

playscreen::Look BrowserGame::TakeLook()
{
    return session->TakeLook();
}

bool BrowserGame::KeyDown(playsteps::Key key)
{
    return session->Key(KeyCode(key), true).has_value();
}

bool BrowserGame::KeyUp(playsteps::Key key)
{
    return session->Key(KeyCode(key), false).has_value();
}

bool BrowserGame::TapKey(playsteps::Key key, runs::milliseconds hold)
{
    return session->Tap(KeyCode(key), hold);
}

std::optional<int> BrowserGame::WaitForExit(runs::milliseconds deadline)
{
    auto end = runs::Clock::now() + deadline;
    do {
        std::string status = session->Evaluate("Module.exitStatus ?? null");
        if (!status.empty() && status != RUNNING) return std::atoi(status.c_str());
        std::this_thread::sleep_for(EXIT_POLL);
    } while (runs::Clock::now() < end);
    return std::nullopt;
}

std::string BrowserGame::StandardError()
{
    std::string lines;
    for (const std::string& line : session->ConsoleLines()) lines += line + "\n";
    return lines;
}

}  // namespace webgame
