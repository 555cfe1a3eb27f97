// The whole program without linked art: a damaged CHAR bitmap file in the working directory ends
// the set-up with its box, every earlier object released, and exit code 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/headless/test_controls.h"
#include "tests/support/frame_driver.h"
#include "tests/support/program_runs.h"

namespace {
namespace fs = std::filesystem;
using Bytes = std::vector<char>;

// An unopened file gives an empty vector and no error, so a caller that needs the bytes has to
// check the size.
Bytes ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const Bytes& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// Stores the value low byte first, the order bitmap headers use: 0x7FFFFFF0 at offset 10 becomes
// F0 FF FF 7F in bytes 10 to 13. The vector must already reach offset + 4, since nothing here
// grows it.
void PutDword(Bytes& bytes, std::size_t offset, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i) {
        bytes[offset + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    }
}

struct Damage {
    const char* name;
    std::function<void(Bytes&)> apply;
};

class DamagedArtTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("TORVAK_SOURCE_DIR");
        ASSERT_NE(source, nullptr);
        art = fs::path(source) / "assets";
        previous = fs::current_path();
        directory = runs::MakeTemporaryDirectory("torvak-damaged-art");
        ASSERT_FALSE(directory.empty());
        fs::current_path(directory);
        // Without linked art each bitmap is opened as a file of its own name.
        for (const char* name : {"BACKIMG", "STRINGS", "TITLE"}) {
            // CHAR is left out on purpose: each test puts its own file of that name here, damaged
            // or intact.
            fs::copy_file(art / (std::string(name) + ".bmp"), name);
        }
    }

    void TearDown() override
    {
        // The process steps out of the directory before it is deleted.
        fs::current_path(previous);
        fs::remove_all(directory);
    }

    fs::path art;
    fs::path previous;
    std::string directory;
};

TEST_F(DamagedArtTest, DamagedCharSheetEndsTheProgramWithExitCode1)
{
    // Offset 10 holds the file header's start of the pixels and offset 18 the width, after 14
    // bytes of file header and the 4-byte size field. Thirty bytes end inside the 54 bytes of the
    // two headers.
    const Damage damages[] = {
        {"cut short in its pixels", [](Bytes& b) { b.resize(b.size() / 2); }},
        {"cut inside its header", [](Bytes& b) { b.resize(30); }},
        {"pixels said to start past the end", [](Bytes& b) { PutDword(b, 10, 0x7FFFFFF0u); }},
        {"a width far past its data", [](Bytes& b) { PutDword(b, 18, 0x00100000u); }},
        {"not a bitmap at all", [](Bytes& b) { b.assign(64, 'x'); }},
    };
    const Bytes intact = ReadFile(art / "CHAR.bmp");
    // 14 + 40 + 256 * 4 = 1078 bytes are the headers and a full colour table, so a larger file
    // also holds pixels and both patched offsets exist.
    ASSERT_GT(intact.size(), 1078u);
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        // A fresh copy for each damage, so that they never add up.
        Bytes bytes = intact;
        damage.apply(bytes);
        WriteFile("CHAR", bytes);
        bool looped = false;
        // The callback should not run at all. If the program does reach its loop, the posted
        // WM_CLOSE lets it end, and the test fails instead of hanging.
        int code = frames::RunProgram([&](int) {
            looped = true;
            testing_controls::PostHostMessage(WM_CLOSE, 0, 0);
        });
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(looped);
        EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
        EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
        const auto& boxes = testing_controls::MessageBoxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, "TORVAK");
        EXPECT_EQ(boxes[0].text, "DDLoadBitmap Char FAILED");
        const auto& lines = testing_controls::DebugLines();
        ASSERT_FALSE(lines.empty());
        // The Title line shows that the set-up got as far as the step before Char.
        EXPECT_EQ(lines.back().find("Char OK"), std::string::npos);
        EXPECT_NE(std::find(lines.begin(), lines.end(), "DDLoadBitmap Title OK\n"), lines.end());
    }
}

TEST_F(DamagedArtTest, IntactFilesStartTheGame)
{
    fs::copy_file(art / "CHAR.bmp", "CHAR");
    // Escape is posted at turn 3, and exactly three frames must have been shown by the time the
    // program ends with code 0.
    int code = frames::RunProgram([](int turn) {
        if (turn == 3) {
            testing_controls::PostHostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
        }
    });
    EXPECT_EQ(code, 0);
    EXPECT_EQ(testing_controls::FramesShown(), 3);
    EXPECT_TRUE(testing_controls::MessageBoxes().empty());
}
}  // namespace
