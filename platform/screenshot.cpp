// Print Screen: the shown picture and palette as an indexed PNG in the user's pictures folder.
#include "platform/screenshot.h"

#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/picture.h"

namespace screenshot {
namespace {
// Turns an indexed picture and its palette into a PNG file with a fresh name. Save picks a folder
// and takes the current time, then SaveIn claims a file, has WritePng fill it, and reports the
// outcome on standard error. A file that could not be completed is removed, so a returned path
// names a finished picture. Errors travel through errno, so it has to be read before any later
// call can change it.
constexpr int MAX_ATTEMPTS = 100;
constexpr int PNG_BIT_DEPTH = 8;
constexpr mode_t FILE_MODE = 0644;
constexpr const char* PICTURES_SUBFOLDER = "/Pictures";
constexpr const char* WORKING_FOLDER = ".";

// Stat follows symbolic links, so a link to a folder counts as one; a path that cannot be examined
// does not.
bool IsFolder(const std::string& path)
{
    struct stat status;
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// libpng reports through longjmp; nothing with a destructor lives in this frame.
bool WritePng(FILE* file, const platform::Picture& picture, const PALETTEENTRY* palette)
{
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    // The null test comes first because png_jmpbuf needs a valid png. A later libpng error jumps
    // back here with a nonzero value, so both kinds of failure share this cleanup.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_color colours[platform::PALETTE_ENTRIES];
    for (int entry = 0; entry < platform::PALETTE_ENTRIES; ++entry) {
        colours[entry] = {palette[entry].peRed, palette[entry].peGreen, palette[entry].peBlue};
    }
    png_init_io(png, file);
    // The fastest setting keeps the save well inside the frame's spare time.
    png_set_compression_level(png, 1);
    // Pixels are palette indexes, not brightness levels, so predicting one from its neighbours
    // seldom helps compression.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, picture.width, picture.height, PNG_BIT_DEPTH, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_PLTE(png, info, colours, platform::PALETTE_ENTRIES);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        // Rows start pitch bytes apart, which may exceed the width: with a pitch of 672, row 2
        // starts at byte 1344. The cast widens y before the multiplication.
        png_write_row(png, picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.pitch);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A new file only: O_EXCL turns a name that appeared meanwhile into the next attempt.
int CreateNewFile(const std::string& folder, std::time_t when, std::string& path)
{
    std::tm localTime{};
    localtime_r(&when, &localTime);
    for (int attempt = 1; attempt <= MAX_ATTEMPTS; ++attempt) {
        // The path is the caller's, so after a failure it still holds the last name tried, for the
        // report.
        path = folder + "/" + FileName(localTime, attempt);
        int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FILE_MODE);
        // Only a taken name is worth another attempt. Any other error, such as a folder without
        // write permission, returns at once with open's errno intact.
        if (descriptor >= 0 || errno != EEXIST) {
            return descriptor;
        }
    }
    errno = EEXIST;
    return -1;
}

void ReportFailure(const std::string& path, int error)
{
    std::fprintf(stderr, "TORVAK: screenshot not saved to %s: %s\n", path.c_str(),
                 std::strerror(error));
}
}  // namespace

std::string ChooseFolder(const char* picturesFolder, const char* home)
{
    // Null is tested first because a std::string cannot be built from it. A value that names no
    // folder falls through to the next choice.
    if (picturesFolder != nullptr && IsFolder(picturesFolder)) {
        return picturesFolder;
    }
    if (home != nullptr && IsFolder(std::string(home) + PICTURES_SUBFOLDER)) {
        return std::string(home) + PICTURES_SUBFOLDER;
    }
    return WORKING_FOLDER;
}

std::string FileName(const std::tm& localTime, int attempt)
{
    char stamp[sizeof "YYYYMMDD-HHMMSS"];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &localTime);
    // The ten N's leave room for the largest 32-bit int, 2147483647, and sizeof counts the
    // terminator.
    char name[sizeof "torvak-YYYYMMDD-HHMMSS-NNNNNNNNNN.png"];
    if (attempt > 1) {
        std::snprintf(name, sizeof name, "torvak-%s-%d.png", stamp, attempt);
    } else {
        std::snprintf(name, sizeof name, "torvak-%s.png", stamp);
    }
    return name;
}

std::string SaveIn(const std::string& folder, std::time_t when, const platform::Picture& picture,
                   const PALETTEENTRY* palette)
{
    std::string path;
    const int descriptor = CreateNewFile(folder, when, path);
    if (descriptor < 0) {
        ReportFailure(path, errno);
        return {};
    }
    FILE* file = fdopen(descriptor, "wb");
    if (file == nullptr) {
        // Reported before close and unlink, which may overwrite errno. The descriptor is closed by
        // hand because no stream took it over.
        ReportFailure(path, errno);
        close(descriptor);
        unlink(path.c_str());
        return {};
    }
    // Cleared so that a libpng failure without a system error is not blamed on an older one; it is
    // then reported as EIO.
    errno = 0;
    bool written = WritePng(file, picture, palette) && std::fflush(file) == 0;
    int error = errno;
    // The stream is closed on success and failure alike, but a close error counts only if nothing
    // failed earlier, so the first cause is the one reported.
    if (std::fclose(file) != 0 && written) {
        written = false;
        error = errno;
    }
    if (!written) {
        ReportFailure(path, error != 0 ? error : EIO);
        unlink(path.c_str());
        return {};
    }
    std::fprintf(stderr, "TORVAK: screenshot saved to %s\n", path.c_str());
    return path;
}

void Save(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    SaveIn(ChooseFolder(std::getenv("XDG_PICTURES_DIR"), std::getenv("HOME")), std::time(nullptr),
           picture, palette);
}
}  // namespace screenshot
