// The strict bitmap reader: what it reads from good bitmaps, and every kind of damage it refuses,
// both directly and through image loading.
#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "platform/standin/bmp.h"
#include "platform/gdi.h"
#include "platform/standin/gdi_objects.h"
#include "platform/headless/test_controls.h"
#include "tests/support/bitmap_bytes.h"

namespace {
using bitmap_bytes::Colour;
using bitmap_bytes::Picture;
using bitmap_bytes::PutDword;
using bitmap_bytes::PutWord;

// Builds small bitmaps in memory, as a file and as the packed form without a file header, and
// checks what the two readers make of them. Good pictures go through both forms, and ExpectRead
// compares the result with the Picture they were built from. Damaged ones start from
// EightBitPicture and are altered by a stored function. Such input must be refused with the output
// left as it was, and LoadImageA must then return null and leave no GDI object behind.
std::vector<Colour> Ramp(int count)
{
    std::vector<Colour> colours;
    for (int i = 0; i < count; ++i) {
        colours.push_back(
            {static_cast<BYTE>(i), static_cast<BYTE>(255 - i), static_cast<BYTE>(i * 3)});
    }
    return colours;
}

// The values stay below modulo, so they fit the bit depth, and they vary along the rows so that
// shifted or swapped pixels show. With modulo 16 they run 3, 10, 1, 8, 15, 6.
std::vector<BYTE> Indices(int width, int height, int modulo)
{
    std::vector<BYTE> indices;
    for (int i = 0; i < width * height; ++i) {
        indices.push_back(static_cast<BYTE>((i * 7 + 3) % modulo));
    }
    return indices;
}

// 5 x 3 at 8 bits, so every row carries three filler bytes.
Picture EightBitPicture()
{
    // The 0 is the used colour count, which in a bitmap header stands for the full table, here 256
    // entries.
    return Picture{5, 3, 8, 40, 0, Ramp(256), Indices(5, 3, 256)};
}

void ExpectRead(const Bitmap& bitmap, const Picture& picture, std::size_t coloursRead)
{
    // A negative height marks rows stored top first. The reader must report the plain row count,
    // so -3 is expected back as 3.
    int rows = picture.height < 0 ? -picture.height : picture.height;
    EXPECT_EQ(bitmap.width, picture.width);
    EXPECT_EQ(bitmap.height, rows);
    // The expected indices are listed top row first whichever way the rows were stored, so a
    // bottom-up bitmap has to be turned over by the reader.
    EXPECT_EQ(bitmap.pixels, picture.indices);
    for (std::size_t i = 0; i < 256; ++i) {
        // Entries past the table must come back black. The condition also keeps picture.colours
        // from being read past its end when it holds only 2 or 16 colours.
        Colour expected = i < coloursRead ? picture.colours[i] : Colour{0, 0, 0};
        const PALETTEENTRY& entry = bitmap.colours[i];
        // ASSERT leaves this helper at the first wrong entry, which avoids hundreds of failures
        // for one shifted table; the calling test goes on.
        ASSERT_EQ(entry.peRed, expected.red) << "entry " << i;
        ASSERT_EQ(entry.peGreen, expected.green) << "entry " << i;
        ASSERT_EQ(entry.peBlue, expected.blue) << "entry " << i;
        ASSERT_EQ(entry.peFlags, 0) << "entry " << i;
    }
}

// coloursRead is how many palette entries must match the picture; the rest of the 256 must be
// zero.
struct GoodCase {
    const char* name;
    Picture picture;
    std::size_t coloursRead;
};

TEST(BitmapReader, ReadsEveryAcceptedLayoutTopDown)
{
    Picture topDown = EightBitPicture();
    topDown.height = -3;
    Picture v4 = EightBitPicture();
    v4.headerSize = 108;
    Picture v5 = EightBitPicture();
    v5.headerSize = 124;
    // The pixels keep values such as 3 and 10, beyond the two colours given: the reader must pass
    // them through unchanged and not refuse the bitmap.
    Picture fewColours = EightBitPicture();
    fewColours.coloursUsed = 2;
    fewColours.colours = Ramp(2);
    // The header claims more colours than 8 bits can address while the picture still supplies 256,
    // so the reader must limit the count before it works out where the pixels start.
    Picture over256 = EightBitPicture();
    over256.coloursUsed = 257;
    Picture huge = EightBitPicture();
    huge.coloursUsed = 0xFFFFFFFFu;
    Picture fourBitOverCount{3, 2, 4, 40, 300, Ramp(16), Indices(3, 2, 16)};

    const GoodCase cases[] = {
        {"8 bits, bottom-up, padded rows", EightBitPicture(), 256},
        {"8 bits, top-down", topDown, 256},
        {"108-byte header", v4, 256},
        {"124-byte header", v5, 256},
        {"two colours used, the rest zero", fewColours, 2},
        {"257 colours taken as 256", over256, 256},
        {"a huge colour count taken as 256", huge, 256},
        {"4 bits, 300 colours taken as 16", fourBitOverCount, 16},
        {"4 bits, odd width", Picture{3, 2, 4, 40, 0, Ramp(16), Indices(3, 2, 16)}, 16},
        {"1 bit, ten wide", Picture{10, 3, 1, 40, 0, Ramp(2), Indices(10, 3, 2)}, 2},
        {"1 bit, one bit into a second word", Picture{33, 3, 1, 40, 0, Ramp(2), Indices(33, 3, 2)},
         2},
    };
    for (const GoodCase& good : cases) {
        SCOPED_TRACE(good.name);
        std::vector<BYTE> packed = bitmap_bytes::Packed(good.picture);
        Bitmap fromPacked;
        ASSERT_TRUE(platform::ReadPackedBitmap(packed.data(), packed.size(), fromPacked));
        ExpectRead(fromPacked, good.picture, good.coloursRead);

        std::vector<BYTE> file = bitmap_bytes::File(good.picture);
        Bitmap fromFile;
        ASSERT_TRUE(platform::ReadBitmapFile(file.data(), file.size(), fromFile));
        ExpectRead(fromFile, good.picture, good.coloursRead);
    }
}

TEST(BitmapReader, FileTakesItsPixelsAtTheGivenOffset)
{
    Picture picture = EightBitPicture();
    std::vector<BYTE> file = bitmap_bytes::File(picture);
    const std::size_t GAP = 6;
    // 14 + 40 + 1024 = 1078, where the pixels would start directly after the table; the gap moves
    // them to 1084.
    std::size_t pixelsAt = bitmap_bytes::FILE_HEADER_SIZE + 40 + 1024;
    // A reader that ignored the stored offset would take these six 0xAB bytes for the first pixels
    // and fail the comparison.
    file.insert(file.begin() + static_cast<long>(pixelsAt), GAP, 0xAB);
    PutDword(file, bitmap_bytes::FILE_PIXEL_OFFSET_AT, static_cast<DWORD>(pixelsAt + GAP));

    Bitmap bitmap;
    ASSERT_TRUE(platform::ReadBitmapFile(file.data(), file.size(), bitmap));
    ExpectRead(bitmap, picture, 256);
}

// Damage done to a good bitmap; `file` says whether it is the file form or the packed one.
struct DamagedCase {
    const char* name;
    bool file;
    // Alters the finished bytes in place, after the bitmap has been built whole, so a case differs
    // from a good bitmap by its own damage alone.
    std::function<void(std::vector<BYTE>&)> damage;
};

// The offset of the information header in either form.
std::size_t HeaderAt(bool file)
{
    return file ? bitmap_bytes::FILE_HEADER_SIZE : 0;
}

// The field is counted from the information header, so `file` must agree with the form of the case
// it is used in. The closure copies its arguments, as it runs after this function has returned.
std::function<void(std::vector<BYTE>&)> SetDword(bool file, std::size_t field, DWORD value)
{
    return [=](std::vector<BYTE>& bytes) { PutDword(bytes, HeaderAt(file) + field, value); };
}

std::function<void(std::vector<BYTE>&)> SetWord(bool file, std::size_t field, WORD value)
{
    return [=](std::vector<BYTE>& bytes) { PutWord(bytes, HeaderAt(file) + field, value); };
}

// Counts from the start of the buffer, so for the file form the size includes the 14 bytes of the
// file header.
std::function<void(std::vector<BYTE>&)> CutTo(std::size_t size)
{
    return [=](std::vector<BYTE>& bytes) { bytes.resize(size); };
}

std::function<void(std::vector<BYTE>&)> CutBy(std::size_t count)
{
    return [=](std::vector<BYTE>& bytes) { bytes.resize(bytes.size() - count); };
}

// The offset is computed when the damage is done, because a case such as "at the end" depends on
// the size of the finished file.
std::function<void(std::vector<BYTE>&)> SetPixelOffset(std::function<DWORD(std::size_t)> offset)
{
    return [=](std::vector<BYTE>& bytes) {
        PutDword(bytes, bitmap_bytes::FILE_PIXEL_OFFSET_AT, offset(bytes.size()));
    };
}

std::vector<DamagedCase> DamagedCases()
{
    using bitmap_bytes::BIT_COUNT_AT;
    using bitmap_bytes::COLOURS_USED_AT;
    using bitmap_bytes::COMPRESSION_AT;
    using bitmap_bytes::HEIGHT_AT;
    using bitmap_bytes::PLANES_AT;
    using bitmap_bytes::WIDTH_AT;
    // As a signed height this is -2^31, whose positive counterpart does not fit in 32 bits, so
    // simply negating it overflows. As a colour count it is 2^31, which times 4 bytes wraps to 0
    // in 32 bits.
    const DWORD MOST_NEGATIVE = 0x80000000u;
    const std::size_t TABLE_AT = 40;
    return {
        {"header size 12", false, SetDword(false, 0, 12)},
        {"header size 64", false, SetDword(false, 0, 64)},
        {"header size absurd", false, SetDword(false, 0, 0xFFFFFFF0u)},
        {"header size 0", false, SetDword(false, 0, 0)},
        {"two planes", false, SetWord(false, PLANES_AT, 2)},
        {"0 bits", false, SetWord(false, BIT_COUNT_AT, 0)},
        {"2 bits", false, SetWord(false, BIT_COUNT_AT, 2)},
        {"16 bits", false, SetWord(false, BIT_COUNT_AT, 16)},
        {"24 bits", false, SetWord(false, BIT_COUNT_AT, 24)},
        {"32 bits", false, SetWord(false, BIT_COUNT_AT, 32)},
        {"run-length 8", false, SetDword(false, COMPRESSION_AT, 1)},
        {"run-length 4", false, SetDword(false, COMPRESSION_AT, 2)},
        {"bit fields", false, SetDword(false, COMPRESSION_AT, 3)},
        {"compression absurd", false, SetDword(false, COMPRESSION_AT, 0xFFFFFFFFu)},
        {"width 0", false, SetDword(false, WIDTH_AT, 0)},
        {"width negative", false, SetDword(false, WIDTH_AT, static_cast<DWORD>(-5))},
        {"width -2^31", false, SetDword(false, WIDTH_AT, MOST_NEGATIVE)},
        {"width 16385", false, SetDword(false, WIDTH_AT, 16385)},
        {"height 0", false, SetDword(false, HEIGHT_AT, 0)},
        {"height -2^31", false, SetDword(false, HEIGHT_AT, MOST_NEGATIVE)},
        {"height 16385", false, SetDword(false, HEIGHT_AT, 16385)},
        {"height -16385", false, SetDword(false, HEIGHT_AT, static_cast<DWORD>(-16385))},
        {"16384 square in a small buffer", false,
         [](std::vector<BYTE>& bytes) {
             // Asks for 16384 x 16384 = 268435456 pixel bytes from a buffer of 40 + 1024 + 24 =
             // 1088.
             PutDword(bytes, WIDTH_AT, 16384);
             PutDword(bytes, HEIGHT_AT, static_cast<DWORD>(-16384));
         }},
        {"4 bits, 2^31 colours, table cut", false,
         [](std::vector<BYTE>& bytes) {
             PutWord(bytes, BIT_COUNT_AT, 4);
             PutDword(bytes, COLOURS_USED_AT, MOST_NEGATIVE);
             // Leaves 103 bytes, one short of the header and the 16 entries a 4-bit bitmap can
             // use.
             bytes.resize(TABLE_AT + 16 * 4 - 1);
         }},
        {"empty", false, CutTo(0)},
        {"shorter than the size field", false, CutTo(3)},
        {"header cut", false, CutTo(39)},
        {"table cut", false, CutTo(TABLE_AT + 1023)},
        {"no pixels", false, CutTo(TABLE_AT + 1024)},
        {"last filler byte missing", false, CutBy(1)},
        {"file: wrong magic", true, [](std::vector<BYTE>& bytes) { bytes[1] = 'A'; }},
        {"file: file header cut", true, CutTo(13)},
        {"file: information header cut", true, CutTo(14 + 39)},
        {"file: 24 bits", true, SetWord(true, BIT_COUNT_AT, 24)},
        {"file: pixels cut", true, CutBy(1)},
        {"file: pixel offset inside the table", true,
         SetPixelOffset([](std::size_t) { return 14 + 40 + 1020; })},
        {"file: pixel offset 0", true, SetPixelOffset([](std::size_t) { return 0; })},
        {"file: pixel offset at the end", true,
         SetPixelOffset([](std::size_t size) { return static_cast<DWORD>(size); })},
        {"file: pixel offset far past the end", true,
         SetPixelOffset([](std::size_t) { return 0xFFFFFFFFu; })},
        {"file: pixel offset leaves the rows short", true,
         SetPixelOffset([](std::size_t) { return 14 + 40 + 1024 + 1; })},
    };
}

// A sentinel the reader must leave alone.
Bitmap Untouched()
{
    Bitmap bitmap;
    bitmap.width = 77;
    bitmap.height = 5;
    // The flags value 4 is one the reader does not produce, since it writes 0 there, so an
    // overwritten entry can be told from an untouched one.
    bitmap.colours[0] = PALETTEENTRY{1, 2, 3, 4};
    bitmap.pixels = {9, 9};
    return bitmap;
}

// Gives each test a new directory under /tmp as its working directory, so the bare FILE_NAME
// refers to the same file in WriteFile, LoadImageA and TearDown.
class DamagedBitmap : public ::testing::Test {
protected:
    void SetUp() override
    {
        testing_controls::ResetPlatform();
        // A writable array, because mkdtemp replaces the six X characters in place with the name
        // it chose.
        char pattern[] = "/tmp/torvak_bmp_XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        directory = pattern;
        ASSERT_EQ(chdir(directory.c_str()), 0);
    }
    void TearDown() override
    {
        testing_controls::ResetPlatform();
        // The file goes first, since rmdir removes only an empty directory.
        unlink(FILE_NAME);
        rmdir(directory.c_str());
    }

    static void WriteFile(const std::vector<BYTE>& bytes)
    {
        // O_TRUNC matters because the cases share one file name: without it, a shorter case would
        // keep the tail of the one before, and a cut file would look whole.
        int file = open(FILE_NAME, O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(file, 0);
        ASSERT_EQ(write(file, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        close(file);
    }

    static constexpr const char* FILE_NAME = "DAMAGED.bmp";
    std::string directory;
};

TEST_F(DamagedBitmap, IsRefusedWholeByTheReaderAndByImageLoading)
{
    for (const DamagedCase& damaged : DamagedCases()) {
        SCOPED_TRACE(damaged.name);
        Picture picture = EightBitPicture();
        std::vector<BYTE> built =
            damaged.file ? bitmap_bytes::File(picture) : bitmap_bytes::Packed(picture);
        damaged.damage(built);
        // An allocation of exactly the damaged size, so a read past its end is caught.
        std::vector<BYTE> bytes(built.begin(), built.end());

        // Filled beforehand, so that a reader which stores a width or some colours before it finds
        // the damage is caught by the comparisons below.
        Bitmap out = Untouched();
        bool read = damaged.file ? platform::ReadBitmapFile(bytes.data(), bytes.size(), out)
                                 : platform::ReadPackedBitmap(bytes.data(), bytes.size(), out);
        EXPECT_FALSE(read);
        Bitmap sentinel = Untouched();
        EXPECT_EQ(out.width, sentinel.width);
        EXPECT_EQ(out.height, sentinel.height);
        EXPECT_EQ(out.pixels, sentinel.pixels);
        EXPECT_EQ(out.colours[0].peFlags, sentinel.colours[0].peFlags);

        // Counted before the load, so that an object created and then left behind by a refused
        // load shows as a difference.
        int liveBefore = testing_controls::LiveGdiObjects();
        HANDLE image = nullptr;
        if (damaged.file) {
            WriteFile(bytes);
            image = LoadImageA(nullptr, FILE_NAME, IMAGE_BITMAP, 0, 0,
                               LR_CREATEDIBSECTION | LR_LOADFROMFILE);
        } else {
            // The packed form is what a bitmap resource holds, so it is loaded by resource name;
            // LR_LOADFROMFILE above makes the name a path instead.
            testing_controls::SetResources({{"DAMAGED", bytes}});
            image = LoadImageA(nullptr, "DAMAGED", IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
        }
        EXPECT_EQ(image, nullptr);
        EXPECT_EQ(testing_controls::LiveGdiObjects(), liveBefore);
    }
}
}  // namespace
