// A private X server, the game's window and keys, through Xvfb, xdotool, xprop and xwininfo.
#include "tests/support/x_session.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <thread>

namespace xsession {
namespace {

constexpr runs::milliseconds SERVER_START_DEADLINE{10000};
constexpr runs::milliseconds POLL_INTERVAL{50};
// In seconds, and a string because it is pasted into the shell commands as the argument of
// timeout.
constexpr const char* XDOTOOL_DEADLINE = "5";

// Makes one shell word of the text, so :99 becomes ':99'. The text must hold no single quote
// itself, which would end the word early.
std::string Quoted(const std::string& text)
{
    return "'" + text + "'";
}

}  // namespace

std::optional<XServer> StartXServer(int width, int height, const std::string& directory, int depth)
{
    return StartXServer(std::vector<ScreenShape>{{width, height, depth}}, directory);
}

std::optional<XServer> StartXServer(const std::vector<ScreenShape>& screens,
                                    const std::string& directory)
{
    // -displayfd makes the server pick a free display number and write it to standard output.
    // Without -noreset it resets whenever its last client leaves, and drops one connecting then.
    std::vector<std::string> command = {"/usr/bin/Xvfb", "-displayfd", "1",
                                        "-nolisten",     "tcp",        "-noreset"};
    // Screens are numbered by their place in the list: a first shape of 1280, 1024 and 24 gives
    // -screen 0 1280x1024x24.
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const ScreenShape& shape = screens[i];
        command.insert(command.end(),
                       {"-screen", std::to_string(i),
                        std::to_string(shape.width) + "x" + std::to_string(shape.height) + "x" +
                            std::to_string(shape.depth)});
    }
    auto process = runs::Child::Start(command, directory, runs::EnvironmentWithout({}));
    auto end = runs::Clock::now() + SERVER_START_DEADLINE;
    while (runs::Clock::now() < end && process.Running()) {
        std::string number = runs::ReadTextFile(directory + "/stdout.txt");
        // The newline marks the number as complete. Without this check a read that caught just the
        // 1 of 12 would name the wrong display; 12 with its newline becomes :12.
        if (!number.empty() && number.back() == '\n') {
            number.pop_back();
            // The running server moves to the caller with its display name.
            return XServer{std::move(process), ":" + number};
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    return std::nullopt;
}

// The arguments go to the shell as they stand, so callers quote what needs it. When the deadline
// cuts xdotool off, timeout gives a status other than 0, which callers read as failure.
runs::CommandResult Session::Xdotool(const std::string& arguments)
{
    // --sync waits without end when nothing answers, as without a window manager.
    return runs::RunCommand("DISPLAY=" + Quoted(display) + " timeout " + XDOTOOL_DEADLINE +
                            " xdotool " + arguments + " 2>/dev/null");
}

std::optional<std::string> Session::FindWindow(const std::string& title,
                                               runs::milliseconds deadline)
{
    return FindWindowWhile(title, deadline, [] { return true; });
}

std::optional<std::string> Session::FindWindow(const std::string& title,
                                               runs::milliseconds deadline, runs::Child& program)
{
    return FindWindowWhile(title, deadline, [&] { return program.Running(); });
}

std::optional<std::string> Session::FindWindowWhile(const std::string& title,
                                                    runs::milliseconds deadline,
                                                    const std::function<bool()>& worthWaiting)
{
    auto end = runs::Clock::now() + deadline;
    do {
        // xdotool takes the name as a regular expression: the anchors keep out windows whose title
        // merely contains this one, and special characters in the title keep their pattern
        // meaning.
        auto found = Xdotool("search --onlyvisible --name " + Quoted("^" + title + "$"));
        std::istringstream ids(found.output);
        std::string id;
        // With several matches the first id listed is taken.
        if (found.status == 0 && ids >> id) return id;
        // Asked after the search, so a window already there is found even if the program has just
        // ended, and a dead program does not use up the whole deadline.
        if (!worthWaiting()) return std::nullopt;
        std::this_thread::sleep_for(POLL_INTERVAL);
    } while (runs::Clock::now() < end);
    return std::nullopt;
}

// xwininfo's absolute place: xdotool's is off by the frame a window manager puts around it.
std::optional<Geometry> Session::WindowGeometry(const std::string& window)
{
    auto info = runs::RunCommand("DISPLAY=" + Quoted(display) + " timeout " + XDOTOOL_DEADLINE +
                                 " xwininfo -id " + Quoted(window) + " 2>/dev/null");
    if (info.status != 0) return std::nullopt;
    Geometry geometry;
    // The search minds case, so "Width:" passes over xwininfo's "Border width:" line, and
    // "Absolute" keeps out the relative offsets.
    const std::pair<const char*, int Geometry::*> fields[] = {
        {"Absolute upper-left X:", &Geometry::left},
        {"Absolute upper-left Y:", &Geometry::top},
        {"Width:", &Geometry::width},
        {"Height:", &Geometry::height}};
    std::istringstream lines(info.output);
    std::string line;
    while (std::getline(lines, line)) {
        for (const auto& [label, field] : fields) {
            auto at = line.find(label);
            // atoi skips the blanks after the label and stops at the first character that is no
            // digit: "Width: 1280" gives 1280.
            if (at != std::string::npos)
                geometry.*field = std::atoi(line.c_str() + at + std::strlen(label));
        }
    }
    if (geometry.width <= 0 || geometry.height <= 0) return std::nullopt;
    return geometry;
}

bool Session::WindowViewable(const std::string& window)
{
    auto info = runs::RunCommand("xwininfo -display " + Quoted(display) + " -id " + window +
                                 " 2>/dev/null");
    // The text is matched because a window that exists but is unmapped also gives status 0; its
    // state reads IsUnMapped or, under an unmapped parent, IsUnviewable.
    return info.status == 0 && info.output.find("IsViewable") != std::string::npos;
}

// Activating is a request that a window manager carries out; with none running, the input focus is
// set directly. The outcome is not reported.
void Session::Focus(const std::string& window)
{
    if (HasWindowManager())
        Xdotool("windowactivate --sync " + window);
    else
        Xdotool("windowfocus --sync " + window);
}

bool Session::KeyDown(const std::string& key)
{
    return Xdotool("keydown " + key).status == 0;
}

bool Session::KeyUp(const std::string& key)
{
    return Xdotool("keyup " + key).status == 0;
}

// Timed by this process, so the key stays down for at least the time asked, plus what starting the
// second xdotool takes. TapKey leaves the timing to the server.
bool Session::HoldKey(const std::string& key, runs::milliseconds time)
{
    if (!KeyDown(key)) return false;
    std::this_thread::sleep_for(time);
    return KeyUp(key);
}

// Both events go in one request stream, the release delayed by the server itself, so that however
// late this process runs the key is down for the time asked.
bool Session::TapKey(const std::string& key, runs::milliseconds time)
{
    ::Display* connection = XOpenDisplay(display.c_str());
    if (connection == nullptr) return false;
    KeySym symbol = XStringToKeysym(key.c_str());
    // Code 0 stands for no key: an unknown name or a symbol missing from the keyboard map ends
    // there, and no event is sent.
    KeyCode code = symbol == NoSymbol ? 0 : XKeysymToKeycode(connection, symbol);
    // The last argument is a delay in milliseconds before the server handles the event: a hold of
    // 100 presses at once and releases 100 ms later.
    bool sent = code != 0 && XTestFakeKeyEvent(connection, code, True, CurrentTime) != 0 &&
                XTestFakeKeyEvent(connection, code, False, time.count()) != 0;
    // Answered once the server has carried out the release too.
    XSync(connection, False);
    // Reached whether or not the events were sent, so each tap closes the connection it opened.
    XCloseDisplay(connection);
    return sent;
}

// The place is in screen coordinates, not the window's. Move and click share one xdotool run, in
// that order.
bool Session::Click(int x, int y)
{
    return Xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1")
               .status == 0;
}

bool Session::Minimise(const std::string& window)
{
    return Xdotool("windowminimize --sync " + window).status == 0;
}

// Activating brings a minimised window back through the window manager; without one the window is
// mapped directly.
bool Session::Restore(const std::string& window)
{
    if (HasWindowManager()) return Xdotool("windowactivate --sync " + window).status == 0;
    return Xdotool("windowmap --sync " + window).status == 0;
}

// Window managers that follow the EWMH standard set this property on the root window. The output
// is searched too, since xprop reports an absent property in words. Asked afresh on each call, so
// a manager started later is noticed.
bool Session::HasWindowManager()
{
    auto check = runs::RunCommand("xprop -display " + Quoted(display) +
                                  " -root _NET_SUPPORTING_WM_CHECK 2>/dev/null");
    return check.status == 0 && check.output.find("window id") != std::string::npos;
}

}  // namespace xsession
