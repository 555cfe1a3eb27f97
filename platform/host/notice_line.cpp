// The on-screen line: its text fitted to the band, the glyphs read from the STRINGS sheet, and the
// band drawn over the picture and taken off again.
#include "platform/host/notice_line.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <optional>

#include "platform/host/host.h"
#include "platform/host/picture_parts.h"
#include "platform/host/picture_rows.h"
#include "platform/standin/bmp.h"

namespace notice_line {
namespace {
// Draws a one-line report as a grey band of text over the picture already converted into dest, and
// takes it off when its time is up. ShowReport puts the report and its start time in a Line. Due
// then says whether a draw is needed even without a new picture, and DrawPictureAndLine draws the
// picture first and the band second. The Line's place remembers where the band was painted, so
// that those rows of the view can be drawn again once it goes or is replaced. Glyphs come from a
// bitmap resource that is read once.
constexpr const char* FONT_SHEET = "STRINGS";
// The sheets' key colour, as the game keys them: a glyph's pixels of it are see-through.
constexpr BYTE KEY_RED = 21;
constexpr BYTE KEY_GREEN = 141;
constexpr BYTE KEY_BLUE = 91;
// Codes 32 (space) to 94 ('^') make 63 glyphs side by side in a row of the sheet. Small letters
// lie outside the range, so AsGlyphs raises them to capitals.
constexpr unsigned char FIRST_GLYPH = 32;
constexpr unsigned char LAST_GLYPH = 94;
constexpr char MISSING_GLYPH = '?';
constexpr std::uint32_t OPAQUE = 0xFF000000u;
constexpr int RED_SHIFT = 16;
constexpr int GREEN_SHIFT = 8;
constexpr int BLUE_SHIFT = 0;
constexpr std::uint32_t CHANNEL = 0xFFu;

// The sheet's indices, top row first, and each index as a pixel; the key colour's has none.
struct Sheet {
    int width = 0;
    int height = 0;
    std::vector<BYTE> pixels;
    // An empty entry marks a see-through index: DrawGlyph skips it and the band's grey stays.
    std::array<std::optional<std::uint32_t>, platform::PALETTE_ENTRIES> colours;
};

bool IsKey(const PALETTEENTRY& colour)
{
    return colour.peRed == KEY_RED && colour.peGreen == KEY_GREEN && colour.peBlue == KEY_BLUE;
}

std::optional<Sheet> ReadSheet()
{
    for (const platform::LinkedResource& resource : host::ModuleResources()) {
        if (std::strcmp(resource.name, FONT_SHEET) != 0) {
            continue;
        }
        Bitmap bitmap;
        constexpr int GLYPHS = LAST_GLYPH - FIRST_GLYPH + 1;
        constexpr int FONT_ROWS = std::max(SAVED_FONT_ROW, FAILED_FONT_ROW) + 1;
        // DrawGlyph reads the sheet without bounds checks, so a sheet too small for 63 glyphs
        // across or for both font rows is refused here. The first resource of that name decides; a
        // bad one ends the search.
        if (!platform::ReadPackedBitmap(
                resource.begin, static_cast<std::size_t>(resource.end - resource.begin), bitmap) ||
            bitmap.width < GLYPHS * GLYPH_WIDTH || bitmap.height < FONT_ROWS * GLYPH_HEIGHT) {
            return std::nullopt;
        }
        Sheet sheet{bitmap.width, bitmap.height, std::move(bitmap.pixels), {}};
        const platform::PaletteTable table = platform::BuildTable(bitmap.colours);
        for (int i = 0; i < platform::PALETTE_ENTRIES; ++i) {
            // The key is compared on the palette entry itself, before the table's packed pixel
            // replaces it.
            if (!IsKey(bitmap.colours[i])) {
                sheet.colours[i] = table[i];
            }
        }
        return sheet;
    }
    return std::nullopt;
}

// Read on the first line shown, so that a run without Print Screen never reads it; a build
// without the sheet shows no line (standard error still has it).
const std::optional<Sheet>& FontSheet()
{
    // The first answer is kept for the rest of the process, a failed read included.
    static const std::optional<Sheet> sheet = ReadSheet();
    return sheet;
}

// Swaps red and blue for a destination that wants red in the low byte: 0xFF112233 becomes
// 0xFF332211. Green and the top byte stay.
std::uint32_t InOrder(std::uint32_t pixel, bool redFirst)
{
    if (!redFirst) {
        return pixel;
    }
    const std::uint32_t red = (pixel >> RED_SHIFT) & CHANNEL;
    const std::uint32_t blue = (pixel >> BLUE_SHIFT) & CHANNEL;
    return (pixel & ~((CHANNEL << RED_SHIFT) | (CHANNEL << BLUE_SHIFT))) | (blue << RED_SHIFT) |
           (red << BLUE_SHIFT);
}

// A shrunk view has one tap entry per screen column, so the count is its width; otherwise a
// 640-pixel picture at scale 2 gives 1280.
int ViewWidth(const platform::PictureView& view)
{
    return view.shrunk ? static_cast<int>(view.columnTaps.size())
                       : view.pictureWidth * view.wholeScale;
}

int ViewHeight(const platform::PictureView& view)
{
    return view.shrunk ? static_cast<int>(view.rowTaps.size())
                       : view.pictureHeight * view.wholeScale;
}

// Each character as the code of the glyph that draws it; a character of several bytes is one.
std::string AsGlyphs(const std::string& text)
{
    constexpr unsigned char CONTINUATION_MASK = 0xC0;
    constexpr unsigned char CONTINUATION = 0x80;
    std::string glyphs;
    for (const char character : text) {
        const auto code = static_cast<unsigned char>(character);
        // Bytes of the form 10xxxxxx continue a UTF-8 character whose first byte already gave a
        // '?', so a two-byte letter takes one column. The string's size is therefore the number of
        // glyphs drawn, which PlaceOf relies on.
        if ((code & CONTINUATION_MASK) == CONTINUATION) {
            continue;
        }
        const auto upper =
            static_cast<unsigned char>(code >= 'a' && code <= 'z' ? code - 'a' + 'A' : code);
        glyphs +=
            upper >= FIRST_GLYPH && upper <= LAST_GLYPH ? static_cast<char>(upper) : MISSING_GLYPH;
    }
    return glyphs;
}

platform::ShownRect PlaceOf(const platform::PictureView& view, int glyphs)
{
    // SizePictureView makes it 1 where the view is shrunk.
    const int scale = view.wholeScale;
    return {LEFT * scale, ViewHeight(view) - (BOTTOM_GAP + BAND_HEIGHT) * scale,
            (2 * PADDING_X + glyphs * GLYPH_WIDTH) * scale, BAND_HEIGHT * scale};
}

// Checks the top and right edges, the ones a small view or a long text can push the band past.
// FillBand and DrawGlyph write unchecked, so this must hold before they run.
bool Fits(const platform::PictureView& view, const platform::ShownRect& place)
{
    return place.y >= 0 && place.x + place.width <= ViewWidth(view);
}

// Edges that merely touch do not count: columns 0 to 9 and a rectangle starting at column 10 are
// apart. The all-zero place of an unpainted line overlaps no rectangle with x >= 0.
bool Overlap(const platform::ShownRect& a, const platform::ShownRect& b)
{
    return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
           b.y < a.y + a.height;
}

void FillBand(const platform::ShownRect& place, std::uint32_t* dest, int destPitch)
{
    // The three channels are equal, so the band needs no InOrder.
    constexpr std::uint32_t GREY = OPAQUE | std::uint32_t{BAND_GREY} << RED_SHIFT |
                                   std::uint32_t{BAND_GREY} << GREEN_SHIFT | BAND_GREY;
    for (int y = place.y; y < place.y + place.height; ++y) {
        std::uint32_t* row = platform::RowAt(dest, destPitch, y) + place.x;
        std::fill(row, row + place.width, GREY);
    }
}

// Relies on a code from FIRST_GLYPH to LAST_GLYPH, as AsGlyphs makes them: 'A' is 65, so its
// column starts at 33 * GLYPH_WIDTH. Each sheet pixel becomes a scale x scale block.
void DrawGlyph(const Sheet& sheet, unsigned char code, int fontRow, int left, int top, int scale,
               bool redFirst, std::uint32_t* dest, int destPitch)
{
    const int sheetLeft = (code - FIRST_GLYPH) * GLYPH_WIDTH;
    for (int y = 0; y < GLYPH_HEIGHT; ++y) {
        const BYTE* source = sheet.pixels.data() +
                             static_cast<std::ptrdiff_t>(fontRow * GLYPH_HEIGHT + y) * sheet.width +
                             sheetLeft;
        for (int x = 0; x < GLYPH_WIDTH; ++x) {
            const std::optional<std::uint32_t>& colour = sheet.colours[source[x]];
            if (!colour) {
                continue;
            }
            const std::uint32_t pixel = InOrder(*colour, redFirst);
            for (int row = 0; row < scale; ++row) {
                std::uint32_t* out = platform::RowAt(dest, destPitch, top + y * scale + row);
                std::fill_n(out + left + x * scale, scale, pixel);
            }
        }
    }
}

// The band and the text over whatever is at its place now.
void Paint(Line& line, const platform::PictureView& view, std::uint32_t* dest, int destPitch)
{
    const std::optional<Sheet>& sheet = FontSheet();
    const int scale = view.wholeScale;
    const std::string text = TextFor(line.report, ViewWidth(view), scale);
    line.place = PlaceOf(view, static_cast<int>(text.size()));
    const int fontRow = line.report.saved.empty() ? FAILED_FONT_ROW : SAVED_FONT_ROW;
    if (!sheet || !Fits(view, line.place)) {
        // With an empty place, ClearPlace later finds no rows to restore and the caller reports no
        // band as changed.
        line.place = {};
        return;
    }
    FillBand(line.place, dest, destPitch);
    const int left = line.place.x + PADDING_X * scale;
    const int top = line.place.y + PADDING_Y * scale;
    for (std::size_t i = 0; i < text.size(); ++i) {
        DrawGlyph(*sheet, static_cast<unsigned char>(text[i]), fontRow,
                  left + static_cast<int>(i) * GLYPH_WIDTH * scale, top, scale, line.redFirst, dest,
                  destPitch);
    }
}

// The picture under the band is drawn again with the next picture.
void ClearPlace(Line& line, platform::PictureView& view)
{
    // A height of 0 means no band is on the picture. Emptying the place afterwards makes a second
    // call harmless.
    if (line.place.height > 0) {
        platform::RedrawShownRows(view, line.place.y, line.place.y + line.place.height);
    }
    line.place = {};
}

// With since at 0xFFFFFFF0 and now at 0x10, the difference is 0x20, so 32 milliseconds have
// passed.
bool TimeIsUp(const Line& line, std::uint32_t now)
{
    // Unsigned: the clock wraps at 2^32.
    return now - line.since >= SHOWN_MILLISECONDS;
}
}  // namespace

std::string TextFor(const screenshot::Report& report, int viewWidth, int scale)
{
    // Keeps the same margin on the right as on the left; the division drops a partial column. A
    // very narrow view can make this negative, so it is raised to 0 before the cast, which would
    // otherwise turn it into a huge count.
    const int columns = (viewWidth / scale - 2 * (LEFT + PADDING_X)) / GLYPH_WIDTH;
    return AsGlyphs(screenshot::Describe(report, static_cast<std::size_t>(std::max(columns, 0))));
}

// The old place is kept on purpose: the next draw needs it to clear the band this report replaces.
void ShowReport(Line& line, const screenshot::Report& report, std::uint32_t now)
{
    line.showing = true;
    line.report = report;
    line.since = now;
    line.drawn = false;
}

// True for a line not yet painted and for one whose time is up; in between, the band stands as it
// is and needs no draw of its own.
bool Due(const Line& line, std::uint32_t now)
{
    return line.showing && (!line.drawn || TimeIsUp(line, now));
}

// Changes no pixels itself: the band disappears with the next DrawPicture on this view.
void TakeDown(Line& line, platform::PictureView& view)
{
    ClearPlace(line, view);
    line.showing = false;
}

const std::vector<platform::ShownRect>& DrawPictureAndLine(platform::PictureView& view, Line& line,
                                                           const platform::Picture& picture,
                                                           const PALETTEENTRY* palette,
                                                           std::uint32_t* dest, int destPitch,
                                                           std::uint32_t now)
{
    if (!line.showing) {
        return platform::DrawPicture(view, picture, palette, dest, destPitch);
    }
    if (TimeIsUp(line, now)) {
        TakeDown(line, view);
        return platform::DrawPicture(view, picture, palette, dest, destPitch);
    }
    // A new line's band may be narrower than the one it replaces.
    if (!line.drawn) {
        // Must come before DrawPicture, so that the rows under the old band are restored in this
        // same call.
        ClearPlace(line, view);
    }
    platform::DrawPicture(view, picture, palette, dest, destPitch);
    // A band the picture did not touch is still whole in dest and is left alone; one that was
    // partly overwritten is painted again in full.
    const bool covered =
        std::any_of(view.changed.begin(), view.changed.end(),
                    [&](const platform::ShownRect& rect) { return Overlap(rect, line.place); });
    if (!line.drawn || covered) {
        Paint(line, view, dest, destPitch);
        // Set even when Paint found no sheet or no room, so that Due does not ask for the same
        // draw until the time is up.
        line.drawn = true;
        if (line.place.height > 0) {
            // The caller learns of the band's pixels through this list; the rectangle may overlap
            // ones already in it.
            view.changed.push_back(line.place);
        }
    }
    return view.changed;
}
}  // namespace notice_line
