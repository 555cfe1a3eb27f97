// The Windows build under Wine for the playthrough steps.
#include "tests/support/wine_game.h"

#include "tests/support/x_game.h"

namespace winegame {
namespace {

constexpr runs::milliseconds WINDOW_DEADLINE{30000};
constexpr runs::milliseconds MODE_DEADLINE{10000};

}  // namespace

std::vector<std::string> WineEnvironment()
{
    auto environment = runs::EnvironmentWithout({});
    environment = runs::WithVariable(environment, "WINEDEBUG", "-all,+debugstr");
    return runs::WithVariable(environment, "WINEDLLOVERRIDES", "mscoree,mshtml=");
}

WineGame::WineGame(xsession::Session& session, std::string program, std::string directory)
    : session(session), program(std::move(program)), directory(std::move(directory))
{
}

std::string WineGame::Start()
{
    running.reset();
    running.emplace(runs::Child::Start({WINE, program}, directory, WineEnvironment()));
    auto found = session.FindWindow(playscreen::WINDOW_TITLE, WINDOW_DEADLINE, *running);
    if (!found) return "no window titled TORVAK; standard error:\n" + running->StandardError();
    // The window shows before the game sets its display mode, which the virtual desktop then
    // takes as its own size.
    std::optional<xsession::Geometry> placed;
    auto end = runs::Clock::now() + MODE_DEADLINE;
    do {
        placed = session.WindowGeometry(*found);
    } while (!(placed && placed->width == screen::PICTURE_WIDTH &&
               placed->height == screen::PICTURE_HEIGHT) &&
             running->Running() && runs::Clock::now() < end);
    if (!placed) return "the window has no geometry";
    geometry = *placed;
    placement = screen::PlacePicture(geometry.left, geometry.top, geometry.width, geometry.height);
    // Keys reach the window procedure only once the window has the focus.
    session.Click(geometry.left + geometry.width / 2, geometry.top + geometry.height / 2);
    return {};
}

playscreen::Look WineGame::TakeLook()
{
    return playscreen::TakeLook(session, placement);
}

bool WineGame::KeyDown(playsteps::Key key)
{
    return session.KeyDown(xgame::KeyName(key));
}

bool WineGame::KeyUp(playsteps::Key key)
{
    return session.KeyUp(xgame::KeyName(key));
}

bool WineGame::TapKey(playsteps::Key key, runs::milliseconds hold)
{
    return session.TapKey(xgame::KeyName(key), hold);
}

std::optional<int> WineGame::WaitForExit(runs::milliseconds deadline)
{
    return running->WaitForExit(deadline);
}

std::string WineGame::StandardError()
{
    return running->StandardError();
}

}  // namespace winegame
