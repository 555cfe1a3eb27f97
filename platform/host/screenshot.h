// Print Screen for every host: the file's name, the choice of a free one, what a host's file
// writer promises, so that a failed save is one line and the game plays on, and that line.
#pragma once

#include <cstddef>
#include <ctime>
#include <string>

#include "platform/host/picture.h"
#include "platform/win32.h"

namespace screenshot {
// How many names one save tries: the plain one, then -2 to -100.
constexpr int MAX_ATTEMPTS = 100;
// Between a folder and the file's name, as the platform writes paths.
#ifdef _WIN32
constexpr char PATH_SEPARATOR = '\\';
#else
constexpr char PATH_SEPARATOR = '/';
#endif

// SaveIn, for each name it tries: torvak-YYYYMMDD-HHMMSS.png of `localTime`; the second and
// later attempts add -2, -3, ...
std::string FileName(const std::tm& localTime, int attempt);

// What a host's writer did with one path.
enum class Outcome {
    Saved,      // the whole PNG is in a new file at the path
    NameTaken,  // something already has the path; the writer left it untouched
    Failed,     // nothing was saved and the writer left no file behind
};
struct WriteResult {
    Outcome outcome;
    std::string reason;  // for Failed: why, as a short phrase ("File too large")
};

// A host's file writer (libpng on Linux). It creates the file only where nothing has the path,
// writes the picture (rows `pitch` bytes apart) and its 256-entry palette as an 8-bit indexed
// PNG, and on any failure removes what it created. It prints nothing, and nothing it meets (a
// full disk, a file-size limit) may end or stall the game.
using Writer = WriteResult (*)(const std::string& path, const platform::Picture& picture,
                               const PALETTEENTRY* palette);

// What one Print Screen came to.
struct Report {
    std::string saved;   // the file saved; empty when nothing was
    std::string tried;   // for a failure: the path that failed; empty when no name was tried
    std::string reason;  // for a failure: why
};

// SaveIn's line on standard error (without the program's name), and the hosts' line on the
// screen: what `report` says, in at most `columns` characters, which shortens the path from its
// start (the file's name stays whole) and then the line's end, each cut marked "...".
std::string Describe(const Report& report, std::size_t columns = std::string::npos);

// SaveAt, and the tests: `write`s the picture under the first free name in `folder` for
// `localTime` (the bare name when `folder` is empty, as for a download), folder and name joined
// by PATH_SEPARATOR. Prints the line Describe gives to standard error, and returns the report.
Report SaveIn(const std::string& folder, const std::tm& localTime, const platform::Picture& picture,
              const PALETTEENTRY* palette, Writer write);

// Every host, on the first flip after Print Screen, with the calendar time `now`
// (std::time(nullptr)): SaveIn for `now` as a local time. A time the C library cannot make local
// saves nothing, and one line says so.
Report SaveAt(const std::string& folder, std::time_t now, const platform::Picture& picture,
              const PALETTEENTRY* palette, Writer write);
}  // namespace screenshot
