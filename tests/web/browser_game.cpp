// The browser build as the playthrough steps' Game.
#include "tests/web/browser_game.h"

#include <cstdlib>
#include <sstream>
#include <thread>

namespace webgame {
namespace {
// Translates the playthrough's keys, looks and exit checks into calls on a browser session. Start
// must come first, since it creates the session that the other methods use. Whether a touch screen
// was given at construction decides the path: without one, keys go in as keyboard events; with
// one, they become fingers on page elements located by ElementRect. Two pieces of state follow the
// page's life, the canvas rectangle and whether the picture was tapped, and Start clears both.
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
    // Reached only by a value outside the enumeration.
    return "";
}

BrowserGame::BrowserGame(std::string folder, std::string page)
    : folder(std::move(folder)), page(std::move(page))
{
}

BrowserGame::BrowserGame(std::string folder, std::string page, TouchScreen screen)
    : folder(std::move(folder)), page(std::move(page)), touchScreen(screen)
{
}

std::optional<std::array<double, 4>> ElementRect(browser::Session& session, const std::string& id)
{
    // The script answers with left, top, width and height separated by spaces, or with an empty
    // string when no element has the id.
    const std::string json = session.Evaluate(
        "(function (e) { if (!e) return ''; var r = e.getBoundingClientRect(); return r.left + ' ' "
        "+ r.top + ' ' + r.width + ' ' + r.height; })(document.getElementById('" +
        id + "'))");
    // The answer arrives as a quoted string, so the first and last characters are dropped: "10 20
    // 300 40" in quotes becomes four numbers. Two characters or fewer hold no numbers, and the
    // first read then fails.
    std::istringstream words(json.size() > 2 ? json.substr(1, json.size() - 2) : "");
    std::array<double, 4> rect;
    for (double& value : rect) {
        if (!(words >> value)) return std::nullopt;
    }
    return rect;
}

// A fresh browser for each start, as a fresh process is for the desktop builds.
std::string BrowserGame::Start()
{
    session.reset();
    // Both describe the previous page. Kept, they would send the first Space to the fire control
    // and aim looks at an old rectangle.
    tappedPicture = false;
    canvasRect.reset();
    session.emplace(folder, page, VIEW_WIDTH, VIEW_HEIGHT);
    if (!session->Started()) {
        return browser::EngineName() + " under the driver: " + session->LastError();
    }
    // The frame counter and the touch screen are set up before Open, so both are in place when the
    // page loads.
    if (!session->CountAnimationFrames()) return "no count of frames: " + session->LastError();
    if (touchScreen && !session->Resize(touchScreen->width, touchScreen->height, 1, "touch")) {
        return "no touch screen: " + session->LastError();
    }
    if (!session->Open()) return "the page did not load: " + session->LastError();
    return {};
}

playscreen::Look BrowserGame::TakeLook()
{
    if (!touchScreen) return session->TakeLook();
    // Once the program drew, the canvas stays where it is: the screen keeps its size. It was
    // placed before it was drawn, so the rectangle read after the first picture is its place.
    if (!canvasRect && session->Evaluate("TORVAK.drawn") == "true") {
        canvasRect = ElementRect(*session, "torvak");
    }
    // Until the program has drawn, the rectangle is measured anew for each look and not stored, as
    // the canvas may still move.
    auto canvas = canvasRect ? canvasRect : ElementRect(*session, "torvak");
    if (!canvas) return {};
    return session->TakeLook((*canvas)[0], (*canvas)[1], (*canvas)[2], (*canvas)[3]);
}

// Each key is a finger of its own, put down at the middle of the control that gives it.
std::optional<std::pair<int, std::string>> BrowserGame::Finger(playsteps::Key key)
{
    switch (key) {
        case playsteps::Key::LEFT:
            return std::pair(1, std::string("torvak-left"));
        case playsteps::Key::RIGHT:
            return std::pair(2, std::string("torvak-right"));
        case playsteps::Key::SPACE:
            // The first Space touches the picture itself and later ones the fire control. Both use
            // finger 3, so a release lifts the right finger whichever was touched.
            if (!tappedPicture) return std::pair(3, std::string("torvak"));
            return std::pair(3, std::string("torvak-fire"));
        case playsteps::Key::ESCAPE:
            // Escape has no control on the touch screen, so the key methods return false for it.
            break;
    }
    return std::nullopt;
}

bool BrowserGame::KeyDown(playsteps::Key key)
{
    if (!touchScreen) return session->Key(KeyCode(key), true).has_value();
    auto finger = Finger(key);
    auto rect = finger ? ElementRect(*session, finger->second) : std::nullopt;
    if (!rect) return false;
    // The middle of the control: left 100 and width 60 give x = 130.
    return session->Touch(finger->first, (*rect)[0] + (*rect)[2] / 2, (*rect)[1] + (*rect)[3] / 2);
}

bool BrowserGame::KeyUp(playsteps::Key key)
{
    if (!touchScreen) return session->Key(KeyCode(key), false).has_value();
    auto finger = Finger(key);
    if (!finger) return false;
    // Set on release, so while the first Space is held Finger still names the picture.
    if (key == playsteps::Key::SPACE) tappedPicture = true;
    return session->Untouch(finger->first);
}

bool BrowserGame::TapKey(playsteps::Key key, runs::milliseconds hold)
{
    if (!touchScreen) return session->Tap(KeyCode(key), hold);
    auto finger = Finger(key);
    auto rect = finger ? ElementRect(*session, finger->second) : std::nullopt;
    if (!rect) return false;
    // The target was chosen above, so this tap still lands where Finger said and only the next
    // Space goes to the fire control.
    if (key == playsteps::Key::SPACE) tappedPicture = true;
    return session->TouchTap(finger->first, (*rect)[0] + (*rect)[2] / 2,
                             (*rect)[1] + (*rect)[3] / 2, hold);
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

int BrowserGame::LeastFrameRate()
{
    // With no measured rate this returns the minimum itself.
    return session->LeastFrameRate().value_or(playscreen::MIN_FRAME_RATE);
}

}  // namespace webgame
