// Print Screen's writer: the file decodes, to its end, to the picture and palette it was given;
// its name and folder follow the rules; a save that cannot be made costs one line and leaves no
// file, whether the folder, a file-size limit or the file's close refuses it.
#include <gtest/gtest.h>
#include <png.h>
#include <pwd.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "platform/host/screenshot.h"
#include "platform/linux/screenshot_file.h"

// The test is linked with --wrap=close: the writer's close can be made to fail after it closed.
extern "C" int __real_close(int descriptor);
namespace {
// How many of the coming successful closes are to be reported as failed. It stays 0 outside the
// one test that sets it, so other closes behave as usual.
int failingCloses = 0;
}  // namespace
// The linker sends calls to close here and binds __real_close to the C library's own function.
extern "C" int __wrap_close(int descriptor)
{
    // The real close comes first, so the descriptor is released even when a failure is then
    // reported, and the test leaks nothing.
    const int result = __real_close(descriptor);
    // A close that truly failed keeps its own errno and does not use up a planned failure.
    if (failingCloses == 0 || result != 0) return result;
    --failingCloses;
    // The error whose text, "Input/output error", the close test looks for in the failure line.
    errno = EIO;
    return -1;
}

namespace {

constexpr int WIDTH = 640;
constexpr int HEIGHT = 480;
// Rows further apart than they are wide, as a surface's may be.
constexpr int PITCH = WIDTH + 12;
constexpr int ENTRIES = 256;
// Far smaller than the picture's PNG, which does not compress well.
constexpr rlim_t FILE_SIZE_LIMIT = 4096;
// The last 12 bytes of every PNG: the end chunk's empty length, its type and its CRC.
constexpr unsigned char END_CHUNK[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

// Owns the storage that the tests lend to the writer as a platform picture, so it must outlive the
// save.
struct Picture {
    std::vector<BYTE> pixels;
    std::vector<PALETTEENTRY> palette;
};

// Noise, so a shifted row, a wrong pitch or a lost piece of the file shows, and the PNG is many
// times larger than the writer's buffer; every palette entry unlike the others, so a swapped
// channel shows.
Picture MakePicture()
{
    // The 12 bytes after each row hold 0xEE, so a writer that stepped by the width instead of the
    // pitch would carry them into the file.
    Picture picture{std::vector<BYTE>(PITCH * HEIGHT, 0xEE), {}};
    std::uint32_t noise = 12345;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x) {
            // A linear congruential generator with a fixed seed, so each run sees the same
            // picture. The unsigned product wraps at 32 bits by definition, and the top byte is
            // used because the low bits of such a generator repeat after short periods.
            noise = noise * 1103515245u + 12345u;
            picture.pixels[y * PITCH + x] = static_cast<BYTE>(noise >> 24);
        }
    // Blue steps by 37 and wraps at 256, so entry 7 gets 259 - 256 = 3. As 37 is odd, no two
    // entries share a blue value, just as none share a red or a green.
    for (int i = 0; i < ENTRIES; ++i)
        picture.palette.push_back(
            {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 37), 0});
    return picture;
}

std::tm LocalTime(int year, int month, int day, int hour, int minute, int second)
{
    // std::tm counts years from 1900 and months from 0, so December 2026 is stored as year 126 and
    // month 11.
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    return time;
}

// One fixed moment for the saves, so the expected name, torvak-20261218-192228.png, does not hang
// on the clock.
std::tm When()
{
    return LocalTime(2026, 12, 18, 19, 22, 28);
}

// Check ok before trusting the other fields: it turns true only after the whole file has been read
// without an error.
struct Decoded {
    bool ok = false;
    png_uint_32 width = 0;
    png_uint_32 height = 0;
    int bitDepth = 0;
    int colourType = 0;
    std::vector<png_color> palette;
    std::vector<BYTE> pixels;
};

// Strict: every chunk's CRC checked, and the file read through its end chunk.
Decoded DecodePng(const std::string& path)
{
    Decoded decoded;
    FILE* file = std::fopen(path.c_str(), "rb");
    if (file == nullptr) return decoded;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // setjmp gives 0 on the first pass. An error inside libpng jumps back here with another value,
    // which skips the block, leaves ok false and still reaches the clean-up below.
    if (setjmp(png_jmpbuf(png)) == 0) {
        // Left to itself, libpng only warns of a bad CRC in an ancillary chunk and goes on; here
        // both kinds of chunk make it an error.
        png_set_crc_action(png, PNG_CRC_ERROR_QUIT, PNG_CRC_ERROR_QUIT);
        png_init_io(png, file);
        png_read_info(png, info);
        png_get_IHDR(png, info, &decoded.width, &decoded.height, &decoded.bitDepth,
                     &decoded.colourType, nullptr, nullptr, nullptr);
        png_colorp colours = nullptr;
        int count = 0;
        png_get_PLTE(png, info, &colours, &count);
        // The colours belong to the info structure, so they are copied before it is destroyed. A
        // file with no palette leaves count at 0 and the copy empty.
        decoded.palette.assign(colours, colours + count);
        // One byte a pixel with no gap between rows, so decoded rows lie one width apart while
        // those of the source lie PITCH apart.
        decoded.pixels.resize(static_cast<std::size_t>(decoded.width) * decoded.height);
        for (png_uint_32 y = 0; y < decoded.height; ++y)
            png_read_row(png, decoded.pixels.data() + y * decoded.width, nullptr);
        // Reads on through the end chunk, so a file cut off after its last row fails here, before
        // ok is set.
        png_read_end(png, nullptr);
        decoded.ok = true;
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return decoded;
}

// Binary, so no byte is translated. A file that cannot be opened reads as an empty string, which
// then fails the caller's comparison.
std::string ReadFile(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

mode_t CurrentUmask()
{
    // The mask can be read only by setting it, so it is cleared for a moment and put back. No
    // other thread should be creating files meanwhile.
    const mode_t mask = umask(0);
    umask(mask);
    return mask;
}

void ExpectOneFailureLine(const std::string& said, const std::string& reason)
{
    // Three checks together mean exactly one line: it starts with the failure words, the reason
    // stands right before a newline, and the first newline is also the last character.
    EXPECT_EQ(said.find("TORVAK: screenshot not saved to "), 0u) << said;
    EXPECT_NE(said.find(": " + reason + "\n"), std::string::npos) << said;
    EXPECT_EQ(said.find('\n'), said.size() - 1) << said;
}

class Screenshot : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id keeps test programs running side by side out of each other's folders.
        folder = std::filesystem::temp_directory_path() /
                 ("torvak_screenshot_" + std::to_string(getpid()));
        // An earlier run with the same process id may have been cut short and left files, which
        // would upset the file counts.
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
    }
    void TearDown() override { std::filesystem::remove_all(folder); }

    // Gives the path of the file written, or an empty string when nothing was saved.
    std::string Save() { return SaveTo(folder); }
    std::string SaveTo(const std::filesystem::path& where)
    {
        return screenshot::SaveIn(where, When(), {picture.pixels.data(), WIDTH, HEIGHT, PITCH},
                                  picture.palette.data(), screenshot_file::WritePng)
            .saved;
    }
    // Takes the name from the code under test, so the tests that call it check which attempt was
    // used; the form of the name is checked on its own further down.
    std::string Named(int attempt) const
    {
        return (folder / screenshot::FileName(When(), attempt)).string();
    }
    // Counts whatever lies in the folder, not just PNG files, so a partial or temporary file left
    // by a failed save is counted too.
    std::size_t FilesInFolder() const
    {
        return static_cast<std::size_t>(std::distance(std::filesystem::directory_iterator(folder),
                                                      std::filesystem::directory_iterator()));
    }

    std::filesystem::path folder;
    Picture picture = MakePicture();
};

TEST_F(Screenshot, DecodesToThePictureAndPaletteItWasGivenAndEndsWithTheEndChunk)
{
    std::string path = Save();
    ASSERT_EQ(path, (folder / "torvak-20261218-192228.png").string());
    const std::string bytes = ReadFile(path);
    ASSERT_GT(bytes.size(), sizeof END_CHUNK);
    // Built from a range, because the chunk begins with zero bytes and a plain C string would end
    // at the first of them.
    EXPECT_EQ(bytes.substr(bytes.size() - sizeof END_CHUNK),
              std::string(std::begin(END_CHUNK), std::end(END_CHUNK)));
    // The file must follow the user's umask as an ordinary new file does: 022 gives 0644, and 077
    // gives 0600.
    EXPECT_EQ(std::filesystem::status(path).permissions(),
              std::filesystem::perms(0644 & ~CurrentUmask()));
    Decoded decoded = DecodePng(path);
    ASSERT_TRUE(decoded.ok);
    EXPECT_EQ(decoded.width, static_cast<png_uint_32>(WIDTH));
    EXPECT_EQ(decoded.height, static_cast<png_uint_32>(HEIGHT));
    EXPECT_EQ(decoded.bitDepth, 8);
    EXPECT_EQ(decoded.colourType, PNG_COLOR_TYPE_PALETTE);
    ASSERT_EQ(decoded.palette.size(), static_cast<std::size_t>(ENTRIES));
    for (int i = 0; i < ENTRIES; ++i) {
        const PALETTEENTRY& given = picture.palette[i];
        const png_color& saved = decoded.palette[i];
        ASSERT_TRUE(saved.red == given.peRed && saved.green == given.peGreen &&
                    saved.blue == given.peBlue)
            << "entry " << i;
    }
    // Differences are counted and reported once, so a shifted picture does not print hundreds of
    // thousands of failures.
    int wrong = 0;
    for (int y = 0; y < HEIGHT; ++y)
        for (int x = 0; x < WIDTH; ++x)
            wrong += decoded.pixels[y * WIDTH + x] != picture.pixels[y * PITCH + x] ? 1 : 0;
    EXPECT_EQ(wrong, 0);
}

// The names taken before the save, and the one it must use: the hundredth is the last it tries.
TEST_F(Screenshot, TakesTheNextFreeNameUpToTheHundredthAndOverwritesNothing)
{
    struct Case {
        int taken;
        int expectedAttempt;  // 0: nothing saved
    };
    // With one name taken the save must use "-2", with 99 taken "-100"; with all hundred taken it
    // has to give up instead of trying a 101st.
    for (const Case& c : {Case{1, 2}, Case{2, 3}, Case{99, 100}, Case{100, 0}}) {
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        // Takes names 1 to taken with a known text, which is read again after the save to prove
        // that none was overwritten.
        for (int attempt = 1; attempt <= c.taken; ++attempt)
            std::ofstream(Named(attempt)) << "kept";
        testing::internal::CaptureStderr();
        const std::string path = Save();
        const std::string said = testing::internal::GetCapturedStderr();
        if (c.expectedAttempt == 0) {
            EXPECT_EQ(path, "") << c.taken << " taken";
            ExpectOneFailureLine(said, "every name for this second is taken");
        } else {
            EXPECT_EQ(path, Named(c.expectedAttempt)) << c.taken << " taken";
            EXPECT_EQ(said, "TORVAK: screenshot saved to " + path + "\n");
            EXPECT_TRUE(DecodePng(path).ok) << path;
        }
        // One file more than were taken on success, and none more on failure.
        EXPECT_EQ(FilesInFolder(), static_cast<std::size_t>(c.taken + (path.empty() ? 0 : 1)))
            << c.taken << " taken";
        for (int attempt = 1; attempt <= c.taken; ++attempt)
            ASSERT_EQ(ReadFile(Named(attempt)), "kept") << Named(attempt);
    }
}

TEST_F(Screenshot, AFolderThatTakesNoFileGivesOneLineAndNoFile)
{
    // Never created here, so opening a file in it fails; the last check makes sure the save did
    // not create the folder either.
    const std::filesystem::path gone = folder / "gone";
    testing::internal::CaptureStderr();
    std::string path = SaveTo(gone);
    std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(path.empty());
    ExpectOneFailureLine(said, "No such file or directory");
    EXPECT_FALSE(std::filesystem::exists(gone));
}

// A picture libpng refuses: its own complaint is the reason, in the one line.
TEST_F(Screenshot, LibpngsOwnErrorIsTheReasonInTheOneLine)
{
    testing::internal::CaptureStderr();
    // The width of 0 makes libpng reject the header, so the failure comes from the library and not
    // from the file system.
    const std::string path =
        screenshot::SaveIn(folder, When(), {picture.pixels.data(), 0, HEIGHT, PITCH},
                           picture.palette.data(), screenshot_file::WritePng)
            .saved;
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(path.empty());
    ExpectOneFailureLine(said, "libpng: Invalid IHDR data");
    EXPECT_EQ(FilesInFolder(), 0u);
}

TEST_F(Screenshot, AFailedCloseIsAFailureAndLeavesNoFile)
{
    testing::internal::CaptureStderr();
    // Set after the capture has begun, so that setting up the capture cannot use up the one
    // planned failure.
    failingCloses = 1;
    std::string path = Save();
    std::string said = testing::internal::GetCapturedStderr();
    // Cleared in case the save never reached a close, so the failure cannot strike in a later
    // test.
    failingCloses = 0;
    EXPECT_TRUE(path.empty());
    ExpectOneFailureLine(said, "Input/output error");
    EXPECT_EQ(FilesInFolder(), 0u);
}

// Does nothing; its address is the mark by which the child recognises its own handler after the
// save.
void NoteSignal(int) {}

// In a child under a file-size limit, which would end the process with SIGXFSZ unless ignored.
// The child's own handler for SIGXFSZ must be back after the save.
TEST_F(Screenshot, AFileSizeLimitGivesOneLineAndNoFileAndTheGameGoesOn)
{
    const std::string errorPath = (folder / "stderr.txt").string();
    // A folder of its own for the pictures: the child's error file lies beside it, so this one can
    // be checked for being empty.
    const std::filesystem::path shots = folder / "shots";
    std::filesystem::create_directories(shots);
    // The child gets a copy of any unwritten output, which would otherwise appear twice.
    std::fflush(stderr);
    const pid_t child = fork();
    ASSERT_NE(child, -1);
    if (child == 0) {
        // Sends the child's standard error to a file, since the parent must read the failure line
        // after the child has ended.
        std::freopen(errorPath.c_str(), "w", stderr);
        struct sigaction note {};
        // Put in place before the save, which has to keep SIGXFSZ from ending the process and then
        // bring this handler back.
        note.sa_handler = NoteSignal;
        sigaction(SIGXFSZ, &note, nullptr);
        // The limit holds for this process alone, which is why the save runs in a child: the test
        // program's own files stay unlimited.
        const rlimit limit{FILE_SIZE_LIMIT, FILE_SIZE_LIMIT};
        setrlimit(RLIMIT_FSIZE, &limit);
        const bool saved = !SaveTo(shots).empty();
        struct sigaction after {};
        sigaction(SIGXFSZ, nullptr, &after);
        std::fflush(stderr);
        // _exit leaves at once, without the test's TearDown, which would delete the folder the
        // parent has yet to read. 1 means the save claimed success, 2 that the handler was lost, 0
        // that all went well.
        _exit(saved ? 1 : after.sa_handler != NoteSignal ? 2 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // False when a signal ended the child, as an unhandled SIGXFSZ would.
    ASSERT_TRUE(WIFEXITED(status)) << "ended by signal " << WTERMSIG(status);
    EXPECT_NE(WEXITSTATUS(status), 1) << "reported as saved";
    EXPECT_NE(WEXITSTATUS(status), 2) << "SIGXFSZ's handler was not put back";
    ExpectOneFailureLine(ReadFile(errorPath), "File too large");
    EXPECT_TRUE(std::filesystem::is_empty(shots));
}

// Any host's writer: the paths it was asked for, and what it answered each time.
std::vector<std::string> askedPaths;
// Used up from the front, one for each call, so a test must supply at least as many as the calls
// it expects.
std::vector<screenshot::WriteResult> answers;

// Touches neither the picture nor the file system: it notes the path and hands back the next
// answer, so the naming and reporting around a writer can be tested without files.
screenshot::WriteResult AnswerInTurn(const std::string& path, const platform::Picture&,
                                     const PALETTEENTRY*)
{
    askedPaths.push_back(path);
    // Copied before the erase, which would leave a reference to the front element dangling.
    const screenshot::WriteResult answer = answers.front();
    answers.erase(answers.begin());
    return answer;
}

TEST(ScreenshotWriterContract, TakenNamesAreSkippedAndAFailureEndsTheSaveWithItsReason)
{
    using screenshot::Outcome;
    const std::string stamp = "torvak-20261218-192228";
    struct Case {
        std::string folder;
        std::vector<screenshot::WriteResult> answers;
        std::vector<std::string> asked;
        std::string said;
    };
    // Two taken names lead to the "-3" name. In the second case a failure follows one taken name,
    // and the save must stop there: no third path is asked for, and the reason goes into the line
    // as given.
    const Case cases[] = {
        {"shots",
         {{Outcome::NameTaken, ""}, {Outcome::NameTaken, ""}, {Outcome::Saved, ""}},
         {"shots/" + stamp + ".png", "shots/" + stamp + "-2.png", "shots/" + stamp + "-3.png"},
         "TORVAK: screenshot saved to shots/" + stamp + "-3.png\n"},
        {"",
         {{Outcome::NameTaken, ""}, {Outcome::Failed, "the download was refused"}},
         {stamp + ".png", stamp + "-2.png"},
         "TORVAK: screenshot not saved to " + stamp + "-2.png: the download was refused\n"},
    };
    const BYTE pixel = 0;
    const PALETTEENTRY palette[ENTRIES] = {};
    for (const Case& c : cases) {
        askedPaths.clear();
        // A copy, because the writer empties the list and the case's own last answer is needed
        // below.
        answers = c.answers;
        testing::internal::CaptureStderr();
        const std::string path =
            screenshot::SaveIn(c.folder, When(), {&pixel, 1, 1, 1}, palette, AnswerInTurn).saved;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(askedPaths, c.asked);
        EXPECT_EQ(path, c.answers.back().outcome == Outcome::Saved ? c.asked.back() : "");
    }
}

// The calendar time every host hands over becomes the name's local time; one the C library cannot
// make local (a year past its range) saves nothing and says so in one line.
TEST(ScreenshotWriterContract, TheCalendarTimeIsNamedInLocalTimeOrNothingIsSaved)
{
    const char* const zone = std::getenv("TZ");
    // Copied now, because the setenv below may invalidate the text getenv pointed to. After that,
    // zone is only compared with null.
    const std::string kept = zone != nullptr ? zone : "";
    // In this notation the sign is reversed: "JST-9" lies nine hours ahead of UTC and has no
    // summer time.
    setenv("TZ", "JST-9", 1);
    tzset();
    const std::time_t newYearUtc = 1767225600;  // 2026-01-01 00:00:00 UTC
    const BYTE pixel = 0;
    const PALETTEENTRY palette[ENTRIES] = {};
    struct Case {
        std::time_t now;
        std::vector<std::string> asked;
        std::string said;
    };
    // 03:04:05 UTC plus nine hours is 12:04:05, the time in the first name. The largest time_t
    // falls in a year that std::tm cannot hold, so the writer must not be asked for any path.
    const Case cases[] = {
        {newYearUtc + 3 * 3600 + 4 * 60 + 5,
         {"torvak-20260101-120405.png"},
         "TORVAK: screenshot saved to torvak-20260101-120405.png\n"},
        {std::numeric_limits<std::time_t>::max(),
         {},
         "TORVAK: screenshot not saved: the time has no local calendar date\n"},
    };
    for (const Case& c : cases) {
        askedPaths.clear();
        // Ready even for the case that must not write, so a wrong call shows up as an asked path
        // and not as a read from an empty list.
        answers = {{screenshot::Outcome::Saved, ""}};
        testing::internal::CaptureStderr();
        const std::string path =
            screenshot::SaveAt("", c.now, {&pixel, 1, 1, 1}, palette, AnswerInTurn).saved;
        EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
        EXPECT_EQ(askedPaths, c.asked);
        EXPECT_EQ(path, c.asked.empty() ? "" : c.asked.front());
    }
    // A variable that was unset is removed again instead of being set to an empty text, and tzset
    // makes the C library take up the change for later tests.
    if (zone != nullptr) {
        setenv("TZ", kept.c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

// The line on standard error and on the screen: in fewer columns the folder goes first, from its
// start; the file's name is cut only with the line's end.
TEST(ScreenshotLine, ShortensThePathFromItsStartThenTheLinesEnd)
{
    const std::string name = "torvak-20261218-192228.png";
    struct Case {
        screenshot::Report report;
        std::size_t columns;
        std::string said;
    };
    // The name has 26 characters. In 60 columns "screenshot saved to " takes 20, so the path gets
    // 40: three dots and its last 37 characters. "screenshot not saved to " takes 24 and ".../"
    // with the name 30, which leaves 6 for ": P...". The first case, npos, sets no limit.
    const Case cases[] = {
        {{"/a/b/" + name, "", ""}, std::string::npos, "screenshot saved to /a/b/" + name},
        {{"/pictures/of/mine/" + name, "", ""}, 60, "screenshot saved to ...es/of/mine/" + name},
        {{"", "/pictures/of/mine/" + name, "Permission denied"},
         60,
         "screenshot not saved to .../" + name + ": P..."},
        {{"", "", "the time has no local calendar date"}, 30, "screenshot not saved: the t..."},
    };
    for (const Case& c : cases) {
        const std::string said = screenshot::Describe(c.report, c.columns);
        EXPECT_EQ(said, c.said);
        EXPECT_LE(said.size(), c.columns);
    }
}

// Single digits must be padded to two places, so the names have a fixed width up to the suffix and
// sort by time.
TEST(ScreenshotName, IsTheLocalTimeWithASuffixFromTheSecondAttempt)
{
    const std::tm time = LocalTime(2026, 1, 2, 3, 4, 5);
    EXPECT_EQ(screenshot::FileName(time, 1), "torvak-20260102-030405.png");
    EXPECT_EQ(screenshot::FileName(time, 2), "torvak-20260102-030405-2.png");
    EXPECT_EQ(screenshot::FileName(time, 100), "torvak-20260102-030405-100.png");
}

// Three homes: a German desktop's (user-dirs.dirs names ~/Bilder, there is no ~/Pictures), a
// plain one with ~/Pictures and a user-dirs.dirs that names a relative folder, and a bare one.
TEST_F(Screenshot, TheFolderIsThePicturesSettingThenUserDirsThenHomePicturesThenHere)
{
    const std::filesystem::path german = folder / "german";
    const std::filesystem::path plain = folder / "plain";
    const std::filesystem::path bare = folder / "bare";
    const std::filesystem::path otherConfig = folder / "config";
    const std::filesystem::path elsewhere = folder / "elsewhere";
    // Schreibtisch and plain's Bilder exist on purpose: a wrong reading of the settings would find
    // a real folder there and could not pass by falling through to the next choice.
    for (const auto& made :
         {german / "Bilder", german / "Schreibtisch", german / ".config", plain / "Pictures",
          plain / ".config", plain / "Bilder", bare, otherConfig, elsewhere})
        std::filesystem::create_directories(made);
    // Only the last line counts. The comment names the same key with another folder, the blank
    // line must do no harm, the desktop line has another key, and the right one is indented.
    std::ofstream(german / ".config/user-dirs.dirs")
        << "# XDG_PICTURES_DIR=\"$HOME/Schreibtisch\"\n"
           "\n"
           "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
           "  XDG_PICTURES_DIR=\"$HOME/Bilder\"\n";
    std::ofstream(plain / ".config/user-dirs.dirs") << "XDG_PICTURES_DIR=\"Bilder\"\n";
    // As xdg-user-dirs writes a name with quotes in it.
    std::filesystem::create_directories(elsewhere / "the \"shots\"");
    // The backslashes before the quotes must be taken off, or the folder just created would not be
    // found.
    std::ofstream(otherConfig / "user-dirs.dirs")
        << "XDG_PICTURES_DIR=\"" << elsewhere.string() << "/the \\\"shots\\\"\"\n";
    const std::string missing = (folder / "missing").string();
    // Existing folders, named relative to the working directory.
    const std::string relative = std::filesystem::relative(elsewhere).string();
    // The table below keeps bare pointers into these strings, so they need names of their own and
    // must live until its loop ends.
    const std::string otherConfigName = otherConfig.string();
    const std::string germanName = german.string();
    const std::string plainName = plain.string();
    const std::string bareName = bare.string();
    const std::string relativeConfig = std::filesystem::relative(otherConfig).string();
    const std::string relativePlain = std::filesystem::relative(plain).string();
    // A null pointer stands for a variable that is not set.
    struct Case {
        const char* pictures;
        const char* config;
        const char* home;
        std::filesystem::path expected;
    };
    // A missing or relative choice is passed over for the next source, even when the relative
    // folder exists. A relative XDG_CONFIG_HOME gives way to .config under the home folder, and
    // with a relative or unset HOME nothing is left but the current folder.
    const Case cases[] = {
        {elsewhere.c_str(), nullptr, germanName.c_str(), elsewhere},
        {missing.c_str(), nullptr, germanName.c_str(), german / "Bilder"},
        {relative.c_str(), nullptr, germanName.c_str(), german / "Bilder"},
        {nullptr, nullptr, germanName.c_str(), german / "Bilder"},
        {nullptr, otherConfigName.c_str(), germanName.c_str(), elsewhere / "the \"shots\""},
        {nullptr, otherConfigName.c_str(), bareName.c_str(), elsewhere / "the \"shots\""},
        {nullptr, relativeConfig.c_str(), germanName.c_str(), german / "Bilder"},
        {nullptr, nullptr, plainName.c_str(), plain / "Pictures"},
        {nullptr, nullptr, bareName.c_str(), "."},
        {nullptr, nullptr, relativePlain.c_str(), "."},
        {relative.c_str(), nullptr, nullptr, "."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(screenshot_file::ChooseFolder({c.pictures, c.config, c.home}),
                  c.expected.string())
            << "XDG_PICTURES_DIR " << (c.pictures ? c.pictures : "unset") << ", XDG_CONFIG_HOME "
            << (c.config ? c.config : "unset") << ", HOME " << (c.home ? c.home : "unset");
}

TEST(ScreenshotHome, IsHomeWhenSetElseThePasswordDatabases)
{
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    // Copied, because getpwuid returns storage that a later lookup, such as one inside HomeFolder,
    // may overwrite.
    const std::string databaseHome = entry->pw_dir;
    EXPECT_EQ(screenshot_file::HomeFolder("/somewhere/else"), "/somewhere/else");
    EXPECT_EQ(screenshot_file::HomeFolder(nullptr), databaseHome);
    EXPECT_EQ(screenshot_file::HomeFolder(""), databaseHome);
}

}  // namespace
