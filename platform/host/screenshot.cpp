// Print Screen for every host: the name rule and the one line that reports a save.
#include "platform/host/screenshot.h"

#include <cstdio>

namespace screenshot {
namespace {
void ReportFailure(const std::string& path, const std::string& reason)
{
    std::fprintf(stderr, "TORVAK: screenshot not saved to %s: %s\n", path.c_str(), reason.c_str());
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
}  // namespace

std::string FileName(const std::tm& localTime, int attempt)
{
    char stamp[sizeof "YYYYMMDD-HHMMSS"];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &localTime);
    char name[sizeof "torvak-YYYYMMDD-HHMMSS-NNNNNNNNNN.png"];
    if (attempt > 1) {
        std::snprintf(name, sizeof name, "torvak-%s-%d.png", stamp, attempt);
    } else {
        std::snprintf(name, sizeof name, "torvak-%s.png", stamp);
    }
    return name;
}

std::string SaveIn(const std::string& folder, const std::tm& localTime,
                   const platform::Picture& picture, const PALETTEENTRY* palette, Writer write)
{
    std::string path;
    for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt) {
        path = folder.empty() ? FileName(localTime, attempt)
                              : folder + "/" + FileName(localTime, attempt);
        const WriteResult result = write(path, picture, palette);
        if (result.outcome == Outcome::Saved) {
            std::fprintf(stderr, "TORVAK: screenshot saved to %s\n", path.c_str());
            return path;
        }
        if (result.outcome == Outcome::Failed) {
            ReportFailure(path, result.reason);
            return {};
        }
    }
    ReportFailure(path, "every name for this second is taken");
    return {};
}

std::string SaveAt(const std::string& folder, std::time_t now, const platform::Picture& picture,
                   const PALETTEENTRY* palette, Writer write)
{
    std::tm localTime{};
    if (!MakeLocal(now, localTime)) {
        std::fprintf(stderr, "TORVAK: screenshot not saved: the time has no local calendar date\n");
        return {};
    }
    return SaveIn(folder, localTime, picture, palette, write);
}
}  // namespace screenshot
