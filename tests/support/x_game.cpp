// The SDL build under X11 for the playthrough steps.
#include "tests/support/x_game.h"

namespace xgame {
namespace {

constexpr runs::milliseconds WINDOW_DEADLINE{30000};
constexpr runs::milliseconds PLACING_DEADLINE{3000};

std::string WithStandardError(const std::string& what, runs::Child& program)
{
    std::string ended;
    if (auto code = program.WaitForExit(runs::milliseconds{0}))
        ended = " (the program ended with code " + std::to_string(*code) + ")";
    return what + ended + "; standard error:\n" + program.StandardError();
}

bool CoversScreen(const std::optional<xsession::Geometry>& window, const screen::Image& root)
{
    return window && window->left == 0 && window->top == 0 && window->width == root.width &&
           window->height == root.height;
}

}  // namespace

const char* KeyName(playsteps::Key key)
{
    switch (key) {
        case playsteps::Key::SPACE:
            return "space";
        case playsteps::Key::LEFT:
            return "Left";
        case playsteps::Key::RIGHT:
            return "Right";
        case playsteps::Key::ESCAPE:
            return "Escape";
    }
    return "";
}

XGame::XGame(xsession::Session& session, std::vector<std::string> argv)
    : session(session), argv(std::move(argv))
{
}

std::string XGame::Start()
{
    program.reset();
    directory.emplace("torvak_playthrough_");
    if (directory->Path().empty()) return "no working directory for the program";
    program.emplace(runs::Child::Start(argv, directory->Path(), runs::EnvironmentWithout({})));
    auto found = session.FindWindow(playscreen::WINDOW_TITLE, WINDOW_DEADLINE, *program);
    if (!found) return WithStandardError("no window titled TORVAK", *program);
    window = *found;
    session.Focus(window);
    auto root = session.Grab();
    if (!root) return "no screenshot of the display";
    // A window manager may place the window a moment after it shows.
    std::optional<xsession::Geometry> placed;
    auto end = runs::Clock::now() + PLACING_DEADLINE;
    do {
        placed = session.WindowGeometry(window);
    } while (!CoversScreen(placed, *root) && runs::Clock::now() < end);
    if (!placed) return WithStandardError("the window has no geometry", *program);
    geometry = *placed;
    placement = screen::PlacePicture(geometry.left, geometry.top, geometry.width, geometry.height);
    return {};
}

playscreen::Look XGame::TakeLook()
{
    return playscreen::TakeLook(session, placement);
}

bool XGame::KeyDown(playsteps::Key key)
{
    return session.KeyDown(KeyName(key));
}

bool XGame::KeyUp(playsteps::Key key)
{
    return session.KeyUp(KeyName(key));
}

bool XGame::TapKey(playsteps::Key key, runs::milliseconds hold)
{
    return session.TapKey(KeyName(key), hold);
}

std::optional<int> XGame::WaitForExit(runs::milliseconds deadline)
{
    return program->WaitForExit(deadline);
}

std::string XGame::StandardError()
{
    return program->StandardError();
}

}  // namespace xgame
