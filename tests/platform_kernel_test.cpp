// The clocks, debugger output, made failures, the module's resources and file reads.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "platform/calendar.h"
#include "platform/host/host.h"
#include "platform/kernel.h"
#include "platform/headless/test_controls.h"

namespace {
// Checks the platform's kernel calls by setting state through the test controls and reading it
// back through the Windows functions. Clock, calendar, debugger lines, made failures and resources
// are state shared by the whole process, so the fixture resets them before and after each test.
// Resource lookups go from FindResourceA through LoadResource to LockResource, over either the
// linked bitmaps or a set the test supplies. The file tests build on the same fixture and add a
// temporary working directory.
class KernelTest : public ::testing::Test {
protected:
    void SetUp() override { testing_controls::ResetPlatform(); }
    void TearDown() override { testing_controls::ResetPlatform(); }
};

TEST_F(KernelTest, BothClocksReadOneCounterThatWraps)
{
    testing_controls::SetClock(0xFFFFFFF0u);
    DWORD start = GetTickCount();
    EXPECT_EQ(timeGetTime(), start);
    // The counter has 32 bits: 0xFFFFFFF0 + 0x20 wraps to 0x10, and the unsigned difference 0x10 -
    // 0xFFFFFFF0 is 0x20 again.
    testing_controls::AdvanceClock(0x20);
    EXPECT_EQ(timeGetTime(), 0x10u);
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(timeGetTime() - start, 0x20u) << "the elapsed time survives the wrap";

    Sleep(1000);
    EXPECT_EQ(timeGetTime(), 0x10u) << "the headless sleep leaves the test's clock alone";
}

TEST_F(KernelTest, CalendarComesFromTheTest)
{
    testing_controls::SetCalendarSeconds(1234567890);
    EXPECT_EQ(GetCalendarSeconds(), 1234567890);
}

TEST_F(KernelTest, EachDebuggerTextIsOneUnchangedLine)
{
    OutputDebugStringA("SetDisplayMode OK\n");
    OutputDebugStringA("");
    OutputDebugStringA("two\nlines");
    const std::vector<std::string> expected = {"SetDisplayMode OK\n", "", "two\nlines"};
    EXPECT_EQ(testing_controls::DebugLines(), expected);

    testing_controls::ResetPlatform();
    EXPECT_TRUE(testing_controls::DebugLines().empty());
}

TEST_F(KernelTest, MadeFailureStartsAfterItsCountdownAndEndsWhenCleared)
{
    const HRESULT CODE = DDERR_INVALIDMODE;
    // The last argument is how many calls still succeed. With 2, calls 0 and 1 pass and calls 2
    // and 3 fail; the failure then repeats until it is cleared.
    testing_controls::FailOperation(testing_controls::FailurePoint::SetDisplayMode, CODE, 2);
    std::vector<bool> fails;
    HRESULT code = S_OK;
    for (int call = 0; call < 4; ++call) {
        fails.push_back(host::MadeFailure(host::FailurePoint::SetDisplayMode, nullptr, &code));
    }
    EXPECT_EQ(fails, (std::vector<bool>{false, false, true, true}));
    EXPECT_EQ(code, CODE);
    EXPECT_FALSE(host::MadeFailure(host::FailurePoint::CreateSurface, nullptr, &code))
        << "other points unaffected";

    testing_controls::ClearFailures();
    EXPECT_FALSE(host::MadeFailure(host::FailurePoint::SetDisplayMode, nullptr, &code));
}

TEST_F(KernelTest, LinkedBitmapsAreThePackedFilesUnderTheirNames)
{
    const char* sourceDir = std::getenv("TORVAK_SOURCE_DIR");
    ASSERT_NE(sourceDir, nullptr);
    ASSERT_NE(GetModuleHandleA(nullptr), nullptr);
    EXPECT_EQ(GetModuleHandleA("other.dll"), nullptr);

    // A bitmap resource holds the file's contents without the 14-byte file header, so sizes and
    // bytes are compared from that offset on.
    constexpr std::size_t FILE_HEADER_SIZE = 14;
    for (const char* name : {"BACKIMG", "CHAR", "STRINGS", "TITLE"}) {
        SCOPED_TRACE(name);
        std::ifstream file(std::string(sourceDir) + "/assets/" + name + ".bmp", std::ios::binary);
        std::vector<char> bytes{std::istreambuf_iterator<char>(file), {}};
        ASSERT_GT(bytes.size(), FILE_HEADER_SIZE);

        HMODULE module = GetModuleHandleA(nullptr);
        HRSRC resource = FindResourceA(nullptr, name, RT_BITMAP);
        ASSERT_NE(resource, nullptr);
        const void* data = LockResource(LoadResource(module, resource));
        ASSERT_NE(data, nullptr);
        // The sizes must match before memcmp runs, or it could read past the end of the resource.
        ASSERT_EQ(SizeofResource(module, resource), bytes.size() - FILE_HEADER_SIZE);
        EXPECT_EQ(
            std::memcmp(data, bytes.data() + FILE_HEADER_SIZE, bytes.size() - FILE_HEADER_SIZE), 0);
    }
}

TEST_F(KernelTest, ResourceLookupsThatFindNothing)
{
    struct Case {
        const char* why;
        const char* name;
        const char* type;
    };
    // Names must match exactly, including case and without an extension. The integer identifier is
    // a number carried in the pointer itself, so a lookup that read it as text would access
    // address 1.
    const Case cases[] = {
        {"unknown name", "NOSUCH", RT_BITMAP},
        {"lower case", "backimg", RT_BITMAP},
        {"file name", "BACKIMG.bmp", RT_BITMAP},
        {"null name", nullptr, RT_BITMAP},
        {"integer identifier", reinterpret_cast<const char*>(std::uintptr_t{1}), RT_BITMAP},
        {"another type", "BACKIMG", reinterpret_cast<const char*>(std::uintptr_t{10})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(FindResourceA(nullptr, c.name, c.type), nullptr);
    }
    EXPECT_EQ(LoadResource(nullptr, nullptr), nullptr);
    EXPECT_EQ(SizeofResource(nullptr, nullptr), 0u);
}

TEST_F(KernelTest, TestResourcesStandInForTheLinkedOnesUntilReset)
{
    const std::vector<BYTE> bytes = {40, 0, 0, 0, 1, 2, 3};
    testing_controls::SetResources({{"FIXTURE", bytes}});
    EXPECT_EQ(FindResourceA(nullptr, "BACKIMG", RT_BITMAP), nullptr);
    HRSRC resource = FindResourceA(nullptr, "FIXTURE", RT_BITMAP);
    ASSERT_NE(resource, nullptr);
    ASSERT_EQ(SizeofResource(nullptr, resource), bytes.size());
    EXPECT_EQ(
        std::memcmp(LockResource(LoadResource(nullptr, resource)), bytes.data(), bytes.size()), 0);

    // The code is S_OK, yet the call must still fail: LockResource reports failure by returning
    // null.
    testing_controls::FailOperation(testing_controls::FailurePoint::LockResource, S_OK);
    EXPECT_EQ(LockResource(LoadResource(nullptr, resource)), nullptr);

    testing_controls::SetResources({});
    EXPECT_EQ(FindResourceA(nullptr, "FIXTURE", RT_BITMAP), nullptr) << "an empty set is no set";
    // The reset also ends the made failure and brings the linked bitmaps back.
    testing_controls::ResetPlatform();
    EXPECT_NE(FindResourceA(nullptr, "BACKIMG", RT_BITMAP), nullptr);
}

// Each test runs in a fresh directory of its own, so file names cannot collide.
class FilesTest : public KernelTest {
protected:
    void SetUp() override
    {
        KernelTest::SetUp();
        char pattern[] = "/tmp/torvak-files-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_EQ(getcwd(previous, sizeof(previous)), previous);
        ASSERT_EQ(chdir(pattern), 0);
    }
    void TearDown() override
    {
        KernelTest::TearDown();
        // Leaves the temporary directory before removing it, so the process does not stay in a
        // deleted one.
        ASSERT_EQ(chdir(previous), 0);
        std::string command = "rm -rf '" + directory + "'";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }

    static void WriteFile(const char* name, const std::string& content)
    {
        // The temporary stream closes at the end of this statement, so the content is on disk
        // before the test opens the file.
        std::ofstream(name, std::ios::binary) << content;
    }

    std::string directory;
    char previous[4096] = {};
};

TEST_F(FilesTest, NamesThatDoNotOpen)
{
    ASSERT_EQ(mkdir("folder", 0755), 0);
    // The link points to itself, so following it never reaches a file. Opening the pipe below for
    // reading would normally wait for a writer, and the test would hang.
    ASSERT_EQ(symlink("loop", "loop"), 0);
    ASSERT_EQ(mkfifo("pipe", 0644), 0);
    WriteFile("private", "secret");
    ASSERT_EQ(chmod("private", 0), 0);

    struct Case {
        const char* why;
        const char* name;
    };
    std::vector<Case> cases = {
        {"missing", "BACKIMG"},
        {"directory", "folder"},
        {"link that never resolves", "loop"},
        {"named pipe, which must not block the open", "pipe"},
        {"shell text is only a path", "$(touch made)"},
        {"empty name", ""},
        {"null name", nullptr},
    };
    // The superuser reads any file whatever its mode.
    if (geteuid() != 0) {
        cases.push_back({"unreadable", "private"});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.why);
        EXPECT_EQ(_lopen(c.name, OF_READ), HFILE_ERROR);
    }
    // A shell given the name $(touch made) would have created this file.
    EXPECT_NE(access("made", F_OK), 0) << "no shell ran";
}

TEST_F(FilesTest, ReadsGiveTheBytesThatExist)
{
    WriteFile("odd name; *", "0123456789");
    HFILE file = _lopen("odd name; *", OF_READ);
    ASSERT_NE(file, HFILE_ERROR);

    char buffer[64] = {};
    // Reads continue where the last one stopped: 4 of the 10 bytes here, then the remaining 6,
    // then 0 at the end.
    EXPECT_EQ(_lread(file, buffer, 4), 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    EXPECT_EQ(_lread(file, buffer, sizeof(buffer)), 6u) << "a read past the end stops there";
    EXPECT_EQ(std::string(buffer, 6), "456789");
    EXPECT_EQ(_lread(file, buffer, sizeof(buffer)), 0u);
    EXPECT_EQ(_lclose(file), 0);

    EXPECT_EQ(_lread(file, buffer, 1), static_cast<UINT>(HFILE_ERROR)) << "closed handle";
    EXPECT_EQ(_lclose(file), HFILE_ERROR) << "closed twice";

    int foreign = open("odd name; *", O_RDONLY);
    ASSERT_GE(foreign, 0);
    EXPECT_EQ(_lclose(foreign), HFILE_ERROR) << "a descriptor that _lopen never gave";
    // fcntl gives -1 for a closed descriptor, so this shows that the refused _lclose did not close
    // it anyway.
    EXPECT_NE(fcntl(foreign, F_GETFD), -1) << "stays open";
    close(foreign);
}
}  // namespace
