// The Windows build under Wine for the playthrough steps.
#include "tests/support/wine_game.h"

namespace winegame {
namespace {

constexpr runs::milliseconds MODE_DEADLINE{10000};

}  // namespace

std::vector<std::string> WineEnvironment()
{
    auto environment = runs::EnvironmentWithout({});
    environment = runs::WithVariable(environment, "WINEDEBUG", "-all,+debugstr");
    return runs::WithVariable(environment, "WINEDLLOVERRIDES", "mscoree,mshtml=");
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

}  // namespace winegame
