// Turning the 8-bit picture into 32-bit pixels: each row converter beside a plain lookup, every
// pixel through the palette, whole-pixel blocks at each scale, nothing written outside the rows
// it owns, the smooth shrink beside a plain reference, and redrawing only what changed giving
// the same pixels as drawing it all.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <random>
#include <vector>

#include "platform/headless/picture_reference.h"
#include "platform/host/picture.h"
#include "platform/host/picture_rows.h"

namespace {

// The one display mode's picture.
constexpr int PICTURE_WIDTH = 640;
constexpr int PICTURE_HEIGHT = 480;
constexpr std::uint32_t UNTOUCHED = 0xDEADBEEFu;
constexpr int PALETTE_SIZE = 256;
constexpr int SOURCE_PADDING = 24;

// Neighbouring pixels differ and every index appears, so a lookup off by one place shows.
std::vector<BYTE> Picture(int pitch)
{
    std::vector<BYTE> pixels(static_cast<std::size_t>(pitch) * PICTURE_HEIGHT, 0);
    for (int y = 0; y < PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < PICTURE_WIDTH; ++x) {
            pixels[y * pitch + x] = static_cast<BYTE>(x * 7 + y * 13);
        }
    }
    return pixels;
}

std::vector<PALETTEENTRY> Palette()
{
    std::vector<PALETTEENTRY> palette(PALETTE_SIZE);
    for (int i = 0; i < PALETTE_SIZE; ++i) {
        // Flags must not leak into the pixel.
        palette[i] = {static_cast<BYTE>(i), static_cast<BYTE>(i ^ 0x5A), static_cast<BYTE>(255 - i),
                      0x77};
    }
    return palette;
}

std::uint32_t Expected(const PALETTEENTRY& entry)
{
    return 0xFF000000u | (std::uint32_t{entry.peRed} << 16) | (std::uint32_t{entry.peGreen} << 8) |
           entry.peBlue;
}

// Each converter the processor can run against a lookup written out here, and so each against
// the others: the picture code uses only the one the processor picks. Random tables and rows, at
// every count up to a few vectors and from every alignment, reach each path's tails.
struct Converter {
    const char* name;
    std::function<platform::RowConverter()> find;
};

class ConvertRow : public ::testing::TestWithParam<Converter> {};

TEST_P(ConvertRow, LooksUpEveryCountFromEveryAlignmentAndWritesNothingPast)
{
    constexpr int LONGEST_SHORT_ROW = 80;
    constexpr int ALIGNMENTS = 16;
    constexpr int TABLES = 4;
    constexpr unsigned LONGEST_RUN = 17;
    const platform::RowConverter convert = GetParam().find();
    if (convert == nullptr) {
        GTEST_SKIP() << "this processor cannot run the " << GetParam().name << " converter";
    }
    std::mt19937 random(PICTURE_WIDTH);
    std::vector<int> counts;
    for (int count = 0; count <= LONGEST_SHORT_ROW; ++count) {
        counts.push_back(count);
    }
    counts.push_back(PICTURE_WIDTH);

    for (int round = 0; round < TABLES; ++round) {
        platform::PaletteTable table;
        for (std::uint32_t& entry : table) {
            entry = static_cast<std::uint32_t>(random());
        }
        // Every other row in runs of one index, some a pixel short of a group of eight or a pixel
        // over, where a converter may take a group as one colour.
        std::vector<BYTE> source(PICTURE_WIDTH + ALIGNMENTS);
        const bool inRuns = round % 2 == 1;
        for (std::size_t x = 0; x < source.size();) {
            const BYTE index = static_cast<BYTE>(random());
            const std::size_t length = inRuns ? 1 + random() % LONGEST_RUN : 1;
            for (std::size_t end = std::min(source.size(), x + length); x < end; ++x) {
                source[x] = index;
            }
        }
        // Both ends of the table, where a lookup that wraps or ignores the high bits goes wrong.
        source[0] = 0;
        source[1] = PALETTE_SIZE - 1;
        for (int count : counts) {
            for (int offset = 0; offset < ALIGNMENTS; ++offset) {
                std::vector<std::uint32_t> dest(static_cast<std::size_t>(count) + 1, UNTOUCHED);
                convert(source.data() + offset, table, count, dest.data());
                std::vector<std::uint32_t> wanted(dest.size(), UNTOUCHED);
                for (int x = 0; x < count; ++x) {
                    wanted[x] = table[source[offset + x]];
                }
                ASSERT_EQ(dest, wanted) << count << " pixels from offset " << offset;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryPath, ConvertRow,
    ::testing::Values(
        Converter{"plain", [] { return platform::ConvertRowByLoads; }},
        Converter{"avx2", [] { return platform::VectorRowConverter(platform::VectorPath::Avx2); }},
        Converter{"avx512",
                  [] { return platform::VectorRowConverter(platform::VectorPath::Avx512); }}),
    [](const ::testing::TestParamInfo<Converter>& info) { return info.param.name; });

struct Layout {
    int scale;
    int paddingPixels;  // after each destination row
};

class ConvertPictureAt : public ::testing::TestWithParam<Layout> {};

TEST_P(ConvertPictureAt, WritesEveryBlockThroughThePaletteAndNothingElse)
{
    const Layout layout = GetParam();
    const int sourcePitch = PICTURE_WIDTH + SOURCE_PADDING;
    const std::vector<BYTE> picture = Picture(sourcePitch);
    const std::vector<PALETTEENTRY> palette = Palette();
    const int width = PICTURE_WIDTH * layout.scale;
    const int height = PICTURE_HEIGHT * layout.scale;
    const int destPixelsPerRow = width + layout.paddingPixels;
    std::vector<std::uint32_t> dest(static_cast<std::size_t>(destPixelsPerRow) * height, UNTOUCHED);

    platform::ConvertPicture({picture.data(), PICTURE_WIDTH, PICTURE_HEIGHT, sourcePitch},
                             palette.data(), layout.scale, dest.data(),
                             destPixelsPerRow * static_cast<int>(sizeof(std::uint32_t)));

    int wrong = 0;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < destPixelsPerRow; ++x) {
            const std::uint32_t shown = dest[static_cast<std::size_t>(y) * destPixelsPerRow + x];
            const std::uint32_t wanted =
                x < width
                    ? Expected(
                          palette[picture[(y / layout.scale) * sourcePitch + x / layout.scale]])
                    : UNTOUCHED;
            if (shown != wanted && wrong++ == 0) {
                ADD_FAILURE() << "first wrong pixel at " << x << "," << y << ": " << std::hex
                              << shown << " instead of " << wanted;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

INSTANTIATE_TEST_SUITE_P(Scales, ConvertPictureAt,
                         ::testing::Values(Layout{1, 0}, Layout{1, 5}, Layout{2, 0}, Layout{2, 3},
                                           Layout{3, 1}));

TEST(ConvertPicture, TakesThePaletteOfEachCall)
{
    const std::vector<BYTE> picture = Picture(PICTURE_WIDTH);
    std::vector<PALETTEENTRY> palette = Palette();
    std::vector<std::uint32_t> dest(PICTURE_WIDTH * PICTURE_HEIGHT);
    const int destPitch = PICTURE_WIDTH * static_cast<int>(sizeof(std::uint32_t));
    platform::ConvertPicture({picture.data(), PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH},
                             palette.data(), 1, dest.data(), destPitch);

    palette[picture[0]] = {1, 2, 3, 0};
    platform::ConvertPicture({picture.data(), PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH},
                             palette.data(), 1, dest.data(), destPitch);
    EXPECT_EQ(dest[0], 0xFF010203u);
}

struct ViewSize {
    int width;
    int height;
};

void PrintTo(const ViewSize& size, std::ostream* out)
{
    *out << size.width << "x" << size.height;
}

std::vector<std::uint32_t> DrawnWhole(const std::vector<BYTE>& picture,
                                      const std::vector<PALETTEENTRY>& palette, ViewSize size)
{
    platform::PictureView view;
    platform::SizePictureView(view, PICTURE_WIDTH, PICTURE_HEIGHT, size.width, size.height);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(size.width) * size.height);
    platform::DrawPicture(view, {picture.data(), PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH},
                          palette.data(), pixels.data(),
                          size.width * static_cast<int>(sizeof(std::uint32_t)));
    return pixels;
}

// Channel by channel, the picture sampled linearly in both directions at the centres of the
// output pixels, in floating point.
double LineSample(double position, int length, int* first, int* second)
{
    const double clamped = std::clamp(position, 0.0, static_cast<double>(length - 1));
    *first = static_cast<int>(std::floor(clamped));
    *second = std::min(*first + 1, length - 1);
    return clamped - *first;
}

double ReferenceChannel(const std::vector<BYTE>& picture, const std::vector<PALETTEENTRY>& palette,
                        ViewSize size, int x, int y, int shift)
{
    int left, right, top, bottom;
    const double across =
        LineSample((x + 0.5) * PICTURE_WIDTH / size.width - 0.5, PICTURE_WIDTH, &left, &right);
    const double down =
        LineSample((y + 0.5) * PICTURE_HEIGHT / size.height - 0.5, PICTURE_HEIGHT, &top, &bottom);
    auto channel = [&](int pictureX, int pictureY) {
        const BYTE index = picture[pictureY * PICTURE_WIDTH + pictureX];
        return static_cast<double>((Expected(palette[index]) >> shift) & 0xFF);
    };
    const double upper = channel(left, top) * (1 - across) + channel(right, top) * across;
    const double lower = channel(left, bottom) * (1 - across) + channel(right, bottom) * across;
    return upper * (1 - down) + lower * down;
}

class ShrinkTo : public ::testing::TestWithParam<ViewSize> {};

// Rounding twice with 8-bit weights stays within two steps of the exact value.
TEST_P(ShrinkTo, MatchesALinearSampleOfThePicture)
{
    constexpr double TOLERANCE = 2.0;
    const ViewSize size = GetParam();
    const std::vector<BYTE> picture = Picture(PICTURE_WIDTH);
    const std::vector<PALETTEENTRY> palette = Palette();
    const std::vector<std::uint32_t> shown = DrawnWhole(picture, palette, size);

    int wrong = 0;
    for (int y = 0; y < size.height; ++y) {
        for (int x = 0; x < size.width; ++x) {
            const std::uint32_t pixel = shown[static_cast<std::size_t>(y) * size.width + x];
            bool close = (pixel >> 24) == 0xFF;
            for (int shift : {0, 8, 16}) {
                const double wanted = ReferenceChannel(picture, palette, size, x, y, shift);
                close = close && std::abs(((pixel >> shift) & 0xFF) - wanted) <= TOLERANCE;
            }
            if (!close && wrong++ == 0) {
                ADD_FAILURE() << "first wrong pixel at " << x << "," << y << ": " << std::hex
                              << pixel;
            }
        }
    }
    EXPECT_EQ(wrong, 0);
}

// The places of a 600x400 window and of a 640x479 one, and two deeper shrinks.
INSTANTIATE_TEST_SUITE_P(Screens, ShrinkTo,
                         ::testing::Values(ViewSize{533, 400}, ViewSize{638, 479},
                                           ViewSize{400, 300}, ViewSize{213, 160}));

class RedrawAt : public ::testing::TestWithParam<ViewSize> {};

// What the window holds: the drawn rectangles copied out after each frame, as the host does.
void CopyRects(const std::vector<platform::ShownRect>& rects,
               const std::vector<std::uint32_t>& from, ViewSize size,
               std::vector<std::uint32_t>& to)
{
    for (const platform::ShownRect& rect : rects) {
        ASSERT_TRUE(rect.x >= 0 && rect.y >= 0 && rect.width > 0 && rect.height > 0 &&
                    rect.x + rect.width <= size.width && rect.y + rect.height <= size.height);
        for (int y = rect.y; y < rect.y + rect.height; ++y) {
            const std::size_t start = static_cast<std::size_t>(y) * size.width + rect.x;
            std::copy_n(from.begin() + start, rect.width, to.begin() + start);
        }
    }
}

// Sprites moving, single pixels at the edges, and now and then a new palette.
void ChangePicture(std::mt19937& random, std::vector<BYTE>& picture,
                   std::vector<PALETTEENTRY>& palette)
{
    constexpr int MAX_SPRITE = 40;
    const int sprites = std::uniform_int_distribution<int>(0, 4)(random);
    for (int i = 0; i < sprites; ++i) {
        const int width = std::uniform_int_distribution<int>(1, MAX_SPRITE)(random);
        const int height = std::uniform_int_distribution<int>(1, MAX_SPRITE)(random);
        const int left = std::uniform_int_distribution<int>(0, PICTURE_WIDTH - width)(random);
        const int top = std::uniform_int_distribution<int>(0, PICTURE_HEIGHT - height)(random);
        const auto value = static_cast<BYTE>(random());
        for (int y = top; y < top + height; ++y) {
            std::fill_n(picture.begin() + y * PICTURE_WIDTH + left, width, value);
        }
    }
    const int corner = std::uniform_int_distribution<int>(0, 3)(random);
    const int x = corner % 2 == 0 ? 0 : PICTURE_WIDTH - 1;
    const int y = corner / 2 == 0 ? 0 : PICTURE_HEIGHT - 1;
    picture[y * PICTURE_WIDTH + x] = static_cast<BYTE>(random());
    if (random() % 8 == 0) {
        palette[random() % PALETTE_SIZE].peGreen ^= 0x81;
    }
}

TEST_P(RedrawAt, ChangedRowsOnlyGiveTheSamePixelsAsDrawingItAll)
{
    constexpr int FRAMES = 40;
    const ViewSize size = GetParam();
    std::vector<BYTE> picture = Picture(PICTURE_WIDTH);
    std::vector<PALETTEENTRY> palette = Palette();
    platform::PictureView view;
    platform::SizePictureView(view, PICTURE_WIDTH, PICTURE_HEIGHT, size.width, size.height);
    const std::size_t pixelCount = static_cast<std::size_t>(size.width) * size.height;
    std::vector<std::uint32_t> composed(pixelCount, UNTOUCHED);
    std::vector<std::uint32_t> window(pixelCount, UNTOUCHED);
    std::mt19937 random(size.width * 7919 + size.height);

    for (int frame = 0; frame < FRAMES; ++frame) {
        SCOPED_TRACE(frame);
        const std::vector<platform::ShownRect>& rects = platform::DrawPicture(
            view, {picture.data(), PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH}, palette.data(),
            composed.data(), size.width * static_cast<int>(sizeof(std::uint32_t)));
        CopyRects(rects, composed, size, window);
        ASSERT_TRUE(window == DrawnWhole(picture, palette, size));
        ChangePicture(random, picture, palette);
    }
}

TEST_P(RedrawAt, AnUnchangedPictureDrawsNothingAndOnePixelLittle)
{
    const ViewSize size = GetParam();
    std::vector<BYTE> picture = Picture(PICTURE_WIDTH);
    const std::vector<PALETTEENTRY> palette = Palette();
    platform::PictureView view;
    platform::SizePictureView(view, PICTURE_WIDTH, PICTURE_HEIGHT, size.width, size.height);
    std::vector<std::uint32_t> composed(static_cast<std::size_t>(size.width) * size.height);
    auto draw = [&] {
        return platform::DrawPicture(
            view, {picture.data(), PICTURE_WIDTH, PICTURE_HEIGHT, PICTURE_WIDTH}, palette.data(),
            composed.data(), size.width * static_cast<int>(sizeof(std::uint32_t)));
    };
    draw();
    EXPECT_TRUE(draw().empty());

    // A pixel that the 80x60 view samples too: shrunk eightfold, it skips most rows and columns.
    picture[204 * PICTURE_WIDTH + 300] ^= 1;
    const std::vector<platform::ShownRect> rects = draw();
    ASSERT_EQ(rects.size(), 1u);
    // One compared word of the picture and a pixel of blend margin either side, as scaled.
    const double across = static_cast<double>(size.width) / PICTURE_WIDTH;
    const double down = static_cast<double>(size.height) / PICTURE_HEIGHT;
    EXPECT_LE(rects[0].width, std::ceil(10 * across));
    EXPECT_LE(rects[0].height, std::ceil(3 * down));

    // Exposed, or a new window surface (sized as before): either way the next frame is whole.
    const std::function<void()> forgets[] = {
        [&] { platform::ForgetDrawnPicture(view); },
        [&] {
            platform::SizePictureView(view, PICTURE_WIDTH, PICTURE_HEIGHT, size.width, size.height);
        },
    };
    for (const std::function<void()>& forget : forgets) {
        forget();
        const std::vector<platform::ShownRect> whole = draw();
        ASSERT_EQ(whole.size(), 1u);
        EXPECT_EQ(whole[0].width, size.width);
        EXPECT_EQ(whole[0].height, size.height);
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, RedrawAt,
                         ::testing::Values(ViewSize{640, 480}, ViewSize{1280, 960},
                                           ViewSize{1920, 1440}, ViewSize{533, 400},
                                           ViewSize{400, 300}, ViewSize{80, 60}));

}  // namespace
