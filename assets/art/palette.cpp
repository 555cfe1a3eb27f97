// The display table (BACKIMG, STRINGS, TITLE) and CHAR's own table, built from named colours.
#include <cstdio>
#include <cstdlib>

#include "assets/art/art.h"

namespace {

// Fills two 256-entry tables held in file-level state, the display table first because CHAR's is
// checked against it. Fixed entries are placed first, then each group of colours goes through
// AddDisplayColour, and the index it returns is kept for the accessors at the end. CHAR's table
// then takes the sprite colours, each of which must still find its own display entry by nearest
// match, and fillers for the rest. The accessors give useful answers only after BuildColourTables,
// and any broken rule ends the program.
struct GradientStops {
    std::vector<Rgb> stops;  // from the edge colour towards the cell's middle
};

// Font rows 0 to 4: edge colour, the colours it passes through, near-white in the middle.
const std::array<GradientStops, TEXT_FONT_ROWS> FONT_ROW_GRADIENTS{{
    {{{27, 57, 230}, {128, 96, 236}, {206, 184, 250}, {240, 238, 255}}},
    {{{251, 254, 16}, {252, 250, 120}, {254, 252, 196}, {255, 255, 236}}},
    {{{236, 3, 14}, {248, 120, 36}, {252, 168, 188}, {255, 238, 240}}},
    {{{29, 88, 29}, {92, 128, 96}, {168, 190, 170}, {236, 244, 236}}},
    {{{24, 21, 22}, {96, 94, 98}, {172, 170, 174}, {240, 240, 242}}},
}};

const std::array<Rgb, FRAME_CYAN_SHADES> FRAME_CYANS{
    {{0, 104, 148}, {0, 176, 212}, GAME_OVER_CYAN}};

// The order must follow SpriteColour, because the enum value picks the colour here and is also its
// index in CHAR's table.
const std::array<Rgb, SPRITE_COLOUR_COUNT> SPRITE_COLOURS{{
    {30, 22, 34},     // SPROUT_OUTLINE
    {22, 86, 40},     // STALK_DARK
    {48, 148, 52},    // STALK_MID
    {110, 200, 72},   // STALK_LIGHT
    {194, 240, 134},  // STALK_SHINE
    {248, 248, 244},  // EYE_WHITE
    {172, 184, 214},  // EYE_SHADE
    {14, 14, 30},     // PUPIL
    {72, 42, 26},     // SOIL_DARK
    {118, 72, 40},    // SOIL_MID
    {162, 106, 58},   // SOIL_LIGHT
    {200, 148, 92},   // SOIL_SHINE
    {178, 118, 18},   // COLLAR_DARK
    {234, 192, 42},   // COLLAR_MID
    {255, 238, 122},  // COLLAR_LIGHT
    {42, 94, 170},    // HAIR_DARK
    {98, 166, 234},   // HAIR_MID
    {170, 218, 252},  // HAIR_LIGHT
    {158, 66, 14},    // CLOTH_DARK
    {234, 126, 34},   // CLOTH_MID
    {255, 178, 82},   // CLOTH_LIGHT
    {255, 218, 182},  // SKIN
    {222, 160, 128},  // SKIN_SHADE
    {122, 14, 26},    // APPLE_DARK
    {210, 26, 38},    // APPLE_MID
    {255, 98, 90},    // APPLE_LIGHT
    {255, 255, 255},  // WING_WHITE
    {212, 220, 238},  // WING_LIGHT
    {150, 162, 198},  // WING_MID
    {74, 82, 124},    // WING_OUTLINE
    {44, 28, 40},     // FIGURE_OUTLINE
    {255, 255, 226},  // BURST_WHITE
    {255, 240, 150},  // BURST_PALE
    {236, 198, 96},   // BURST_DEEP
    {150, 18, 10},    // FLAME_DARK
    {230, 42, 26},    // FLAME_RED
    {255, 142, 34},   // FLAME_ORANGE
    {255, 228, 66},   // FLAME_YELLOW
    {255, 255, 242},  // FLAME_WHITE
}};

// CHAR carries this many sprite colours unchanged; the rest are nudged off the display table.
constexpr int EXACT_SPRITE_COLOURS = 29;
// Applied from WING_OUTLINE, number 29, onwards. It must stay small enough for each nudged colour
// to keep its own display entry as the nearest.
constexpr int NUDGE = 3;

constexpr Rgb RED_NEBULA_PEAK{156, 26, 58};
constexpr Rgb BLUE_NEBULA_PEAK{34, 58, 172};
constexpr double LEVEL_CURVE_BASE = 0.35;

constexpr Rgb DIMMEST_STAR{72, 74, 96};

ColourTable displayTable;
ColourTable charTable;
// Marks the filled entries, so that a search for black does not match an entry that is merely
// still zero.
std::array<bool, 256> displayUsed;
std::array<std::array<uint8_t, NEBULA_LEVELS>, NEBULA_LEVELS> nebulaIndices;
std::array<uint8_t, STAR_LEVELS> starIndices;
std::array<std::array<uint8_t, GLYPH_SHADES>, TEXT_FONT_ROWS> glyphIndices;
std::array<uint8_t, FRAME_CYAN_SHADES> frameCyanIndices;
std::array<uint8_t, TITLE_BLEND_LEVELS> titleGreyIndices;
uint8_t promptIndex;
std::array<uint8_t, SPRITE_COLOUR_COUNT> spriteDisplayIndices;
// Only moves forward during a build: each entry below it is already used or reserved.
int nextFreeEntry;

[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "torvak_art: %s\n", what);
    std::exit(1);
}

int FindColour(const ColourTable& table, const std::array<bool, 256>& used, Rgb colour)
{
    for (int i = 0; i < 256; ++i) {
        if (used[i] && table[i] == colour) return i;
    }
    return -1;
}

bool IsReserved(int index)
{
    return index == TITLE_FILL_INDEX || index == STRIP_INDEX || index == DISPLAY_KEY_INDEX;
}

// A colour already present is shared, so every group gets one index per distinct colour.
uint8_t AddDisplayColour(Rgb colour)
{
    // Sharing is what makes the table fit. The build asks for at most 3 + 169 + 8 + 30 + 3 + 4 + 1
    // + 39 = 257 colours, but the prompt yellow is also font row 1's edge, and the brightest star
    // is also WING_WHITE, which leaves 255 at most. Adding a colour can therefore overflow it.
    int found = FindColour(displayTable, displayUsed, colour);
    if (found >= 0) return static_cast<uint8_t>(found);
    while (nextFreeEntry < 256 && (displayUsed[nextFreeEntry] || IsReserved(nextFreeEntry)))
        ++nextFreeEntry;
    if (nextFreeEntry >= 256) Fail("display table overflows");
    displayTable[nextFreeEntry] = colour;
    displayUsed[nextFreeEntry] = true;
    return static_cast<uint8_t>(nextFreeEntry);
}

int FreeDisplayEntries()
{
    int count = 0;
    for (int i = 0; i < 256; ++i) count += displayUsed[i] ? 0 : 1;
    return count;
}

void PlaceReserved(int index, Rgb colour)
{
    // A repeat would give one colour two indices, and FindColour would return only the lower one.
    if (FindColour(displayTable, displayUsed, colour) >= 0) Fail("reserved colour repeated");
    displayTable[index] = colour;
    displayUsed[index] = true;
}

uint8_t Channel(double value)
{
    if (value <= 0.0) return 0;
    if (value >= 255.0) return 255;
    // Adding a half rounds to the nearest value instead of cutting off: 52.65 becomes 53.
    return static_cast<uint8_t>(value + 0.5);
}

Rgb Mix(Rgb from, Rgb to, double amount)
{
    return {Channel(from.red + (to.red - from.red) * amount),
            Channel(from.green + (to.green - from.green) * amount),
            Channel(from.blue + (to.blue - from.blue) * amount)};
}

// Dark levels get more of the steps, so faint cloud edges fade without bands.
double LevelWeight(int level)
{
    // Level 0 gives 0 and level 12 gives 1. Level 6 gives 0.5 * (0.35 + 0.65 * 0.5) = 0.3375, well
    // below the 0.5 of a straight line.
    double t = static_cast<double>(level) / (NEBULA_LEVELS - 1);
    return t * (LEVEL_CURVE_BASE + (1.0 - LEVEL_CURVE_BASE) * t);
}

Rgb NebulaColour(int redLevel, int blueLevel)
{
    double red = LevelWeight(redLevel);
    double blue = LevelWeight(blueLevel);
    return {Channel(RED_NEBULA_PEAK.red * red + BLUE_NEBULA_PEAK.red * blue),
            Channel(RED_NEBULA_PEAK.green * red + BLUE_NEBULA_PEAK.green * blue),
            Channel(RED_NEBULA_PEAK.blue * red + BLUE_NEBULA_PEAK.blue * blue)};
}

// Shade 0 is the middle of the cell, the last shade the edge colour.
Rgb GradientColour(const GradientStops& gradient, int shade)
{
    // Spreads the six shades evenly over the stops. With four stops, shade 5 lands on 0, the edge,
    // and shade 2 on 3 / 5 * 3 = 1.8, which is eight tenths of the way from stop 1 to stop 2.
    double position = static_cast<double>(GLYPH_SHADES - 1 - shade) / (GLYPH_SHADES - 1) *
                      static_cast<double>(gradient.stops.size() - 1);
    int stop = static_cast<int>(position);
    // Shade 0 lands exactly on the last stop, which has no successor to mix with.
    if (stop >= static_cast<int>(gradient.stops.size()) - 1) return gradient.stops.back();
    return Mix(gradient.stops[stop], gradient.stops[stop + 1], position - stop);
}

void BuildDisplayTable()
{
    displayUsed.fill(false);
    nextFreeEntry = 0;
    // Reserved colours go in before the rest, so that AddDisplayColour finds their places taken
    // and steps over them.
    PlaceReserved(TITLE_FILL_INDEX, TITLE_FILL_COLOUR);
    PlaceReserved(STRIP_INDEX, STRIP_COLOUR);
    PlaceReserved(DISPLAY_KEY_INDEX, KEY_COLOUR);
    for (int red = 0; red < NEBULA_LEVELS; ++red) {
        for (int blue = 0; blue < NEBULA_LEVELS; ++blue)
            nebulaIndices[red][blue] = AddDisplayColour(NebulaColour(red, blue));
    }
    for (int level = 0; level < STAR_LEVELS; ++level)
        starIndices[level] = AddDisplayColour(
            Mix(DIMMEST_STAR, {255, 255, 255}, static_cast<double>(level) / (STAR_LEVELS - 1)));
    for (int row = 0; row < TEXT_FONT_ROWS; ++row) {
        for (int shade = 0; shade < GLYPH_SHADES; ++shade)
            glyphIndices[row][shade] =
                AddDisplayColour(GradientColour(FONT_ROW_GRADIENTS[row], shade));
    }
    for (int shade = 0; shade < FRAME_CYAN_SHADES; ++shade)
        frameCyanIndices[shade] = AddDisplayColour(FRAME_CYANS[shade]);
    // Level 0 would be the plain fill, which already has its reserved entry, so levels start at 1
    // and are stored one place lower.
    for (int level = 1; level <= TITLE_BLEND_LEVELS; ++level)
        titleGreyIndices[level - 1] = AddDisplayColour(
            Mix(TITLE_FILL_COLOUR, TITLE_GREY, static_cast<double>(level) / TITLE_BLEND_LEVELS));
    promptIndex = AddDisplayColour(PROMPT_YELLOW);
    for (int colour = 0; colour < SPRITE_COLOUR_COUNT; ++colour)
        spriteDisplayIndices[colour] = AddDisplayColour(SPRITE_COLOURS[colour]);
    // Entries no picture uses stay distinct: a dark grey ramp that no sprite colour lies near.
    for (int spare = 0; FreeDisplayEntries() > 0; ++spare) {
        // A grey that is already in the table fills no entry, so the loop runs until none is free
        // rather than for a fixed number of passes.
        uint8_t value = static_cast<uint8_t>(10 + 3 * spare);
        AddDisplayColour({value, value, static_cast<uint8_t>(value + 1)});
    }
}

Rgb Nudged(Rgb colour)
{
    auto nudge = [](uint8_t value) {
        // Values above 252 go down instead of up, so the byte cannot wrap: 255 becomes 252, and 74
        // becomes 77.
        return static_cast<uint8_t>(value > 255 - NUDGE ? value - NUDGE : value + NUDGE);
    };
    return {nudge(colour.red), colour.green, nudge(colour.blue)};
}

bool InDisplayTable(Rgb colour)
{
    return FindColour(displayTable, displayUsed, colour) >= 0;
}

// A filler must stay off the display table, off its own index there, and away from the key.
bool FitsCharSlot(Rgb colour, int index, const std::array<bool, 256>& charUsed)
{
    return !InDisplayTable(colour) && FindColour(charTable, charUsed, colour) < 0 &&
           !(displayTable[index] == colour) &&
           NearestIndex(displayTable, colour) != DISPLAY_KEY_INDEX;
}

void BuildCharTable()
{
    std::array<bool, 256> charUsed{};
    // The same colour sits at 144 here and at 145 in the display table, so nearest matching
    // carries CHAR's key exactly onto the display's.
    charTable[CHAR_KEY_INDEX] = KEY_COLOUR;
    charUsed[CHAR_KEY_INDEX] = true;
    for (int colour = 0; colour < SPRITE_COLOUR_COUNT; ++colour) {
        Rgb entry =
            colour < EXACT_SPRITE_COLOURS ? SPRITE_COLOURS[colour] : Nudged(SPRITE_COLOURS[colour]);
        if (colour >= EXACT_SPRITE_COLOURS && InDisplayTable(entry)) Fail("nudged colour taken");
        // Pixels of CHAR reach the screen through this match, so a sprite colour drawn to another
        // entry would show in the wrong colour.
        if (NearestIndex(displayTable, entry) != spriteDisplayIndices[colour])
            Fail("sprite colour lost its match");
        charTable[colour] = entry;
        charUsed[colour] = true;
    }
    // Runs on across slots, so a candidate is not tried again for the next one. Step 1 gives 84,
    // 198 and 300 - 256 = 44. The sequence repeats after 256 steps and 216 slots need filling, so
    // the search ends only while at most 40 candidates are refused; keep this in mind when
    // changing the multipliers or the tests.
    unsigned step = 0;
    for (int index = 0; index < 256; ++index) {
        if (charUsed[index]) continue;
        Rgb candidate;
        do {
            ++step;
            candidate = {static_cast<uint8_t>(step * 73 + 11),
                         static_cast<uint8_t>(step * 151 + 47),
                         static_cast<uint8_t>(step * 199 + 101)};
        } while (!FitsCharSlot(candidate, index, charUsed));
        charTable[index] = candidate;
        charUsed[index] = true;
    }
    // Fillers have already passed this test; it matters for the sprite colours and the key, whose
    // places are fixed.
    for (int index = 0; index < 256; ++index) {
        if (charTable[index] == displayTable[index]) Fail("CHAR entry equals the display's");
    }
}

}  // namespace

int NearestIndex(const ColourTable& table, Rgb colour)
{
    int best = 0;
    long bestDistance = -1;
    for (int i = 0; i < 256; ++i) {
        long dr = table[i].red - colour.red;
        long dg = table[i].green - colour.green;
        long db = table[i].blue - colour.blue;
        long distance = dr * dr + dg * dg + db * db;
        // The negative start lets entry 0 become the first best, and the strict comparison keeps
        // the lower index on a tie.
        if (bestDistance < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    return best;
}

void BuildColourTables()
{
    BuildDisplayTable();
    BuildCharTable();
}

// Hands out the same object each time. The preview recognises display sheets by this address, so a
// sheet must point at it and not at a copy.
const ColourTable& DisplayTable()
{
    return displayTable;
}
const ColourTable& CharTable()
{
    return charTable;
}
uint8_t NebulaIndex(int redLevel, int blueLevel)
{
    return nebulaIndices[redLevel][blueLevel];
}
uint8_t StarIndex(int level)
{
    return starIndices[level];
}
uint8_t GlyphIndex(int fontRow, int shade)
{
    return glyphIndices[fontRow][shade];
}
uint8_t FrameCyanIndex(int shade)
{
    return frameCyanIndices[shade];
}
// Takes levels 1 to 4; there is no entry for 0.
uint8_t TitleGreyIndex(int level)
{
    return titleGreyIndices[level - 1];
}
uint8_t PromptIndex()
{
    return promptIndex;
}
// Unlike the other accessors, this gives an index into CHAR's table, where BuildCharTable stores
// each sprite colour at its enum value.
uint8_t SpriteIndex(SpriteColour colour)
{
    return static_cast<uint8_t>(colour);
}
