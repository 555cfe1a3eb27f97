// The builds on an X server for the playthrough steps, and the SDL build's start.
#include "tests/support/x_game.h"

namespace xgame {
namespace {

constexpr runs::milliseconds WINDOW_DEADLINE{30000};
// How long XGame::Start waits for the window to fill the screen; running out is no failure in
// itself, since Place then takes the last geometry read.
constexpr runs::milliseconds PLACING_DEADLINE{3000};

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

std::string GameOnX::Launch(const std::vector<std::string>& argv, const std::string& directory,
                            const std::vector<std::string>& environment, const std::string& title)
{
    // emplace starts the new child before it drops the old one, so without this reset two copies
    // of the program would run side by side for a moment.
    program.reset();
    program.emplace(runs::Child::Start(argv, directory, environment));
    auto found = session.FindWindow(title, WINDOW_DEADLINE, *program);
    if (found) {
        window = *found;
        return {};
    }
    std::string ended;
    // A deadline of zero asks without waiting, so the message tells a program that ended early
    // from one still running without the window.
    if (auto code = program->WaitForExit(runs::milliseconds{0}))
        ended = " (the program ended with code " + std::to_string(*code) + ")";
    return "no window titled " + title + ended + "; standard error:\n" + program->StandardError();
}

// The geometry is read at least once, so a deadline of 0 takes the window as it is now. Each round
// overwrites the last reading: if the final one fails, Place fails and keeps the old geometry and
// placement, even when an earlier round had succeeded.
std::string GameOnX::Place(const std::function<bool(const xsession::Geometry&)>& settled,
                           runs::milliseconds deadline)
{
    std::optional<xsession::Geometry> placed;
    auto end = runs::Clock::now() + deadline;
    do {
        placed = session.WindowGeometry(window);
    } while (!(placed && settled(*placed)) && program->Running() && runs::Clock::now() < end);
    if (!placed) return "the window has no geometry; standard error:\n" + program->StandardError();
    geometry = *placed;
    // TakeLook reads the screen at this stored placement, so a window that moves later needs
    // another Place before the next look.
    placement = screen::PlacePicture(geometry.left, geometry.top, geometry.width, geometry.height);
    return {};
}

playscreen::Look GameOnX::TakeLook()
{
    return playscreen::TakeLook(session, placement);
}

bool GameOnX::KeyDown(playsteps::Key key)
{
    return session.KeyDown(KeyName(key));
}

bool GameOnX::KeyUp(playsteps::Key key)
{
    return session.KeyUp(KeyName(key));
}

bool GameOnX::TapKey(playsteps::Key key, runs::milliseconds hold)
{
    return session.TapKey(KeyName(key), hold);
}

// Needs an earlier Launch, as StandardError does: program is empty until then.
std::optional<int> GameOnX::WaitForExit(runs::milliseconds deadline)
{
    return program->WaitForExit(deadline);
}

std::string GameOnX::StandardError()
{
    return program->StandardError();
}

XGame::XGame(xsession::Session& session, std::vector<std::string> argv)
    : GameOnX(session), argv(std::move(argv))
{
}

std::string XGame::Start()
{
    directory.emplace("torvak_playthrough_");
    if (directory->Path().empty()) return "no working directory for the program";
    std::string failure = Launch(argv, directory->Path(), runs::EnvironmentWithout({}));
    if (!failure.empty()) return failure;
    session.Focus(Window());
    // The screenshot is taken for its size, which the window must match from corner 0,0 to count
    // as settled.
    auto root = session.Grab();
    if (!root) return "no screenshot of the display";
    // A window manager may place the window a moment after it shows.
    return Place(
        [&](const xsession::Geometry& window) {
            return window.left == 0 && window.top == 0 && window.width == root->width &&
                   window.height == root->height;
        },
        PLACING_DEADLINE);
}

}  // namespace xgame
