// The page in a real headless browser, as the browser tests drive it: the driver process
// (browser_driver.py) serving a folder, keys sent through the browser's protocol, screenshots of
// the page, its console lines and its alerts.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"

namespace browser {

// The browser the driver runs, as TORVAK_BROWSER names it: "chromium" (also when unset) or
// "firefox", whose driver answers an error to what WebDriver BiDi cannot do there (touch screens,
// screencasts, processor figures, scripts off, Print Screen). Sessions and tests' messages ask.
std::string EngineName();

// A top-down 24-bit picture from a PNG file; nullopt when the file is no PNG.
std::optional<screen::Image> ReadPng(const std::string& path);

// The file of a page's folder that scripts/build-web named `stem`.HASH`extension` by its
// content; empty when there is none.
std::string NamedByContent(const std::string& folder, const std::string& stem,
                           const std::string& extension);
// Removes the .gz and .br that the server would send in place of the file at `path`, so that
// what a test did to that file is what the browser gets.
void DropCompressedCopies(const std::string& path);

class Session {
public:
    // Starts the driver and EngineName()'s browser on `folder` with a viewport width x height, and
    // opens `page` (a file of the folder). Started() says whether the browser answered.
    Session(const std::string& folder, const std::string& page, int width, int height);
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;
    ~Session();

    bool Started() const { return started; }
    // Loads the page afresh: the program starts again.
    bool Open();
    // For the loads after it: `script` runs before the page's own, or no script runs at all.
    bool RunBeforeLoad(const std::string& script);
    bool TurnScriptsOff();
    // Every answer of the server from now on carries this header.
    bool AddHeader(const std::string& name, const std::string& value);
    // The network from now on: `latency` milliseconds each way and `kilobits` a second; or none
    // at all (the server answers nothing either).
    bool Throttle(int latency, int kilobits);
    bool NetworkOff();
    // Why the browser would not offer to install the page (none: it would), or nullopt.
    std::optional<std::vector<std::string>> InstallabilityErrors();
    // For the loads after it: the page counts the animation frames the browser gives it.
    bool CountAnimationFrames();
    // The least frame-rate line a game that keeps pace with the browser shows now: 59, or one
    // under the fewest animation frames the browser gave in time in any second that ended in
    // the last two, where a loaded machine gave fewer. Needs CountAnimationFrames before the
    // load.
    std::optional<int> LeastFrameRate();
    // The page as the screen shows it, and when: the shown frame lies between start and end.
    playscreen::Look TakeLook();
    // Only the rectangle at (x, y), width x height CSS pixels, of the page.
    playscreen::Look TakeLook(double x, double y, double width, double height);
    // A key pressed or released by its KeyboardEvent.code name: the moment it was sent, or
    // nothing when it could not be.
    std::optional<runs::Clock::time_point> Key(const std::string& code, bool down);
    // Down, and up again after `held` as the driver keeps the time.
    bool Tap(const std::string& code, runs::milliseconds held);
    // The same with the KeyboardEvent.key a layout prints on that key, and the protocol's
    // modifier bits held (Alt 1, Ctrl 2, Meta 4, Shift 8).
    bool Tap(const std::string& code, runs::milliseconds held, const std::string& key,
             int modifiers);
    bool Resize(int width, int height);
    // A screen of width x height CSS pixels at `ratio` device pixels each; `kind` is "" (a
    // desktop), "mobile" (a phone's viewport) or "touch" (a phone's, with a touch screen).
    bool Resize(int width, int height, double ratio, const std::string& kind);
    // Finger `finger` put down at, or moved to, (x, y) in CSS pixels; lifted.
    bool Touch(int finger, double x, double y);
    bool Untouch(int finger);
    // Down at (x, y) and up again after `held` as the driver keeps the time.
    bool TouchTap(int finger, double x, double y, runs::milliseconds held);
    // The calendar second the last key was sent, as the screencast's frames are timed.
    double LastKeyCalendarSeconds() const { return lastKeyCalendarSeconds; }
    // Every frame shown from now on, until Uncast, saved as <folder>/<calendar seconds>.png.
    bool Cast(const std::string& folder);
    bool Uncast();
    // Processor seconds so far of each of the browser's processes, by kind ("renderer", ...).
    std::vector<std::pair<std::string, double>> ProcessorSeconds();
    // Another tab comes in front of the page, or the page comes back in front.
    bool Hide();
    bool Show();
    // Downloads go to `folder` from now on.
    bool AllowDownloads(const std::string& folder);
    std::vector<std::string> ConsoleLines();
    std::vector<std::string> Alerts();
    // The value of a JavaScript expression in the page, in JSON; empty when it failed.
    std::string Evaluate(const std::string& expression);
    // The driver's last error, for messages.
    const std::string& LastError() const { return lastError; }

private:
    // Sends one command line; the answer's lines after "ok", or nullopt on an error.
    std::optional<std::vector<std::string>> Ask(const std::string& command, int fixedLines);
    std::optional<std::vector<std::string>> AskList(const std::string& command);
    std::optional<std::string> ReadLine();

    pid_t driver = -1;
    int toDriver = -1;
    int fromDriver = -1;
    std::string pending;
    std::string shotPath;
    std::string lastError;
    double lastKeyCalendarSeconds = 0;
    bool started = false;
};

}  // namespace browser
