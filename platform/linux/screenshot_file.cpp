// Print Screen on Linux: the libpng writer and the XDG pictures folder.
#include "platform/linux/screenshot_file.h"

#include <fcntl.h>
#include <png.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <vector>

namespace screenshot_file {
namespace {
// Saves a paletted picture as a PNG and finds the folder to put it in. Save gets the folder from
// PicturesFolder and passes it to screenshot::SaveAt with WritePng as the writer. WritePng creates
// the file, runs Encode, drains what is left in the PngSink and removes the file if a step failed.
// The sink is the state shared with libpng's callbacks: it holds the descriptor, the buffered
// bytes and the cause of a failure, which ReasonFor turns into text. The folder comes from the
// environment, the XDG user-dirs file or the home folder, with the working folder as the last
// resort.
constexpr int PNG_BIT_DEPTH = 8;
constexpr mode_t FILE_MODE = 0644;
constexpr const char* HOME_PICTURES = "/Pictures";
constexpr const char* HOME_CONFIG = "/.config";
constexpr const char* USER_DIRS_FILE = "/user-dirs.dirs";
constexpr const char* PICTURES_KEY = "XDG_PICTURES_DIR=";
constexpr const char* HOME_VARIABLE = "$HOME";
constexpr const char* WORKING_FOLDER = ".";
constexpr std::size_t PNG_MESSAGE_SIZE = 200;
// Enough for any entry of the password database, however long its fields.
constexpr std::size_t PASSWORD_BUFFER_SIZE = 16384;

// Buffers libpng's many small writes into a few large ones.
constexpr std::size_t WRITE_BUFFER_SIZE = 32768;

// Where libpng's output goes, and what stopped it.
struct PngSink {
    int descriptor;
    int error;                       // errno of the failed write, else 0
    char message[PNG_MESSAGE_SIZE];  // libpng's own complaint, else empty
    // Bytes in the buffer still to be written, from 0 to WRITE_BUFFER_SIZE.
    std::size_t buffered;
    png_byte buffer[WRITE_BUFFER_SIZE];
};

PngSink& SinkOf(png_structp png)
{
    // The error pointer given to png_create_write_struct serves the write callback too, which is
    // why png_set_write_fn is passed a null one.
    return *static_cast<PngSink*>(png_get_error_ptr(png));
}

// Writes out everything buffered, or records why it could not and returns false. A short write is
// normal: if 20000 of 32768 bytes are taken, the loop goes on with the remaining 12768.
bool Drain(PngSink& sink)
{
    const png_byte* data = sink.buffer;
    while (sink.buffered > 0) {
        const ssize_t done = write(sink.descriptor, data, sink.buffered);
        if (done < 0 && errno == EINTR) {
            continue;
        }
        if (done <= 0) {
            // A write that returns 0 sets no errno, so EIO stands in and the failure still has a
            // reason.
            sink.error = done < 0 ? errno : EIO;
            return false;
        }
        data += done;
        sink.buffered -= static_cast<std::size_t>(done);
    }
    return true;
}

void WriteBytes(png_structp png, png_bytep data, png_size_t length)
{
    PngSink& sink = SinkOf(png);
    while (length > 0) {
        // A full buffer is drained only when more bytes arrive. With 32000 buffered and 2000
        // coming, 768 fill it, then it is drained and the other 1232 start it afresh.
        if (sink.buffered == WRITE_BUFFER_SIZE && !Drain(sink)) {
            // Does not return: png_error ends in KeepPngError, which jumps back into Encode.
            png_error(png, "write failed");
        }
        const std::size_t part = std::min(length, WRITE_BUFFER_SIZE - sink.buffered);
        std::memcpy(sink.buffer + sink.buffered, data, part);
        sink.buffered += part;
        data += part;
        length -= part;
    }
}

// WritePng drains the buffer itself once the PNG is complete.
void FlushNothing(png_structp) {}

void KeepPngError(png_structp png, png_const_charp message)
{
    PngSink& sink = SinkOf(png);
    // The message is copied, cut to 199 characters if need be, because it has to outlast the
    // libpng structures that Encode destroys.
    std::snprintf(sink.message, sizeof sink.message, "%s", message);
    // libpng requires that an error handler never return to it.
    png_longjmp(png, 1);
}

// A warning does not stop the save, and nothing of libpng's reaches standard error.
void IgnorePngWarning(png_structp, png_const_charp) {}

// libpng reports through longjmp; nothing with a destructor lives in this frame.
bool Encode(PngSink& sink, const platform::Picture& picture, const PALETTEENTRY* palette)
{
    png_structp png =
        png_create_write_struct(PNG_LIBPNG_VER_STRING, &sink, KeepPngError, IgnorePngWarning);
    png_infop info = png == nullptr ? nullptr : png_create_info_struct(png);
    // Any later libpng error in this function comes back here with a nonzero setjmp result. The
    // same branch handles a failed creation, as png_destroy_write_struct accepts null structures.
    if (info == nullptr || setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_color colours[platform::PALETTE_ENTRIES];
    for (int entry = 0; entry < platform::PALETTE_ENTRIES; ++entry) {
        colours[entry] = {palette[entry].peRed, palette[entry].peGreen, palette[entry].peBlue};
    }
    png_set_write_fn(png, nullptr, WriteBytes, FlushNothing);
    // The fastest setting keeps the save well inside the frame's spare time.
    png_set_compression_level(png, 1);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_NONE);
    png_set_IHDR(png, info, picture.width, picture.height, PNG_BIT_DEPTH, PNG_COLOR_TYPE_PALETTE,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    png_set_PLTE(png, info, colours, platform::PALETTE_ENTRIES);
    png_write_info(png, info);
    for (int y = 0; y < picture.height; ++y) {
        // Rows start pitch bytes apart, which may be more than the width. libpng reads one byte
        // per pixel, a palette index, so any padding stays out of the file.
        png_write_row(png, picture.pixels + static_cast<std::ptrdiff_t>(y) * picture.pitch);
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::string ReasonFor(const PngSink& sink)
{
    // The errno goes first: after a failed drain in WriteBytes the message is also set, but says
    // only "write failed". With neither set, libpng could not create its structures, which is
    // reported as lack of memory.
    if (sink.error != 0) {
        return std::strerror(sink.error);
    }
    if (sink.message[0] != '\0') {
        return std::string("libpng: ") + sink.message;
    }
    return std::strerror(ENOMEM);
}

bool IsAbsolute(const std::string& path)
{
    return !path.empty() && path[0] == '/';
}

bool IsFolder(const std::string& path)
{
    struct stat status;
    // stat follows symbolic links, so a link to a folder counts as one.
    return !path.empty() && stat(path.c_str(), &status) == 0 && S_ISDIR(status.st_mode);
}

// The value of a user-dirs.dirs line such as XDG_PICTURES_DIR="$HOME/Bilder": quotes dropped, a
// backslash keeping the character after it, a leading $HOME replaced by `home`.
std::string UserDirValue(const std::string& text, const std::string& home)
{
    std::string value;
    for (std::size_t at = 0; at < text.size(); ++at) {
        // A backslash at the very end has nothing to protect and is kept as it is.
        if (text[at] == '\\' && at + 1 < text.size()) {
            value += text[++at];
        } else if (text[at] != '"') {
            value += text[at];
        }
    }
    // Without a home the value stays relative, and so is ignored.
    if (!home.empty() && value.compare(0, std::strlen(HOME_VARIABLE), HOME_VARIABLE) == 0) {
        value.replace(0, std::strlen(HOME_VARIABLE), home);
    }
    return value;
}

// The last XDG_PICTURES_DIR line wins, as when the shell reads the file.
std::string PicturesFromUserDirs(const std::string& configFolder, const std::string& home)
{
    // A file that cannot be opened yields no lines, so the result is empty and ChooseFolder passes
    // over it.
    std::ifstream file(configFolder + USER_DIRS_FILE);
    std::string line;
    std::string found;
    while (std::getline(file, line)) {
        const std::size_t start = line.find_first_not_of(" \t");
        if (start != std::string::npos &&
            line.compare(start, std::strlen(PICTURES_KEY), PICTURES_KEY) == 0) {
            found = UserDirValue(line.substr(start + std::strlen(PICTURES_KEY)), home);
        }
    }
    return found;
}

std::string ConfigFolder(const FolderSettings& settings)
{
    if (settings.configFolder != nullptr && IsAbsolute(settings.configFolder)) {
        return settings.configFolder;
    }
    // A relative configFolder is ignored in favour of the home's. The empty result, when there is
    // no home either, fails the IsAbsolute test in ChooseFolder.
    return settings.home != nullptr ? std::string(settings.home) + HOME_CONFIG : "";
}
}  // namespace

screenshot::WriteResult WritePng(const std::string& path, const platform::Picture& picture,
                                 const PALETTEENTRY* palette)
{
    // O_EXCL makes creation fail if the name exists, so no earlier file is overwritten, and the
    // unlink below removes only a file made by this call.
    const int descriptor = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, FILE_MODE);
    if (descriptor < 0) {
        return errno == EEXIST
                   ? screenshot::WriteResult{screenshot::Outcome::NameTaken, {}}
                   : screenshot::WriteResult{screenshot::Outcome::Failed, std::strerror(errno)};
    }
    struct sigaction ignore {};
    struct sigaction previous {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    // Passing the file size limit raises SIGXFSZ, which by default ends the process. While it is
    // ignored, write fails with EFBIG instead and the save reports it. The setting is
    // process-wide, so the previous one is put back straight after the last write.
    sigaction(SIGXFSZ, &ignore, &previous);
    PngSink sink{descriptor, 0, {}, 0, {}};
    bool written = Encode(sink, picture, palette) && Drain(sink);
    sigaction(SIGXFSZ, &previous, nullptr);
    // close can report a write error that came late. It counts only if all went well before, so
    // that an earlier cause is not replaced.
    if (close(descriptor) != 0 && written) {
        written = false;
        sink.error = errno;
    }
    if (written) {
        return {screenshot::Outcome::Saved, {}};
    }
    unlink(path.c_str());
    return {screenshot::Outcome::Failed, ReasonFor(sink)};
}

std::string ChooseFolder(const FolderSettings& settings)
{
    const std::string home = settings.home != nullptr ? settings.home : "";
    std::vector<std::string> candidates;
    if (settings.picturesFolder != nullptr) {
        candidates.push_back(settings.picturesFolder);
    }
    const std::string configFolder = ConfigFolder(settings);
    if (IsAbsolute(configFolder)) {
        candidates.push_back(PicturesFromUserDirs(configFolder, home));
    }
    if (IsAbsolute(home)) {
        candidates.push_back(home + HOME_PICTURES);
    }
    // The first candidate that is absolute and exists wins, in the order pushed above; no folder
    // is created.
    for (const std::string& candidate : candidates) {
        if (IsAbsolute(candidate) && IsFolder(candidate)) {
            return candidate;
        }
    }
    return WORKING_FOLDER;
}

std::string HomeFolder(const char* homeSetting)
{
    if (homeSetting != nullptr && homeSetting[0] != '\0') {
        return homeSetting;
    }
    std::vector<char> buffer(PASSWORD_BUFFER_SIZE);
    passwd entry{};
    passwd* found = nullptr;
    if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) != 0 ||
        found == nullptr || found->pw_dir == nullptr) {
        return {};
    }
    // pw_dir points into the local buffer; the returned string is a copy made before that buffer
    // goes.
    return found->pw_dir;
}

namespace {
// The working folder by its absolute name, so that the line says where the file is.
std::string AbsoluteFolder(const std::string& folder)
{
    if (folder != WORKING_FOLDER) {
        return folder;
    }
    // With a null buffer getcwd allocates the result, hence the free. If it fails, the relative
    // "." is returned, and free accepts the null.
    char* here = getcwd(nullptr, 0);
    const std::string absolute = here != nullptr ? here : folder;
    std::free(here);
    return absolute;
}
}  // namespace

std::string PicturesFolder()
{
    const std::string home = HomeFolder(std::getenv("HOME"));
    // An empty home is passed as null, or ConfigFolder would build "/.config" from it.
    return AbsoluteFolder(
        ChooseFolder({std::getenv("XDG_PICTURES_DIR"), std::getenv("XDG_CONFIG_HOME"),
                      home.empty() ? nullptr : home.c_str()}));
}

screenshot::Report Save(const platform::Picture& picture, const PALETTEENTRY* palette)
{
    return screenshot::SaveAt(PicturesFolder(), std::time(nullptr), picture, palette, WritePng);
}
}  // namespace screenshot_file
