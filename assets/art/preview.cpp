// Second mode of the art program: a title frame and a play frame composed as the game composes
// them.
#include "assets/art/art.h"

namespace {

// Composes two 640 by 480 frames from the finished sheets and saves each as a bitmap. Blit copies
// a rectangle pixel by pixel, with DisplayPixel turning every source index into a display index,
// and Text is a row of such copies from the font sheet. Later copies cover earlier ones, so the
// background comes first and the frame-rate line last. Nothing is clipped, so each rectangle must
// lie inside both its sheet and the screen.
constexpr int SCREEN_WIDTH = 640;
constexpr int SCREEN_HEIGHT = 480;
constexpr int GLYPH_WIDTH = 8;
constexpr int GLYPH_HEIGHT = 16;

struct Rect {
    int left;
    int top;
    int right;
    int bottom;
};

// CHAR arrives mapped to the nearest display colour; the other sheets already index the display.
uint8_t DisplayPixel(const Sheet& source, int x, int y)
{
    uint8_t index = source.pixels[y * source.width + x];
    if (source.table == &DisplayTable()) return index;
    return static_cast<uint8_t>(NearestIndex(DisplayTable(), (*source.table)[index]));
}

void Blit(Sheet& screen, int x, int y, const Sheet& source, Rect rect, bool keyed)
{
    // A sheet with its own table takes its top-left pixel as the key, so that corner must stay
    // undrawn. Display sheets use the fixed key index instead.
    uint8_t key = DisplayPixel(source, 0, 0);
    if (source.table == &DisplayTable()) key = DISPLAY_KEY_INDEX;
    for (int sy = rect.top; sy < rect.bottom; ++sy) {
        for (int sx = rect.left; sx < rect.right; ++sx) {
            uint8_t pixel = DisplayPixel(source, sx, sy);
            if (keyed && pixel == key) continue;
            screen.pixels[(y + sy - rect.top) * SCREEN_WIDTH + x + sx - rect.left] = pixel;
        }
    }
}

void Text(Sheet& screen, const Sheet& strings, const char* text, int x, int y, int fontRow)
{
    for (int i = 0; text[i] != '\0'; ++i) {
        // The font sheet starts at the space, code 32, so 'S', code 83, begins at (83 - 32) * 8 =
        // 408. Codes below 32 would fall left of the sheet.
        int left = (text[i] - 32) * GLYPH_WIDTH;
        Blit(screen, x + GLYPH_WIDTH * i, y, strings,
             {left, fontRow * GLYPH_HEIGHT, left + GLYPH_WIDTH, (fontRow + 1) * GLYPH_HEIGHT},
             true);
    }
}

Sheet Screen()
{
    return {SCREEN_WIDTH, SCREEN_HEIGHT, std::vector<uint8_t>(SCREEN_WIDTH * SCREEN_HEIGHT),
            &DisplayTable()};
}

// The frame is a column of 48-pixel cells in CHAR: frame 2 covers x 96 to 143, in rows 128 to 175.
struct EnemyShown {
    int x;
    int y;
    int frame;
};

constexpr std::array<EnemyShown, 5> SHOWN_ENEMIES{
    {{366, 40, 0}, {200, 150, 1}, {470, 230, 2}, {260, 330, 3}, {520, 380, 4}}};

}  // namespace

void WritePreviews(const Sheet& backImage, const Sheet& charSheet, const Sheet& strings,
                   const Sheet& title, const std::string& directory)
{
    Sheet play = Screen();
    // Copied without a key, so that every pixel of the frame is set.
    Blit(play, 0, 0, backImage, {0, 0, SCREEN_WIDTH, SCREEN_HEIGHT}, false);
    Text(play, strings, "SCORE 00000100", 20, 50, 1);
    for (const EnemyShown& enemy : SHOWN_ENEMIES)
        Blit(play, enemy.x, enemy.y, charSheet, {enemy.frame * 48, 128, enemy.frame * 48 + 48, 176},
             true);
    Blit(play, 394, 300, charSheet, {175, 335, 191, 351}, true);
    Blit(play, 386, 448, charSheet, {64, 0, 96, 32}, true);
    Blit(play, 200, 448, charSheet, {128, 0, 160, 32}, true);
    Blit(play, 560, 448, charSheet, {192, 0, 224, 32}, true);
    Blit(play, 300, 456, charSheet, {16, 256, 32, 272}, true);
    Text(play, strings, "0060 FPS", 0, 0, 0);
    WriteBitmapFile(play, directory + "/play_frame.bmp");

    Sheet titleFrame = Screen();
    // The title is copied with its key left out, so the fill has to be there first to show
    // through.
    titleFrame.pixels.assign(titleFrame.pixels.size(), TITLE_FILL_INDEX);
    // The title sheet holds two bands: rows 0 to 99 go to y 100, and rows 100 to 134 to y 350.
    Blit(titleFrame, 0, 100, title, {0, 0, SCREEN_WIDTH, 100}, true);
    Blit(titleFrame, 0, 350, title, {0, 100, SCREEN_WIDTH, 135}, true);
    Text(titleFrame, strings, "0060 FPS", 0, 0, 0);
    WriteBitmapFile(titleFrame, directory + "/title_frame.bmp");
}
