// CHAR: the sprout creature, the winged enemy, the explosion and the shot, on the key colour.
#include <cstdio>
#include <cstdlib>
#include <map>

#include "assets/art/art.h"

namespace {

constexpr int CHAR_WIDTH = 288;
constexpr int CHAR_HEIGHT = 384;

using Grid = std::vector<std::string>;
using Legend = std::map<char, SpriteColour>;

// Ends the whole program with exit code 1, so bad sprite data never yields a partly drawn sheet.
[[noreturn]] void Fail(const char* what)
{
    std::fprintf(stderr, "torvak_art: %s\n", what);
    std::exit(1);
}

// The bounds are those of the sheet, not of a frame. A pixel that strays out of its frame but
// stays on the sheet lands in the neighbouring frame without an error.
void Put(Sheet& sheet, int x, int y, SpriteColour colour)
{
    if (x < 0 || y < 0 || x >= sheet.width || y >= sheet.height) Fail("sprite pixel off the sheet");
    sheet.pixels[y * sheet.width + x] = SpriteIndex(colour);
}

// '.' leaves what is there; a mirrored grid is read from its right end.
void DrawGrid(Sheet& sheet, int left, int top, const Grid& grid, const Legend& legend,
              bool mirrored)
{
    for (size_t y = 0; y < grid.size(); ++y) {
        // Rows must match the first in length, since callers work out mirrored positions from the
        // width of row 0.
        if (grid[y].size() != grid[0].size()) Fail("ragged sprite grid");
        for (size_t x = 0; x < grid[y].size(); ++x) {
            char c = mirrored ? grid[y][grid[y].size() - 1 - x] : grid[y][x];
            if (c == '.') continue;
            auto colour = legend.find(c);
            if (colour == legend.end()) Fail("sprite grid letter without a colour");
            Put(sheet, left + static_cast<int>(x), top + static_cast<int>(y), colour->second);
        }
    }
}

// ---- The sprout creature: 32 x 32 frames ----

constexpr int SPROUT_SIZE = 32;
constexpr int SPROUT_TOP = 0;
constexpr int SPROUT_FIRST_LEFT = 64;
// The axis runs between columns 15 and 16. Mirroring turns x into 31 - x, so an upright stalk in
// columns 14 to 17 maps onto itself.
constexpr int SPROUT_CENTRE = 16;  // stalk columns 14 to 17
constexpr int STALK_TOP_ROW = 8;
constexpr int STALK_BASE_ROW = 21;
constexpr int EYES_TOP_ROW = 1;
constexpr int EYES_LEFT = 8;
constexpr int PUPIL_TOP_ROW = 3;
constexpr int PUPIL_ROWS = 3;
constexpr int PUPIL_WIDTH = 2;
constexpr int PUPIL_OFFSET = 3;  // from the eye's left edge when looking ahead
constexpr int STALK_WIDTH = 4;
constexpr int COLLAR_TOP_ROW = 19;
constexpr int COLLAR_LEFT = 10;
constexpr int MOUND_TOP_ROW = 23;
constexpr int MOUND_ROWS = 9;
constexpr int SPROUT_FRAMES = 6;
constexpr int LEAF_TOP_ROW = 12;
constexpr int LEAF_STEM_ROW = 2;  // the leaf's row that meets the stalk
constexpr uint32_t GRIT_SPACING = 9;

const Legend SPROUT_LEGEND{
    {'K', SPROUT_OUTLINE}, {'W', EYE_WHITE},   {'s', EYE_SHADE},   {'P', PUPIL},
    {'L', STALK_SHINE},    {'l', STALK_LIGHT}, {'g', STALK_MID},   {'G', STALK_DARK},
    {'y', COLLAR_LIGHT},   {'Y', COLLAR_MID},  {'d', COLLAR_DARK}, {'h', SOIL_SHINE},
    {'m', SOIL_LIGHT},     {'M', SOIL_MID},    {'D', SOIL_DARK},
};

const Grid EYE{
    "..KKKK..", ".KWWWWK.", "KWWWWWWK", "KWWWWWWK", "KWWWWWWK",
    "KWWWWWWK", "KsWWWWsK", ".KssssK.", "..KKKK..",
};

const Grid COLLAR{
    "KK........KK", "KyK......KdK", "KyyKK..KKYdK", "KyyyyYYYYYdK", ".KYYYYYYYddK", "..KKKKKKKKK.",
};

const Grid LEAF{
    "..KKK", ".KllK", "KlgGK", "KgGK.", ".KK..",
};

// Half-widths of the mound by row, left and right of the stalk, and its shading.
struct MoundShape {
    // Left reaches count back from column 16 and right reaches count on from column 15. The
    // upright top row, 3 and 4, therefore covers columns 13 to 19.
    std::array<int, MOUND_ROWS> leftReach;
    std::array<int, MOUND_ROWS> rightReach;
};

constexpr MoundShape UPRIGHT_MOUND{{3, 6, 8, 9, 10, 11, 11, 12, 12},
                                   {4, 7, 9, 10, 11, 12, 12, 12, 12}};
constexpr MoundShape PUSHED_MOUND{{2, 4, 6, 7, 8, 9, 9, 10, 10},
                                  {5, 8, 10, 11, 12, 13, 13, 14, 14}};

// Light comes from the upper left: the shade falls off across the dome and towards the ground.
SpriteColour MoundShade(int x, int row, int left, int right)
{
    // Integer division sorts the row into eight bands. In the upright mound's row 3, from column 7
    // to 26, x = 16 gives 9 * 8 / 20 = 3, so the score is 6 and the soil light.
    int across = (x - left) * 8 / (right - left + 1);  // 0 at the left rim, 7 at the right
    int score = across + row;
    // The grain comes from a hash of the position, not from a random generator, so it stays in
    // place between frames that share a mound.
    uint32_t grit = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(row) * 19349663u;
    // Roughly one pixel in GRIT_SPACING is drawn as a darker grain. The top two rows are left out.
    if (row > 1 && (grit >> 4) % GRIT_SPACING == 0) return score < 8 ? SOIL_MID : SOIL_DARK;
    if (score < 4) return SOIL_SHINE;
    if (score < 8) return SOIL_LIGHT;
    if (score < 12) return SOIL_MID;
    return SOIL_DARK;
}

// Shape and shading are worked out in unmirrored columns and only the final column is flipped, so
// the light and the grain turn with the frame.
void DrawMound(Sheet& sheet, int frameLeft, const MoundShape& shape, bool mirrored)
{
    for (int row = 0; row < MOUND_ROWS; ++row) {
        int left = SPROUT_CENTRE - shape.leftReach[row];
        int right = SPROUT_CENTRE - 1 + shape.rightReach[row];
        int y = SPROUT_TOP + MOUND_TOP_ROW + row;
        for (int x = left; x <= right; ++x) {
            // Row 0 must be tested before the look at row - 1. A pixel that sticks out past the
            // row above is rim too, which keeps the stepped outline closed: in upright row 1,
            // columns 10 to 12 and 20 to 22 are outline, as row 0 covers only 13 to 19.
            bool rim = x == left || x == right || row == 0 ||
                       x < SPROUT_CENTRE - shape.leftReach[row - 1] ||
                       x > SPROUT_CENTRE - 1 + shape.rightReach[row - 1];
            SpriteColour colour = rim ? SPROUT_OUTLINE : MoundShade(x, row, left, right);
            int column = mirrored ? SPROUT_SIZE - 1 - x : x;
            Put(sheet, frameLeft + column, y, colour);
        }
    }
}

// Sideways offset of the stalk at a row: zero at the base, the full lean at the top.
int LeanAt(int row, int lean)
{
    // The offset grows with the square of the height, so the stalk bends instead of tilting. With
    // lean -4, row 14 is 7 above the base: -4 * 49 = -196, and (196 + 84) / 169 gives 1, so the
    // offset is -1. Row 8 gets the full -4.
    int span = STALK_BASE_ROW - STALK_TOP_ROW;
    int height = STALK_BASE_ROW - row;
    int scaled = lean * height * height;
    int half = span * span / 2;
    // Integer division cuts towards zero, so the sign is taken off before rounding. Left and right
    // leans thus round alike.
    return scaled >= 0 ? (scaled + half) / (span * span) : -((-scaled + half) / (span * span));
}

// The stalk is laid out first and outlined after, so its outline stays closed where it leans.
void DrawStalk(Sheet& sheet, int frameLeft, int lean, bool mirrored)
{
    static constexpr std::array<SpriteColour, STALK_WIDTH> ACROSS{STALK_LIGHT, STALK_MID, STALK_MID,
                                                                  STALK_DARK};
    // The stalk runs two rows past its base, to row 23, so that it meets the mound behind the
    // collar.
    constexpr int LAST_ROW = STALK_BASE_ROW + 2;
    // Holds the stalk's own column, 0 to 3, at each place it covers and -1 elsewhere. The second
    // pass needs this to tell the outline from the fill.
    std::array<std::array<int, SPROUT_SIZE>, SPROUT_SIZE> across;
    for (auto& row : across) row.fill(-1);
    for (int row = STALK_TOP_ROW; row <= LAST_ROW; ++row) {
        // Below the base the squared height would grow again, so the lean is switched off there.
        int offset = row > STALK_BASE_ROW ? 0 : LeanAt(row, lean);
        for (int i = 0; i < STALK_WIDTH; ++i)
            across[row][SPROUT_CENTRE - STALK_WIDTH / 2 + offset + i] = i;
    }
    for (int row = STALK_TOP_ROW; row <= LAST_ROW; ++row) {
        // The outermost columns are skipped so that x - 1 and x + 1 stay inside the array. A pose
        // must keep the stalk and its outline within columns 1 to 30.
        for (int x = 1; x < SPROUT_SIZE - 1; ++x) {
            int i = across[row][x];
            bool beside = across[row][x - 1] >= 0 || across[row][x + 1] >= 0 ||
                          across[row - 1][x] >= 0 || (row < LAST_ROW && across[row + 1][x] >= 0);
            if (i < 0 && !beside) continue;
            SpriteColour colour = i < 0 ? SPROUT_OUTLINE : ACROSS[i];
            // The left column gets a highlight on every fourth row: 9, 13, 17 and 21.
            if (i == 0 && row % 4 == 1) colour = STALK_SHINE;
            int column = mirrored ? SPROUT_SIZE - 1 - x : x;
            Put(sheet, frameLeft + column, SPROUT_TOP + row, colour);
        }
    }
}

// Where a part of the given width starts once the frame is mirrored.
int PlacedLeft(int left, int width, bool mirrored)
{
    // A part 8 wide at column 8 lands at 32 - 8 - 8 = 16, so its far edge takes the place of its
    // near one.
    return mirrored ? SPROUT_SIZE - left - width : left;
}

// The lean passed in is the finished offset at the stalk's top, not the pose's value, so the eyes
// sit on the stalk's end. The two 8-wide eyes cover columns 8 to 23 when upright.
void DrawEyes(Sheet& sheet, int frameLeft, int lean, int gaze, bool mirrored)
{
    for (int eye = 0; eye < 2; ++eye) {
        int left = EYES_LEFT + lean + eye * static_cast<int>(EYE[0].size());
        // The eye is symmetric, so it is never read mirrored; only its place changes.
        DrawGrid(sheet, frameLeft + PlacedLeft(left, static_cast<int>(EYE[0].size()), mirrored),
                 SPROUT_TOP + EYES_TOP_ROW, EYE, SPROUT_LEGEND, false);
        // Looking ahead, the pupil fills columns 3 and 4 of the eye. A gaze from -2 to 2 keeps it
        // on the white, and beyond that it would paint over the outline.
        int drawnPupil = PlacedLeft(left + PUPIL_OFFSET + gaze, PUPIL_WIDTH, mirrored);
        for (int row = 0; row < PUPIL_ROWS; ++row) {
            for (int dx = 0; dx < PUPIL_WIDTH; ++dx)
                Put(sheet, frameLeft + drawnPupil + dx,
                    SPROUT_TOP + EYES_TOP_ROW + PUPIL_TOP_ROW + row, PUPIL);
        }
    }
}

struct SproutPose {
    int lean;  // columns the top of the stalk leans, negative to the left
    int gaze;  // columns the pupils look to the right
    // Points at one of the constant mounds, is not owned, and must not be null because DrawSprout
    // dereferences it.
    const MoundShape* mound;
};

// Later parts paint over earlier ones, so the order matters. The collar hides the joint of stalk
// and mound, and the eyes come last to cover the stalk's top, which DrawStalk leaves without an
// outline above it.
void DrawSprout(Sheet& sheet, int frameLeft, const SproutPose& pose, bool mirrored)
{
    DrawMound(sheet, frameLeft, *pose.mound, mirrored);
    DrawStalk(sheet, frameLeft, pose.lean, mirrored);
    int leafWidth = static_cast<int>(LEAF[0].size());
    // The leaf's last column lies on the stalk's left outline, wherever the stalk leans.
    int leafLeft = SPROUT_CENTRE - STALK_WIDTH / 2 - leafWidth +
                   LeanAt(LEAF_TOP_ROW + LEAF_STEM_ROW, pose.lean);
    // Mirroring the leaf takes two steps: PlacedLeft moves its box and DrawGrid reads it from the
    // right. Doing just one would detach it from the stalk or turn it the wrong way.
    DrawGrid(sheet, frameLeft + PlacedLeft(leafLeft, leafWidth, mirrored),
             SPROUT_TOP + LEAF_TOP_ROW, LEAF, SPROUT_LEGEND, mirrored);
    // The collar is 12 wide from column 10, so its mirrored box starts at 32 - 10 - 12 = 10 as
    // well and needs no PlacedLeft.
    DrawGrid(sheet, frameLeft + COLLAR_LEFT, SPROUT_TOP + COLLAR_TOP_ROW, COLLAR, SPROUT_LEGEND,
             mirrored);
    DrawEyes(sheet, frameLeft, LeanAt(STALK_TOP_ROW, pose.lean), pose.gaze, mirrored);
}

// Still, moving right, moving left (the mirror of moving right); two frames each.
void DrawSprouts(Sheet& sheet)
{
    // A moving sprout looks ahead while its stalk trails behind: the gaze is to the right and the
    // lean to the left.
    const std::array<SproutPose, 4> poses{{
        {0, 0, &UPRIGHT_MOUND},
        {1, 0, &UPRIGHT_MOUND},
        {-3, 1, &PUSHED_MOUND},
        {-4, 1, &PUSHED_MOUND},
    }};
    for (int frame = 0; frame < SPROUT_FRAMES; ++frame) {
        int left = SPROUT_FIRST_LEFT + frame * SPROUT_SIZE;
        bool mirrored = frame >= 4;
        // Six frames share four poses. Frames 4 and 5 reuse poses 2 and 3 mirrored, so a change to
        // one direction changes the other too.
        DrawSprout(sheet, left, poses[mirrored ? frame - 2 : frame], mirrored);
    }
}

// ---- The winged enemy: 48 x 48 frames ----

constexpr int ENEMY_SIZE = 48;
constexpr int ENEMY_TOP = 128;
// Six frames of 48 fill the sheet's 288 columns exactly, so a seventh would end in Fail.
constexpr int ENEMY_FRAMES = 6;
constexpr int BODY_LEFT = 16;
constexpr int BODY_TOP = 8;
// Mirroring turns column 30 into 47 - 30 = 17.
constexpr int SHOULDER_X = 30;  // right wing root; the left one is its mirror
constexpr int SHOULDER_Y = 25;
constexpr double FEATHER_ROOT_RADIUS = 3.4;
constexpr double FEATHER_TIP_RADIUS = 1.3;

const Legend FIGURE_LEGEND{
    {'K', FIGURE_OUTLINE}, {'B', HAIR_DARK},   {'b', HAIR_MID},   {'c', HAIR_LIGHT},
    {'s', SKIN},           {'S', SKIN_SHADE},  {'e', PUPIL},      {'O', CLOTH_DARK},
    {'o', CLOTH_MID},      {'p', CLOTH_LIGHT}, {'R', APPLE_DARK}, {'r', APPLE_MID},
    {'w', APPLE_LIGHT},
};

const Grid FIGURE{
    "....KKKKKKKK....", "..KKccccbbbbKK..", ".KccccbbbbbbbbK.", ".KccbbbbbbbbbBK.",
    "KcbbbbbbbbbbbBBK", "KcbbbbbbbbbbbbBK", "KbbbbbbbbbbbbbBK", "KbbKssbbbbssKbBK",
    "KbKssssbbssssKBK", "KbKssssssssssKBK", "KbKseesssseesKBK", "KbKseesssseesKBK",
    "KbKSssssssssSKBK", ".KbKSSssssSSKBK.", ".KbBKKKssKKKBbK.", "..KppppppooooK..",
    ".KpKpppppoooKoK.", ".KpKppKrrKooKoK.", ".KsKpKrwrrKoKsK.", ".KsKpKrrrrKoKsK.",
    "..KKpKRrrRKoKK..", "..KppoKRRKoooK..", "..KppoooooooOK..", ".KpppoooooooOOK.",
    ".KppooooooooOOK.", "KppoooooooooOOOK", "KKKOOOOOOOOOOKKK", "...KKKKKKKKKK...",
    "....KsK..KsK....", "....KsK..KSK....", "...KOOK..KOOK...", "...KKKK..KKKK...",
};

struct Feather {
    int tipX;  // from the shoulder
    int tipY;
};

using WingPose = std::array<Feather, 4>;

// Raised high, raised, level, down, down and folding, rising folded.
const std::array<WingPose, ENEMY_FRAMES> WING_POSES{{
    {{{5, -18}, {9, -16}, {12, -12}, {13, -7}}},
    {{{9, -14}, {12, -10}, {13, -6}, {13, -1}}},
    {{{12, -6}, {13, -2}, {13, 2}, {11, 6}}},
    {{{11, 3}, {12, 7}, {10, 11}, {7, 14}}},
    {{{9, -1}, {11, 3}, {10, 7}, {8, 10}}},
    {{{7, -11}, {10, -8}, {11, -4}, {10, 0}}},
}};
// Pixels the figure sinks in each frame, in step with WING_POSES. The wings do not follow, as
// their root row is fixed.
constexpr std::array<int, ENEMY_FRAMES> BODY_BOB{0, 0, 1, 1, 1, 0};

// Index of the front-most feather covering a point, or -1: later feathers lie in front.
int FeatherAt(double x, double y, const WingPose& pose)
{
    int found = -1;
    for (int f = 0; f < static_cast<int>(pose.size()); ++f) {
        double dx = pose[f].tipX;
        double dy = pose[f].tipY;
        // t is how far along the feather the nearest point of its axis lies, from 0 at the
        // shoulder to 1 at the tip. A tip at (0, 0) would divide by zero. For the tip (12, -6),
        // the point (6, -3) gives 90 / 180 = 0.5 and a radius of 2.35.
        double t = (x * dx + y * dy) / (dx * dx + dy * dy);
        // Clamping measures points beyond either end from that end, which rounds the feather off.
        t = t < 0.0 ? 0.0 : (t > 1.0 ? 1.0 : t);
        double ox = x - dx * t;
        double oy = y - dy * t;
        double radius = FEATHER_ROOT_RADIUS + (FEATHER_TIP_RADIUS - FEATHER_ROOT_RADIUS) * t;
        if (ox * ox + oy * oy <= radius * radius) found = f;
    }
    return found;
}

void DrawWing(Sheet& sheet, int frameLeft, const WingPose& pose, bool mirrored)
{
    // The reach must exceed the longest feather plus its tip radius and outline. The highest tip
    // lies 18 rows up, and 18 + 1.3 still fits in 20. The extra ring around the grid lets the
    // neighbour tests below run without bounds checks.
    constexpr int REACH = 20;
    std::array<std::array<int, 2 * REACH + 3>, 2 * REACH + 3> cover;
    for (int y = 0; y < 2 * REACH + 3; ++y) {
        for (int x = 0; x < 2 * REACH + 3; ++x)
            cover[y][x] = FeatherAt(x - REACH - 1, y - REACH - 1, pose);
    }
    for (int y = 1; y < 2 * REACH + 2; ++y) {
        for (int x = 1; x < 2 * REACH + 2; ++x) {
            int here = cover[y][x];
            // Here edge means that no feather covers the pixel. It is drawn as outline if one of
            // its four neighbours is covered, and skipped otherwise.
            bool edge = here < 0;
            bool touches = cover[y - 1][x] >= 0 || cover[y + 1][x] >= 0 || cover[y][x - 1] >= 0 ||
                           cover[y][x + 1] >= 0;
            if (edge && !touches) continue;
            int dx = x - REACH - 1;
            int dy = y - REACH - 1;
            SpriteColour colour = WING_OUTLINE;
            if (!edge) {
                // The pixel below decides the shade: another feather there makes a seam, nothing
                // there makes the feather's lower border, and the same feather leaves plain white.
                bool seam = cover[y + 1][x] >= 0 && cover[y + 1][x] != here;
                if (seam) {
                    colour = WING_MID;
                } else {
                    colour = cover[y + 1][x] < 0 ? WING_LIGHT : WING_WHITE;
                }
            }
            int column = SHOULDER_X + dx;
            if (mirrored) column = ENEMY_SIZE - 1 - column;
            Put(sheet, frameLeft + column, ENEMY_TOP + SHOULDER_Y + dy, colour);
        }
    }
}

// The wings go first so that the figure covers their roots: the shoulders at columns 30 and 17 lie
// within its columns 16 to 31.
void DrawEnemies(Sheet& sheet)
{
    for (int frame = 0; frame < ENEMY_FRAMES; ++frame) {
        int left = frame * ENEMY_SIZE;
        DrawWing(sheet, left, WING_POSES[frame], false);
        DrawWing(sheet, left, WING_POSES[frame], true);
        DrawGrid(sheet, left + BODY_LEFT, ENEMY_TOP + BODY_TOP + BODY_BOB[frame], FIGURE,
                 FIGURE_LEGEND, false);
    }
}

// ---- The explosion and the shot: 16 x 16 cells ----

constexpr int EXPLOSION_TOP = 256;
constexpr int CELL = 16;
constexpr int SHOT_LEFT = 175;
constexpr int SHOT_TOP = 335;

const Legend BURST_LEGEND{{'W', BURST_WHITE}, {'p', BURST_PALE}, {'d', BURST_DEEP}};

// The frames play outwards: the white centre is in the first two and gone in the third, while the
// dots move towards the cell's border.
const std::array<Grid, 3> BURST{{
    {"................", "................", "................", "................",
     ".......dd.......", ".......pp.......", "................", "....dp.WW.pd....",
     "....dp.WW.pd....", "................", ".......pp.......", ".......dd.......",
     "................", "................", "................", "................"},
    {"................", ".......dd.......", ".......pp.......", ".......pp.......",
     "...p........p...", "....p......p....", "................", ".dpp...WW...ppd.",
     ".dpp...WW...ppd.", "................", "....p......p....", "...p........p...",
     ".......pp.......", ".......pp.......", ".......dd.......", "................"},
    {"................", ".......pp.......", ".......dd.......", "..d..........d..",
     "................", "................", "................", ".pd..........dp.",
     ".pd..........dp.", "................", "................", "................",
     "..d..........d..", ".......dd.......", ".......pp.......", "................"},
}};

const Legend FLAME_LEGEND{
    {'D', FLAME_DARK},   {'r', FLAME_RED},   {'o', FLAME_ORANGE},
    {'y', FLAME_YELLOW}, {'w', FLAME_WHITE},
};

const Grid FLAME{
    ".DDDD.", "DrrrrD", "DroorD", "DoyyoD", "DywwyD", "DywwyD",
    "DoyyoD", ".DooD.", ".DrrD.", ".DrrD.", "..DD..",
};
// Two flames 6 wide at 1 and 9 leave a column free on either side of the 16-wide cell and two
// between them.
constexpr std::array<int, 2> FLAME_LEFTS{1, 9};
constexpr int FLAME_TOP = 2;

void DrawBurstAndShot(Sheet& sheet)
{
    for (size_t frame = 0; frame < BURST.size(); ++frame)
        DrawGrid(sheet, static_cast<int>(frame) * CELL, EXPLOSION_TOP, BURST[frame], BURST_LEGEND,
                 false);
    for (int left : FLAME_LEFTS)
        DrawGrid(sheet, SHOT_LEFT + left, SHOT_TOP + FLAME_TOP, FLAME, FLAME_LEGEND, false);
}

}  // namespace

// The sheet starts out filled with the key colour, so whatever the sprites leave unpainted keeps
// it. The three groups use separate rows, so their order does not matter. The legends and grids
// are built at program start, so this must not be called from another file's static
// initialisation.
Sheet DrawCharSheet()
{
    Sheet sheet{CHAR_WIDTH, CHAR_HEIGHT,
                std::vector<uint8_t>(CHAR_WIDTH * CHAR_HEIGHT, CHAR_KEY_INDEX), &CharTable()};
    DrawSprouts(sheet);
    DrawEnemies(sheet);
    DrawBurstAndShot(sheet);
    return sheet;
}
