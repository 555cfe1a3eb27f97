// The damaged bitmap files: a small sound bitmap, then the same with one thing wrong at a time.
#include "tests/support/damaged_bitmaps.h"

#include <cctype>
#include <climits>
#include <cstdint>

#include "tests/support/bitmap_bytes.h"

namespace damaged_bitmaps {
namespace {
using bitmap_bytes::Picture;

// Builds the list of test files and the verdict expected for each from the image reader and from
// the palette loader. Cases() starts the work once, and MakeCases runs the Add functions, each
// covering one kind of damage. Many cases take a fresh copy of Sound() and overwrite one header
// field or cut off its end; others are drawn anew by MakePicture, and Written works out their
// verdicts. Expected pixels come from the same IndexAt that fills the pictures, so the two stay in
// step, but literal byte counts in the cases do not follow a change of WIDTH or HEIGHT.
constexpr int WIDTH = 6;
constexpr int HEIGHT = 4;
constexpr int FULL_TABLE = 256;
constexpr int LARGEST_SIDE = 16384;
// Red and blue always differ, so a colour left unswapped never passes for a swapped one.
constexpr BYTE BLUE_MIX = 0xA5;
constexpr DWORD HUGE_COUNT = 0xFFFFFFFFu;
constexpr DWORD ABSURD_HEADER_SIZE = 0xFFFFFFFFu;
constexpr DWORD ABSURD_COMPRESSION = 0xFFFFFFFFu;
constexpr WORD ABSURD_BIT_COUNT = 0xFFFF;
constexpr DWORD LAST_COMPRESSION = 6;

// The field offsets in bitmap_bytes count from the information header, while the patches here
// count from the start of the file. Each therefore gains 14 bytes, which puts the width at 18 and
// the bit count at 28. FILE_PIXEL_OFFSET_AT is used as it is, because that field lies in the file
// header itself.
constexpr std::size_t FILE_HEADER = bitmap_bytes::FILE_HEADER_SIZE;
constexpr std::size_t HEADER_SIZE_AT = FILE_HEADER;
constexpr std::size_t WIDTH_AT = FILE_HEADER + bitmap_bytes::WIDTH_AT;
constexpr std::size_t HEIGHT_AT = FILE_HEADER + bitmap_bytes::HEIGHT_AT;
constexpr std::size_t PLANES_AT = FILE_HEADER + bitmap_bytes::PLANES_AT;
constexpr std::size_t BIT_COUNT_AT = FILE_HEADER + bitmap_bytes::BIT_COUNT_AT;
constexpr std::size_t COMPRESSION_AT = FILE_HEADER + bitmap_bytes::COMPRESSION_AT;
constexpr std::size_t COLOURS_USED_AT = FILE_HEADER + bitmap_bytes::COLOURS_USED_AT;
constexpr std::size_t TABLE_ENTRY = 4;

constexpr PaletteVerdict WHOLE_TABLE{FULL_TABLE, FULL_TABLE};
// A header the palette loader does not take: the 1024 bytes after the headers stay as read.
constexpr PaletteVerdict READ_UNSWAPPED{0, FULL_TABLE};
// No entry is read from the file, so the whole palette keeps the ramp.
constexpr PaletteVerdict RAMP{0, 0};
constexpr ImageVerdict REFUSED{};

// Every index of a picture, so its corners tell the row order apart.
BYTE IndexAt(int x, int y, int width, int colours)
{
    // The step of 7 shares no factor with 2, 16 or 256, so the indices run through the whole table
    // before they repeat. In the 6x4 picture with 256 colours the corners are 1 and 36 on top, 127
    // and 162 below. `colours` must not be 0, as it is the divisor.
    return static_cast<BYTE>((1 + 7 * (std::int64_t{y} * width + x)) % colours);
}

// The indices are laid out top-down whatever the sign of the height; that sign only tells Packed
// in which order to store the rows. `colours` sets both the table's length and the range of the
// indices, while `coloursUsed` is just the number written in the header, where 0 leaves the count
// to the bit depth.
Picture MakePicture(int width, int height, int bits, int colours, DWORD coloursUsed = 0)
{
    Picture picture;
    picture.width = width;
    picture.height = height;
    picture.bits = bits;
    picture.coloursUsed = coloursUsed;
    for (int i = 0; i < colours; ++i) {
        auto level = static_cast<BYTE>(i);
        picture.colours.push_back(
            {level, static_cast<BYTE>(255 - i), static_cast<BYTE>(level ^ BLUE_MIX)});
    }
    int rows = height < 0 ? -height : height;
    for (int y = 0; y < rows; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.indices.push_back(IndexAt(x, y, width, colours));
        }
    }
    return picture;
}

// Takes the height without its sign, since the verdict describes the picture after loading. A
// negative height would put the bottom-right corner on a row that does not exist.
ImageVerdict ReadAs(int width, int height, int colours)
{
    return {true, width, height, IndexAt(0, 0, width, colours),
            IndexAt(width - 1, height - 1, width, colours)};
}

// The file has 1110 bytes: 14 and 40 for the headers, 1024 for the table, and 4 rows of 8 bytes,
// each row being 6 pixels padded to a multiple of 4.
std::vector<BYTE> Sound()
{
    return bitmap_bytes::File(MakePicture(WIDTH, HEIGHT, 8, FULL_TABLE));
}

const ImageVerdict SOUND_IMAGE = ReadAs(WIDTH, HEIGHT, FULL_TABLE);

// Changes the four bytes at `at`, counted from the start of the file, and nothing else. The table
// and pixels keep their places and the file its length, so the header may then disagree with what
// follows it.
std::vector<BYTE> WithDword(std::size_t at, DWORD value)
{
    std::vector<BYTE> bytes = Sound();
    bitmap_bytes::PutDword(bytes, at, value);
    return bytes;
}

std::vector<BYTE> WithWord(std::size_t at, WORD value)
{
    std::vector<BYTE> bytes = Sound();
    bitmap_bytes::PutWord(bytes, at, value);
    return bytes;
}

// Copies rather than shrinking in place: the optimiser misreads a shrinking resize as an overflow.
std::vector<BYTE> CutTo(std::size_t size)
{
    // `size` must not exceed the 1110 bytes of the sound file, or the end of the copied range
    // would lie beyond the vector.
    const std::vector<BYTE> bytes = Sound();
    return std::vector<BYTE>(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(size));
}

std::vector<BYTE> CutBy(std::size_t count)
{
    return CutTo(Sound().size() - count);
}

// Gives the file size that holds the headers and that many whole entries: 10 entries end at 54 +
// 40 = 94, and all 256 at 1078, where the pixels start.
std::size_t TableEntriesAt(std::size_t entries)
{
    return PALETTE_TABLE_AT + entries * TABLE_ENTRY;
}

// The entries a file holds from the table's place on, as far as the loader reads.
int EntriesIn(const std::vector<BYTE>& bytes)
{
    // Returning here also keeps the unsigned subtraction below from wrapping round for files
    // shorter than 54 bytes.
    if (bytes.size() <= PALETTE_TABLE_AT) {
        return 0;
    }
    // The division drops an entry that is only partly there. Pixel bytes count as entries too,
    // because the loader reads on past a short table: the sound file gives 1056 / 4 = 264, which
    // is then limited to 256.
    std::size_t entries = (bytes.size() - PALETTE_TABLE_AT) / TABLE_ENTRY;
    return entries > FULL_TABLE ? FULL_TABLE : static_cast<int>(entries);
}

// A picture written as it is: read as drawn, its table taken up to what the file holds.
Case Written(const std::string& name, const Picture& picture, int colours)
{
    std::vector<BYTE> bytes = bitmap_bytes::File(picture);
    int rows = picture.height < 0 ? -picture.height : picture.height;
    // A short table is followed directly by pixels, which the loader takes in as unswapped
    // entries. The 1-bit 6x4 file has 8 bytes of table and 16 of pixels, so 6 entries are read and
    // only the first 2 are swapped. This holds for 40-byte headers, where the table does start at
    // byte 54.
    int entries = EntriesIn(bytes);
    return {name,
            bytes,
            ReadAs(picture.width, rows, colours),
            {colours < entries ? colours : entries, entries}};
}

void AddShortFiles(std::vector<Case>& cases)
{
    cases.push_back({"empty", {}, REFUSED, RAMP});
    cases.push_back({"three bytes", CutTo(3), REFUSED, RAMP});
    cases.push_back({"file header only", CutTo(FILE_HEADER), REFUSED, RAMP});
    cases.push_back({"cut inside the information header", CutTo(FILE_HEADER + 20), REFUSED, RAMP});
    cases.push_back({"headers only", CutTo(PALETTE_TABLE_AT), REFUSED, RAMP});
    cases.push_back(
        {"colour table cut after 10 entries", CutTo(TableEntriesAt(10)), REFUSED, {10, 10}});
    // The two bytes left of the eleventh entry do not make a whole one, so the verdict is the same
    // as for a cut exactly after 10.
    cases.push_back(
        {"colour table cut inside entry 10", CutTo(TableEntriesAt(10) + 2), REFUSED, {10, 10}});
    cases.push_back(
        {"colour table whole, no pixels", CutTo(TableEntriesAt(FULL_TABLE)), REFUSED, WHOLE_TABLE});
    cases.push_back({"pixel array one byte short", CutBy(1), REFUSED, WHOLE_TABLE});
    // A stored row takes 8 bytes here, not 6, because of the padding.
    cases.push_back({"pixel array one row short", CutBy(8), REFUSED, WHOLE_TABLE});
}

void AddHeaderSizes(std::vector<Case>& cases)
{
    const std::pair<const char*, DWORD> refusedSizes[] = {
        {"header size 0", 0},
        {"header size 12", 12},
        {"header size 64", 64},
        {"header size absurd", ABSURD_HEADER_SIZE},
    };
    for (const auto& [name, size] : refusedSizes) {
        // Only the size field changes; the header still takes 40 bytes and the table still starts
        // at byte 54.
        cases.push_back({name, WithDword(HEADER_SIZE_AT, size), REFUSED, READ_UNSWAPPED});
    }
    for (DWORD size : {DWORD{108}, DWORD{124}}) {
        Picture picture = MakePicture(WIDTH, HEIGHT, 8, FULL_TABLE);
        // Here the header really grows, and the pixel offset with it, so the image reads normally.
        // The table moves to byte 122 for a size of 108, but the palette loader still reads from
        // byte 54 and so picks up header bytes first.
        picture.headerSize = size;
        cases.push_back({"header size " + std::to_string(size), bitmap_bytes::File(picture),
                         SOUND_IMAGE, READ_UNSWAPPED});
    }
}

void AddBitCounts(std::vector<Case>& cases)
{
    // With no colour count given the table has 2 to the power of the bits: one entry for 0 bits.
    const std::pair<WORD, int> refusedCounts[] = {
        {0, 1}, {2, 4}, {7, 128}, {16, 0}, {24, 0}, {32, 0}, {ABSURD_BIT_COUNT, 0},
    };
    // The file keeps its 256 entries, so all of them are read even when fewer are swapped: 7 bits
    // give 128 swapped entries and 128 left as stored.
    for (const auto& [bits, swapped] : refusedCounts) {
        cases.push_back({"bit count " + std::to_string(bits),
                         WithWord(BIT_COUNT_AT, bits),
                         REFUSED,
                         {swapped, FULL_TABLE}});
    }
    cases.push_back(Written("bit count 1", MakePicture(WIDTH, HEIGHT, 1, 2), 2));
    cases.push_back(Written("bit count 4", MakePicture(WIDTH, HEIGHT, 4, 16), 16));
    cases.push_back({"bit count 8", Sound(), SOUND_IMAGE, WHOLE_TABLE});
}

void AddCompressions(std::vector<Case>& cases)
{
    // The palette verdict stays whole throughout, as the compression field matters to the image
    // reader alone.
    for (DWORD compression = 1; compression <= LAST_COMPRESSION; ++compression) {
        cases.push_back({"compression " + std::to_string(compression),
                         WithDword(COMPRESSION_AT, compression), REFUSED, WHOLE_TABLE});
    }
    cases.push_back({"compression absurd", WithDword(COMPRESSION_AT, ABSURD_COMPRESSION), REFUSED,
                     WHOLE_TABLE});
    cases.push_back({"two planes", WithWord(PLANES_AT, 2), REFUSED, WHOLE_TABLE});
}

void AddColourCounts(std::vector<Case>& cases)
{
    // The header names 16 colours, so the pixels follow after 64 bytes of table. Their 32 bytes
    // are read as 8 more entries, giving 16 swapped out of 24 read.
    cases.push_back(
        Written("16 colours in an 8-bit file", MakePicture(WIDTH, HEIGHT, 8, 16, 16), 16));
    cases.push_back(Written("256 colours given",
                            MakePicture(WIDTH, HEIGHT, 8, FULL_TABLE, FULL_TABLE), FULL_TABLE));
    // More colours than the bits can index: the table is read as 256 entries.
    cases.push_back({"257 colours", WithDword(COLOURS_USED_AT, 257), SOUND_IMAGE, WHOLE_TABLE});
    cases.push_back(
        {"huge colour count", WithDword(COLOURS_USED_AT, HUGE_COUNT), SOUND_IMAGE, WHOLE_TABLE});
}

void AddSides(std::vector<Case>& cases)
{
    const std::pair<const char*, std::int32_t> sides[] = {
        {"0", 0},
        {"16384", LARGEST_SIDE},
        {"16385", LARGEST_SIDE + 1},
        {"-16384", -LARGEST_SIDE},
        {"-16385", -LARGEST_SIDE - 1},
        {"INT32_MIN", INT32_MIN},
        {"INT32_MAX", INT32_MAX},
    };
    // In the small file even the largest side that is allowed leaves the pixels short.
    for (const auto& [name, side] : sides) {
        // The conversion keeps the two's complement bits, so a negative side is stored as a signed
        // 32-bit field would hold it.
        auto value = static_cast<DWORD>(side);
        cases.push_back(
            {std::string("width ") + name, WithDword(WIDTH_AT, value), REFUSED, WHOLE_TABLE});
        cases.push_back(
            {std::string("height ") + name, WithDword(HEIGHT_AT, value), REFUSED, WHOLE_TABLE});
    }
    // A negative width is refused, whereas a negative height is a valid way to store rows
    // top-down.
    cases.push_back(
        {"width -1", WithDword(WIDTH_AT, static_cast<DWORD>(-1)), REFUSED, WHOLE_TABLE});
    // One row stored top-down: the first row of the file, which holds the picture's bottom row.
    cases.push_back({"height -1",
                     WithDword(HEIGHT_AT, static_cast<DWORD>(-1)),
                     {true, WIDTH, 1, IndexAt(0, HEIGHT - 1, WIDTH, FULL_TABLE),
                      IndexAt(WIDTH - 1, HEIGHT - 1, WIDTH, FULL_TABLE)},
                     WHOLE_TABLE});
    // These two files hold all their pixels, so they show that a side of 16384 is itself accepted.
    cases.push_back(Written("16384 wide, one row of 1 bit", MakePicture(LARGEST_SIDE, 1, 1, 2), 2));
    cases.push_back(Written("16384 high, top-down, one column",
                            MakePicture(1, -LARGEST_SIDE, 8, FULL_TABLE), FULL_TABLE));
}

void AddLayouts(std::vector<Case>& cases)
{
    cases.push_back(
        Written("top-down, 8 bits", MakePicture(WIDTH, -HEIGHT, 8, FULL_TABLE), FULL_TABLE));
    cases.push_back(Written("top-down, 4 bits", MakePicture(WIDTH, -HEIGHT, 4, 16), 16));

    std::vector<BYTE> wrongMagic = Sound();
    wrongMagic[1] = 'A';
    // The palette loader does not look at the file header.
    cases.push_back({"wrong magic", wrongMagic, REFUSED, WHOLE_TABLE});
    std::vector<BYTE> bytes = Sound();
    // The offset equals the file's size, 1110, so not one pixel byte is left after it.
    cases.push_back(
        {"pixel offset past the end",
         WithDword(bitmap_bytes::FILE_PIXEL_OFFSET_AT, static_cast<DWORD>(bytes.size())), REFUSED,
         WHOLE_TABLE});
    // The offset is 454, and the 656 bytes after it would be plenty for 32 bytes of pixels. The
    // refusal therefore rests on where the offset points, not on a lack of data.
    cases.push_back(
        {"pixel offset inside the table",
         WithDword(bitmap_bytes::FILE_PIXEL_OFFSET_AT, static_cast<DWORD>(TableEntriesAt(100))),
         REFUSED, WHOLE_TABLE});
}

std::vector<Case> MakeCases()
{
    std::vector<Case> cases;
    AddShortFiles(cases);
    AddHeaderSizes(cases);
    AddBitCounts(cases);
    AddCompressions(cases);
    AddColourCounts(cases);
    AddSides(cases);
    AddLayouts(cases);
    return cases;
}
}  // namespace

const std::vector<Case>& Cases()
{
    // Built on the first call and kept until the program ends, so references to the cases stay
    // valid. Call it only after this file's constants are initialised, since the cases copy
    // SOUND_IMAGE.
    static const std::vector<Case> cases = MakeCases();
    return cases;
}

std::string FileName(const Case& damaged)
{
    std::string name;
    for (char c : damaged.name) {
        // Each replaced character leaves its own underscore, which keeps "width 16384" and "width
        // -16384" apart as width_16384.bmp and width__16384.bmp. Names that differ only in which
        // punctuation they use would collide. The cast is needed because isalnum is undefined for
        // negative char values.
        name += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
    }
    return name + ".bmp";
}

}  // namespace damaged_bitmaps
