// Shared pieces of the art program: colours, sheets, the two colour tables and the drawing steps.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct Rgb {
    uint8_t red;
    uint8_t green;
    uint8_t blue;
    bool operator==(const Rgb&) const = default;
};

using ColourTable = std::array<Rgb, 256>;

// One 8-bit picture: pixel indices row by row from the top, and the table they index.
struct Sheet {
    int width;
    int height;
    std::vector<uint8_t> pixels;
    const ColourTable* table;
};

constexpr int DISPLAY_KEY_INDEX = 145;
constexpr int CHAR_KEY_INDEX = 144;
constexpr int TITLE_FILL_INDEX = 128;
constexpr int STRIP_INDEX = 140;
constexpr Rgb KEY_COLOUR{21, 141, 91};
constexpr Rgb TITLE_FILL_COLOUR{7, 4, 48};
constexpr Rgb STRIP_COLOUR{121, 134, 150};
constexpr Rgb TITLE_GREY{185, 196, 188};
constexpr Rgb PROMPT_YELLOW{251, 254, 16};
constexpr Rgb GAME_OVER_CYAN{0, 255, 255};

constexpr int NEBULA_LEVELS = 13;
constexpr int STAR_LEVELS = 8;
constexpr int TEXT_FONT_ROWS = 5;
constexpr int GLYPH_SHADES = 6;
constexpr int FRAME_CYAN_SHADES = 3;
constexpr int TITLE_BLEND_LEVELS = 4;

// The colours of CHAR's sprites, by material, each with its close match in the display table.
enum SpriteColour {
    SPROUT_OUTLINE,
    STALK_DARK,
    STALK_MID,
    STALK_LIGHT,
    STALK_SHINE,
    EYE_WHITE,
    EYE_SHADE,
    PUPIL,
    SOIL_DARK,
    SOIL_MID,
    SOIL_LIGHT,
    SOIL_SHINE,
    COLLAR_DARK,
    COLLAR_MID,
    COLLAR_LIGHT,
    HAIR_DARK,
    HAIR_MID,
    HAIR_LIGHT,
    CLOTH_DARK,
    CLOTH_MID,
    CLOTH_LIGHT,
    SKIN,
    SKIN_SHADE,
    APPLE_DARK,
    APPLE_MID,
    APPLE_LIGHT,
    WING_WHITE,
    WING_LIGHT,
    WING_MID,
    WING_OUTLINE,
    FIGURE_OUTLINE,
    BURST_WHITE,
    BURST_PALE,
    BURST_DEEP,
    FLAME_DARK,
    FLAME_RED,
    FLAME_ORANGE,
    FLAME_YELLOW,
    FLAME_WHITE,
    SPRITE_COLOUR_COUNT
};

// Builds both tables once; every other step reads them.
void BuildColourTables();
const ColourTable& DisplayTable();
const ColourTable& CharTable();

uint8_t NebulaIndex(int redLevel, int blueLevel);
uint8_t StarIndex(int level);
uint8_t GlyphIndex(int fontRow, int shade);
uint8_t FrameCyanIndex(int shade);
uint8_t TitleGreyIndex(int level);
uint8_t PromptIndex();
uint8_t SpriteIndex(SpriteColour colour);

// Smallest squared distance, lowest index on a tie: the rule the display applies to CHAR.
int NearestIndex(const ColourTable& table, Rgb colour);

Sheet DrawBackImage();
Sheet DrawCharSheet();
Sheet DrawStringsSheet();
Sheet DrawTitleSheet(const std::string& fontFile);

// Glyph shape of a code from 33 to 94 as 12 or more rows of 7 cells; '#' is stroke.
const std::vector<std::string>& GlyphShape(int code);

void WriteBitmapFile(const Sheet& sheet, const std::string& path);
// A square PNG of `size` pixels: the desktop's icons.
void WriteIcon(const Sheet& charSheet, int size, const std::string& path);
// The same picture as bare RGBA rows, top first: the icon that the SDL host links into the game.
void WriteRawIcon(const Sheet& charSheet, int size, const std::string& path);
void WritePreviews(const Sheet& backImage, const Sheet& charSheet, const Sheet& strings,
                   const Sheet& title, const std::string& directory);
