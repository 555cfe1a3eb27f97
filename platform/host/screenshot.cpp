// Print Screen for every host: the name rule and the one line that reports a save.
#include "platform/host/screenshot.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace screenshot {
namespace {
constexpr const char* CUT = "...";
constexpr std::size_t CUT_LENGTH = std::char_traits<char>::length(CUT);

void Print(const Report& report)
{
    std::fprintf(stderr, "TORVAK: %s\n", Describe(report).c_str());
}

// The C library's reentrant localtime: Windows' takes its arguments the other way round and
// answers an error number.
bool MakeLocal(std::time_t time, std::tm& local)
{
#ifdef _WIN32
    return localtime_s(&local, &time) == 0;
#else
    return localtime_r(&time, &local) != nullptr;
#endif
}

// head + path + tail in `columns`: the path loses its start before the file's name loses
// anything, and only then the line its end.
std::string Fitted(const std::string& head, const std::string& path, const std::string& tail,
                   std::size_t columns)
{
    std::string text = head + path + tail;
    if (text.size() > columns && !path.empty()) {
        const std::size_t separator = path.find_last_of(PATH_SEPARATOR);
        // The name's length counts its separator, so a shortened path still shows "/" or "\"
        // before the file.
        const std::size_t name =
            separator == std::string::npos ? path.size() : path.size() - separator;
        // The excess plus room for the mark. A 20-character head and the 38-character path
        // /data/shots/torvak-20240102-030405.png in 55 columns give over = 3 + 3 = 6 and kept =
        // max(27, 32) = 32: "..." and shots/torvak-20240102-030405.png, 55 in all.
        const std::size_t over = text.size() - columns + CUT_LENGTH;
        // Sizes are unsigned: when over reaches the path's length the subtraction would wrap, so 0
        // stands in and the name's length decides.
        const std::size_t kept = std::max(name, over < path.size() ? path.size() - over : 0);
        text = head + CUT + path.substr(path.size() - kept) + tail;
    }
    // Reached when the head, name and tail alone are too long, or when there is no path to
    // shorten. With the default columns, npos, neither cut happens.
    if (text.size() > columns) {
        text = text.substr(0, columns > CUT_LENGTH ? columns - CUT_LENGTH : 0) + CUT;
    }
    return text;
}
}  // namespace

std::string Describe(const Report& report, std::size_t columns)
{
    if (!report.saved.empty()) {
        return Fitted("screenshot saved to ", report.saved, "", columns);
    }
    if (!report.tried.empty()) {
        return Fitted("screenshot not saved to ", report.tried, ": " + report.reason, columns);
    }
    // The empty path makes Fitted skip its path step, so a long reason loses only its end.
    return Fitted("screenshot not saved: ", "", report.reason, columns);
}

std::string FileName(const std::tm& localTime, int attempt)
{
    // sizeof a literal counts its terminating null, so the pattern's 15 characters get 16 bytes.
    char stamp[sizeof "YYYYMMDD-HHMMSS"];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &localTime);
    // Ten N's hold the largest 32-bit int, 2147483647; the number is written only above 1, so it
    // needs no sign.
    char name[sizeof "torvak-YYYYMMDD-HHMMSS-NNNNNNNNNN.png"];
    if (attempt > 1) {
        std::snprintf(name, sizeof name, "torvak-%s-%d.png", stamp, attempt);
    } else {
        std::snprintf(name, sizeof name, "torvak-%s.png", stamp);
    }
    return name;
}

Report SaveIn(const std::string& folder, const std::tm& localTime, const platform::Picture& picture,
              const PALETTEENTRY* palette, Writer write)
{
    Report report;
    for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt) {
        const std::string name = FileName(localTime, attempt);
        const std::string path = folder.empty() ? name : folder + PATH_SEPARATOR + name;
        // The writer itself reports a taken name, so no separate check runs before it. localTime
        // stays the same through the loop, so the names differ only in their number.
        const WriteResult result = write(path, picture, palette);
        if (result.outcome == Outcome::Saved) {
            report = {path, {}, {}};
            Print(report);
            return report;
        }
        // A taken name falls through to the next attempt; tried then holds the latest path, which
        // a final failure reports.
        report.tried = path;
        if (result.outcome == Outcome::Failed) {
            report.reason = result.reason;
            Print(report);
            return report;
        }
    }
    // Only a hundred NameTaken results lead here, with tried left at the -100 name.
    report.reason = "every name for this second is taken";
    Print(report);
    return report;
}

Report SaveAt(const std::string& folder, std::time_t now, const platform::Picture& picture,
              const PALETTEENTRY* palette, Writer write)
{
    std::tm localTime{};
    if (!MakeLocal(now, localTime)) {
        // With tried empty, Describe gives the form without a path.
        const Report report = {{}, {}, "the time has no local calendar date"};
        Print(report);
        return report;
    }
    return SaveIn(folder, localTime, picture, palette, write);
}
}  // namespace screenshot
