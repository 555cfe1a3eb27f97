// The browser tests' side of the driver: its process and pipes, and the answers read back.
#include "tests/web/browser_session.h"

#include <png.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>

namespace browser {
namespace {

// Every answer comes within this, a fresh page's load among them, on a loaded machine too.
constexpr runs::milliseconds ANSWER_DEADLINE{60000};
// Once the destructor has sent quit, the driver has this long to end by itself before it is
// killed.
constexpr runs::milliseconds QUIT_GRACE{10000};
// The page's count of animation frames keeps a few seconds of them at the fastest refresh; a
// frame-rate line on the screen counts a second that ended at most this long ago.
constexpr int FRAME_TIMES_KEPT = 1000;
// A second that ended 2100 ms ago began 1000 ms before that, so a reading looks at the last 3100
// ms of frames; the 1000 times kept cover that up to about 320 frames a second.
constexpr runs::milliseconds FRAME_LOOK_BACK{2100};
constexpr runs::milliseconds FRAME_RATE_SECOND{1000};
// An animation frame this many refreshes after the last came late.
constexpr double LATE_GAP = 1.5;
// What scripts/build-web puts between a name's stem and its extension: a dot and twelve
// hexadecimal digits.
constexpr std::size_t CONTENT_HASH_PART = 13;

// Without TORVAK_SOURCE_DIR the path is relative, so the tests must then run from the source root.
std::string DriverPath()
{
    const char* source = std::getenv("TORVAK_SOURCE_DIR");
    return std::string(source != nullptr ? source : ".") + "/tests/web/browser_driver.py";
}

// Undoes the escaping that keeps an answer on one line: backslash and n become a line break, and a
// backslash before any other character gives that character. A lone backslash at the end stays as
// it is.
std::string Unescaped(const std::string& line)
{
    std::string text;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            text += line[i + 1] == 'n' ? '\n' : line[i + 1];
            // Steps over the second character too, so that in an escaped backslash followed by n
            // the n stays a letter.
            ++i;
        } else {
            text += line[i];
        }
    }
    return text;
}

// Reads only the number at the start of the text, so Key can pass its whole two-number line.
runs::Clock::time_point FromMonotonicSeconds(const std::string& text)
{
    // The driver's monotonic clock is the steady clock's.
    auto since = std::chrono::duration<double>(std::strtod(text.c_str(), nullptr));
    return runs::Clock::time_point(std::chrono::duration_cast<runs::Clock::duration>(since));
}

}  // namespace

std::string EngineName()
{
    const char* engine = std::getenv("TORVAK_BROWSER");
    return engine != nullptr && *engine != '\0' ? engine : "chromium";
}

std::optional<screen::Image> ReadPng(const std::string& path)
{
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return std::nullopt;
    image.format = PNG_FORMAT_RGB;
    screen::Image picture;
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    // The size macro depends on the format, so the format must be set before this.
    picture.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, picture.rgb.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return std::nullopt;
    }
    return picture;
}

// A pipe that cannot be made leaves started false and both descriptors at -1: Ask then refuses
// every command and the destructor has nothing to close or wait for.
Session::Session(const std::string& folder, const std::string& page, int width, int height)
{
    int commands[2];
    int answers[2];
    if (pipe(commands) != 0) return;
    if (pipe(answers) != 0) {
        close(commands[0]);
        close(commands[1]);
        return;
    }
    shotPath = runs::MakeTemporaryDirectory("torvak_browser_") + "/shot.png";
    std::string script = DriverPath();
    std::string widthText = std::to_string(width);
    std::string heightText = std::to_string(height);
    std::string engine = EngineName();
    driver = fork();
    if (driver == 0) {
        dup2(commands[0], STDIN_FILENO);
        dup2(answers[1], STDOUT_FILENO);
        // The child gives up the session's ends. If it kept the write end of the command pipe, its
        // own input would never come to an end when the session closes its side.
        close(commands[1]);
        close(answers[0]);
        execl(script.c_str(), script.c_str(), folder.c_str(), page.c_str(), widthText.c_str(),
              heightText.c_str(), engine.c_str(), static_cast<char*>(nullptr));
        // Reached only when execl fails. _exit skips the exit handlers and buffered output copied
        // from the test process; the answer pipe closes with the child, so the constructor sees
        // end of file instead of waiting out the deadline.
        _exit(127);
    }
    close(commands[0]);
    // While this process held the write end, a dead driver would not show as end of file in
    // ReadLine.
    close(answers[1]);
    toDriver = commands[1];
    fromDriver = answers[0];
    // The driver speaks first, before any command. Here "ok" need only begin the line, while Ask
    // wants the line to be exactly that. If fork failed, the pipe has no writer and this returns
    // nothing at once.
    auto ready = ReadLine();
    started = driver > 0 && ready && ready->rfind("ok", 0) == 0;
    if (!started) lastError = ready ? *ready : "the driver did not answer";
}

Session::~Session()
{
    if (toDriver >= 0) {
        const char quit[] = "quit\n";
        (void)!write(toDriver, quit, sizeof quit - 1);
        close(toDriver);
    }
    if (driver > 0) {
        auto end = runs::Clock::now() + QUIT_GRACE;
        // waitpid gives 0 only while the driver still runs; its process id or an error both end
        // the loop.
        while (waitpid(driver, nullptr, WNOHANG) == 0) {
            if (runs::Clock::now() > end) {
                kill(driver, SIGKILL);
                // SIGKILL cannot be ignored, so this wait may block; it collects the child, which
                // would otherwise stay a zombie.
                waitpid(driver, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(runs::milliseconds(20));
        }
    }
    // Closed last, so that whatever the driver still prints while quitting has a reader.
    if (fromDriver >= 0) close(fromDriver);
}

// One read may bring several lines or part of one: what follows the line break stays in pending
// for the next call. After "ok\n2\nab" this returns "ok", then "2", and keeps "ab" until its line
// break comes. The deadline covers the whole line, not each read.
std::optional<std::string> Session::ReadLine()
{
    auto end = runs::Clock::now() + ANSWER_DEADLINE;
    for (;;) {
        auto newline = pending.find('\n');
        if (newline != std::string::npos) {
            std::string line = pending.substr(0, newline);
            pending.erase(0, newline + 1);
            return line;
        }
        auto left = std::chrono::duration_cast<runs::milliseconds>(end - runs::Clock::now());
        pollfd waiting{fromDriver, POLLIN, 0};
        if (left.count() <= 0 || poll(&waiting, 1, static_cast<int>(left.count())) <= 0) {
            return std::nullopt;
        }
        char chunk[4096];
        ssize_t got = read(fromDriver, chunk, sizeof chunk);
        if (got <= 0) return std::nullopt;
        pending.append(chunk, static_cast<std::size_t>(got));
    }
}

// The command must hold no line break, since that is what ends it. The fixedLines lines after "ok"
// come back as sent, still escaped; a status other than "ok" is kept, unescaped, as the last
// error. The number must match what the driver sends for the command, or the next answer is read
// from the wrong line.
std::optional<std::vector<std::string>> Session::Ask(const std::string& command, int fixedLines)
{
    std::string line = command + "\n";
    if (!started ||
        write(toDriver, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        lastError = "the driver is gone";
        return std::nullopt;
    }
    auto status = ReadLine();
    if (!status || *status != "ok") {
        lastError = status ? Unescaped(*status) : "no answer to " + command;
        return std::nullopt;
    }
    std::vector<std::string> lines;
    for (int i = 0; i < fixedLines; ++i) {
        auto next = ReadLine();
        if (!next) return std::nullopt;
        lines.push_back(*next);
    }
    return lines;
}

// The line after "ok" is the number of items, then comes one item a line: "ok", "2", "a", "b"
// gives a and b. A count of 0 gives an empty list, which differs from nullopt;
// InstallabilityErrors passes that difference on.
std::optional<std::vector<std::string>> Session::AskList(const std::string& command)
{
    auto count = Ask(command, 1);
    if (!count) return std::nullopt;
    std::vector<std::string> items;
    for (int i = std::atoi(count->front().c_str()); i > 0; --i) {
        auto next = ReadLine();
        if (!next) return std::nullopt;
        items.push_back(Unescaped(*next));
    }
    return items;
}

// For stem "game" and extension ".js" a match has 4 + 13 + 3 = 20 characters, so plain "game.js"
// is passed over. The digits themselves are not checked, and of several matches the first one the
// directory lists is returned.
std::string NamedByContent(const std::string& folder, const std::string& stem,
                           const std::string& extension)
{
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with(stem + ".") && name.ends_with(extension) &&
            name.size() == stem.size() + CONTENT_HASH_PART + extension.size())
            return entry.path().string();
    }
    return {};
}

void DropCompressedCopies(const std::string& path)
{
    // remove only returns false for a file that is not there, so either copy may be missing.
    for (const char* suffix : {".gz", ".br"}) std::filesystem::remove(path + suffix);
}

bool Session::Open()
{
    return Ask("open", 0).has_value();
}

bool Session::RunBeforeLoad(const std::string& script)
{
    return Ask("prelude " + script, 0).has_value();
}

bool Session::TurnScriptsOff()
{
    return Ask("noscript", 0).has_value();
}

playscreen::Look Session::TakeLook()
{
    // A width that is not above zero leaves the clip out of the command, which asks for the whole
    // page.
    return TakeLook(-1, -1, -1, -1);
}

playscreen::Look Session::TakeLook(double x, double y, double width, double height)
{
    playscreen::Look look;
    std::string command = "shot " + shotPath;
    if (width > 0) {
        std::ostringstream clip;
        clip << ' ' << x << ' ' << y << ' ' << width << ' ' << height;
        command += clip.str();
    }
    // Each look writes the same file, so the picture is read back before the next shot can replace
    // it. On an error the look returned is empty.
    auto times = Ask(command, 1);
    if (!times) return look;
    const std::string& line = times->front();
    look.start = FromMonotonicSeconds(line.substr(0, line.find(' ')));
    look.end = FromMonotonicSeconds(line.substr(line.find(' ') + 1));
    if (auto picture = ReadPng(shotPath)) look.picture = std::move(*picture);
    return look;
}

std::optional<runs::Clock::time_point> Session::Key(const std::string& code, bool down)
{
    auto sent = Ask(std::string("key ") + (down ? "down " : "up ") + code, 1);
    if (!sent) return std::nullopt;
    const std::string& times = sent->front();
    // The answer holds two numbers: the monotonic time first, for the return value, then the
    // calendar time, kept for comparing with the screencast's frames.
    lastKeyCalendarSeconds = std::strtod(times.c_str() + times.find(' '), nullptr);
    return FromMonotonicSeconds(times);
}

bool Session::Tap(const std::string& code, runs::milliseconds held)
{
    return Ask("tap " + code + " " + std::to_string(held.count()), 0).has_value();
}

bool Session::Tap(const std::string& code, runs::milliseconds held, const std::string& key,
                  int modifiers)
{
    return Ask("tap " + code + " " + std::to_string(held.count()) + " " + key + " " +
                   std::to_string(modifiers),
               0)
        .has_value();
}

bool Session::Resize(int width, int height)
{
    return Ask("resize " + std::to_string(width) + " " + std::to_string(height), 0).has_value();
}

bool Session::Resize(int width, int height, double ratio, const std::string& kind)
{
    std::ostringstream command;
    command << "resize " << width << ' ' << height << ' ' << ratio << ' ' << kind;
    return Ask(command.str(), 0).has_value();
}

bool Session::AddHeader(const std::string& name, const std::string& value)
{
    return Ask("header " + name + " " + value, 0).has_value();
}

// Latency comes first, then kilobits; both are plain ints, so swapped arguments would still
// compile.
bool Session::Throttle(int latency, int kilobits)
{
    return Ask("network " + std::to_string(latency) + " " + std::to_string(kilobits), 0)
        .has_value();
}

bool Session::NetworkOff()
{
    return Ask("network offline", 0).has_value();
}

std::optional<std::vector<std::string>> Session::InstallabilityErrors()
{
    return AskList("installable");
}

// When each frame's callbacks ran, not the frame's own time: the game's pacing reads the clock as
// it runs, so a frame whose callbacks a loaded machine ran late is a late one to it.
bool Session::CountAnimationFrames()
{
    // Each load starts an empty list. The function also runs once straight away, so the first
    // entry is the time the script ran, and later ones come from animation frames.
    return RunBeforeLoad(
        "window.torvakFrameTimes = []; (function count() {"
        " torvakFrameTimes.push(performance.now()); "
        "if (torvakFrameTimes.length > " +
        std::to_string(FRAME_TIMES_KEPT) +
        ") torvakFrameTimes.shift(); requestAnimationFrame(count); })();");
}

// In each second: the animation frames, less one for each that came late (more than half a
// refresh after its time), as the pacing rule starts a new run after a late picture and so may
// let the next frame go by too.
std::optional<int> Session::LeastFrameRate()
{
    // The median gap stands for one refresh: at 60 Hz it is about 16.7 ms, so a gap above 25 ms is
    // late and adds nothing. Every frame of the look-back ends one window of a second, and the
    // smallest count wins. Windows reaching back before the first entry count low, so let the page
    // run for over three seconds first. The sort needs its comparison, as JavaScript otherwise
    // orders numbers as text.
    const std::string fewest = Evaluate(
        "(function (times) { var gaps = [];"
        " for (var i = 1; i < times.length; ++i) gaps.push(times[i] - times[i - 1]);"
        " gaps.sort(function (a, b) { return a - b; });"
        " var late = " +
        std::to_string(LATE_GAP) +
        " * gaps[gaps.length >> 1], fewest = Infinity, now = performance.now();"
        " for (var end = times.length - 1; end > 0 && times[end] > now - " +
        std::to_string(FRAME_LOOK_BACK.count()) +
        "; --end) { var count = 0;"
        " for (var i = end; i > 0 && times[i] > times[end] - " +
        std::to_string(FRAME_RATE_SECOND.count()) +
        "; --i) count += times[i] - times[i - 1] > late ? 0 : 1;"
        " fewest = Math.min(fewest, count); } return fewest; })(window.torvakFrameTimes || [])");
    // With no frame to count, the script's result stays Infinity, which JSON writes as null.
    if (fewest.empty() || fewest == "null") return std::nullopt;
    // A fewest count of 50 gives 49; a faster display's higher count is capped at MIN_FRAME_RATE.
    return std::min(playscreen::MIN_FRAME_RATE, std::atoi(fewest.c_str()) - 1);
}

bool Session::Touch(int finger, double x, double y)
{
    std::ostringstream command;
    command << "touch " << finger << ' ' << x << ' ' << y;
    return Ask(command.str(), 0).has_value();
}

bool Session::TouchTap(int finger, double x, double y, runs::milliseconds held)
{
    std::ostringstream command;
    command << "touchtap " << finger << ' ' << x << ' ' << y << ' ' << held.count();
    return Ask(command.str(), 0).has_value();
}

bool Session::Untouch(int finger)
{
    return Ask("untouch " + std::to_string(finger), 0).has_value();
}

bool Session::Cast(const std::string& folder)
{
    return Ask("cast " + folder, 0).has_value();
}

bool Session::Uncast()
{
    return Ask("uncast", 0).has_value();
}

// Takes the word before the first space as the kind and the number after the last space as the
// seconds. Processes of one kind stay separate entries, so a caller can add them up or pick the
// busiest. A failed command gives an empty list.
std::vector<std::pair<std::string, double>> Session::ProcessorSeconds()
{
    std::vector<std::pair<std::string, double>> processes;
    for (const std::string& line : AskList("cpu").value_or(std::vector<std::string>{})) {
        auto kind = line.substr(0, line.find(' '));
        processes.emplace_back(kind, std::strtod(line.c_str() + line.rfind(' '), nullptr));
    }
    return processes;
}

bool Session::Hide()
{
    return Ask("hide", 0).has_value();
}

bool Session::Show()
{
    return Ask("show", 0).has_value();
}

bool Session::AllowDownloads(const std::string& folder)
{
    return Ask("downloads " + folder, 0).has_value();
}

// A failed command also reads as no lines, so an empty list alone does not prove a quiet console.
std::vector<std::string> Session::ConsoleLines()
{
    return AskList("console").value_or(std::vector<std::string>{});
}

std::vector<std::string> Session::Alerts()
{
    return AskList("alerts").value_or(std::vector<std::string>{});
}

// The expression must fit on one line. The answer is not unescaped as list items are: in JSON the
// backslashes belong to the value.
std::string Session::Evaluate(const std::string& expression)
{
    auto value = Ask("eval " + expression, 1);
    return value ? value->front() : std::string();
}

}  // namespace browser
