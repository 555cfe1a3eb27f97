// BACKIMG: the grey-blue side strips around a deep-space picture of nebulae, stars and a flare.
#include <cmath>

#include "assets/art/art.h"

namespace {

constexpr int BACK_SIZE = 640;
// The field takes columns 150 to 629: the left bound is inside it and the right bound is not,
// which leaves strips of 150 and 10 columns.
constexpr int FIELD_LEFT = 150;
constexpr int FIELD_RIGHT = 630;

// CloudDensity adds the octave number, 0 to 5, to a cloud's seed, so cloud seeds must lie more
// than 5 apart or two clouds would share noise layers.
constexpr uint32_t RED_CLOUD_SEED = 0x52454431u;
constexpr uint32_t BLUE_CLOUD_SEED = 0x424c5532u;
constexpr uint32_t PURPLE_CLOUD_SEED = 0x50555233u;
constexpr uint32_t STAR_SEED = 0x53544152u;

constexpr std::array<double, 6> OCTAVE_CELLS{200.0, 100.0, 50.0, 25.0, 12.5, 6.25};
constexpr std::array<double, 6> OCTAVE_WEIGHTS{1.0, 0.55, 0.3, 0.16, 0.08, 0.04};

struct CloudShape {
    uint32_t seed;
    double threshold;  // noise value where the cloud starts
    double gain;       // how fast it thickens past the threshold
};

// The threshold and gain set where a cloud is full: red starts at noise 0.46 and reaches full
// density at 0.46 + 1 / 2.8, about 0.82.
constexpr CloudShape RED_CLOUD{RED_CLOUD_SEED, 0.46, 2.8};
constexpr CloudShape BLUE_CLOUD{BLUE_CLOUD_SEED, 0.47, 2.6};
constexpr CloudShape PURPLE_CLOUD{PURPLE_CLOUD_SEED, 0.56, 2.6};
constexpr double RED_STRENGTH = 1.0;
constexpr double BLUE_STRENGTH = 0.75;
constexpr double PURPLE_IN_RED = 0.42;
constexpr double PURPLE_IN_BLUE = 0.5;
// Thick cloud approaches full strength softly instead of flattening at it.
constexpr double CLOUD_KNEE = 1.6;

constexpr double FLARE_X = 486.0;
constexpr double FLARE_Y = 118.0;
constexpr double FLARE_CORE_RADIUS = 2.2;
constexpr double FLARE_CORE_FALLOFF = 2.0;
constexpr double FLARE_GLOW_RADIUS = 17.0;
constexpr double FLARE_GLOW_BLUE = 0.6;
constexpr double FLARE_GLOW_RED = 0.12;
constexpr double FLARE_RING_RADIUS = 40.0;
constexpr double FLARE_RING_WIDTH = 3.0;
constexpr double FLARE_RING_BLUE = 0.22;
constexpr double FLARE_RING_RED = 0.1;
constexpr double LONG_SPIKE = 78.0;
constexpr double TALL_SPIKE = 54.0;
constexpr double DIAGONAL_SPIKE = 15.0;
constexpr double SPIKE_WIDTH_AT_CORE = 2.2;
constexpr double FIELD_CENTRE_X = 390.0;
constexpr double FIELD_CENTRE_Y = 240.0;

struct Ghost {
    double along;  // position on the line from the flare through the field's centre
    double radius;
    double blue;
    double red;
};

constexpr std::array<Ghost, 4> GHOSTS{{
    {0.55, 8.0, 0.20, 0.05},
    {1.25, 15.0, 0.14, 0.12},
    {1.6, 5.0, 0.26, 0.08},
    {2.05, 22.0, 0.09, 0.07},
}};

constexpr int STAR_COUNT = 560;
constexpr int STAR_CONTRAST = 120;
// As a threshold, one half makes DitheredLevel round to the nearest level, without a pattern.
constexpr double UNDITHERED = 0.5;
constexpr double CORE_CUT = 0.12;
constexpr int STAR_CLEARANCE = 2;
constexpr int FLARE_CLEARANCE = 24;

constexpr std::array<std::array<int, 4>, 4> BAYER{{
    {{0, 8, 2, 10}},
    {{12, 4, 14, 6}},
    {{3, 11, 1, 9}},
    {{15, 7, 13, 5}},
}};

// The table holds 0 to 15 once each, so thresholds run from 1/32 to 31/32 and stay strictly
// between 0 and 1. The masks repeat the pattern every four pixels.
double Threshold(int x, int y)
{
    return (BAYER[y & 3][x & 3] + 0.5) / 16.0;
}

// Mixes position and seed with wrapping unsigned arithmetic, so the same inputs give the same
// value on every run and the picture is reproducible.
uint32_t Hash(int x, int y, uint32_t seed)
{
    uint32_t h = static_cast<uint32_t>(x) * 0x8da6b343u ^ static_cast<uint32_t>(y) * 0xd8163841u ^
                 seed * 0xcb1ab31fu;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return h;
}

double Lattice(int x, int y, uint32_t seed)
{
    // Dropping the low 8 bits leaves 24, and dividing by 2^24 gives a value from 0 up to but not
    // including 1.
    return (Hash(x, y, seed) >> 8) / 16777216.0;
}

double Smooth(double t)
{
    return t * t * (3.0 - 2.0 * t);
}

// Blends the random values at the four corners of the cell around the point. The smoothed
// fractions flatten the blend at cell borders, so no creases show there. The casts cut towards
// zero, so coordinates must not be negative. With x = 150 and a cell of 100, ix is 1 and fx is
// 0.5.
double ValueNoise(double x, double y, double cell, uint32_t seed)
{
    double gx = x / cell;
    double gy = y / cell;
    int ix = static_cast<int>(gx);
    int iy = static_cast<int>(gy);
    double fx = Smooth(gx - ix);
    double fy = Smooth(gy - iy);
    double top = Lattice(ix, iy, seed) + (Lattice(ix + 1, iy, seed) - Lattice(ix, iy, seed)) * fx;
    double bottom = Lattice(ix, iy + 1, seed) +
                    (Lattice(ix + 1, iy + 1, seed) - Lattice(ix, iy + 1, seed)) * fx;
    return top + (bottom - top) * fy;
}

double Clamp01(double value)
{
    return value < 0.0 ? 0.0 : (value > 1.0 ? 1.0 : value);
}

double CloudDensity(double x, double y, const CloudShape& shape)
{
    double sum = 0.0;
    double total = 0.0;
    for (size_t octave = 0; octave < OCTAVE_CELLS.size(); ++octave) {
        sum += OCTAVE_WEIGHTS[octave] *
               ValueNoise(x, y, OCTAVE_CELLS[octave], shape.seed + static_cast<uint32_t>(octave));
        total += OCTAVE_WEIGHTS[octave];
    }
    // Dividing by the summed weights keeps the noise within 0 to 1, whatever the octave table
    // holds. For the red cloud, noise 0.6 gives (0.6 - 0.46) * 2.8 = 0.392, which Smooth turns
    // into about 0.34.
    return Smooth(Clamp01((sum / total - shape.threshold) * shape.gain));
}

struct Densities {
    double red;
    double blue;
    double white;
};

double Distance(double dx, double dy)
{
    return std::sqrt(dx * dx + dy * dy);
}

// A thin ray that fades along its length and narrows away from the core.
double Spike(double along, double across, double length)
{
    // Both distances are expected without sign. Halfway along a ray fade is 0.5, so its middle has
    // a quarter of the strength and its half-width has shrunk from 2.8 to 1.15.
    if (along >= length) return 0.0;
    double fade = 1.0 - along / length;
    double width = 0.6 + SPIKE_WIDTH_AT_CORE * fade * fade;
    return fade * fade * Clamp01(1.0 - across / width);
}

void AddFlare(double x, double y, Densities& d)
{
    double dx = x - FLARE_X;
    double dy = y - FLARE_Y;
    double ax = dx < 0 ? -dx : dx;
    double ay = dy < 0 ? -dy : dy;
    double r = Distance(dx, dy);
    double core = r <= FLARE_CORE_RADIUS
                      ? 1.0
                      : 1.0 / (1.0 + ((r - FLARE_CORE_RADIUS) / FLARE_CORE_FALLOFF) *
                                         ((r - FLARE_CORE_RADIUS) / FLARE_CORE_FALLOFF));
    // On an exact diagonal ax equals ay, so the point 10 right and 10 down gives 10 along and 0
    // across.
    double diagonalAlong = (ax + ay) / 2.0;
    double diagonalAcross = (ax > ay ? ax - ay : ay - ax);
    double rays = Spike(ax, ay, LONG_SPIKE) + Spike(ay, ax, TALL_SPIKE) +
                  0.7 * Spike(diagonalAlong, diagonalAcross, DIAGONAL_SPIKE);
    // The core's falloff never reaches zero by itself. Subtracting CORE_CUT ends it about 7.6
    // pixels out, and the division brings the centre back to 1.
    d.white += Clamp01((core - CORE_CUT) / (1.0 - CORE_CUT)) + rays;
    double glow = 1.0 / (1.0 + (r / FLARE_GLOW_RADIUS) * (r / FLARE_GLOW_RADIUS));
    double ringOffset = r - FLARE_RING_RADIUS;
    double ring = Clamp01(1.0 - (ringOffset < 0 ? -ringOffset : ringOffset) / FLARE_RING_WIDTH);
    d.blue += FLARE_GLOW_BLUE * glow + FLARE_RING_BLUE * ring;
    d.red += FLARE_GLOW_RED * glow + FLARE_RING_RED * ring;
    for (const Ghost& ghost : GHOSTS) {
        double gx = FLARE_X + (FIELD_CENTRE_X - FLARE_X) * ghost.along;
        double gy = FLARE_Y + (FIELD_CENTRE_Y - FLARE_Y) * ghost.along;
        double gr = Distance(x - gx, y - gy) / ghost.radius;
        // A ghost reaches one pixel past its radius. Over that pixel edge falls from 1 to 0, which
        // softens the disc's border, while rim makes the disc brighter at its border than in its
        // middle.
        if (gr >= 1.0 + 1.0 / ghost.radius) continue;
        double edge = Clamp01((1.0 + 1.0 / ghost.radius - gr) * ghost.radius);
        double rim = 0.6 + 0.4 * gr * gr;
        d.blue += ghost.blue * rim * edge;
        d.red += ghost.red * rim * edge;
    }
}

// Purple has no channel of its own: it is added to both red and blue. The sums may exceed 1 and
// are left so, since FieldPixel compresses them afterwards.
Densities SpaceAt(int x, int y)
{
    double red = CloudDensity(x, y, RED_CLOUD);
    double blue = CloudDensity(x, y, BLUE_CLOUD);
    double purple = CloudDensity(x, y, PURPLE_CLOUD);
    Densities d{RED_STRENGTH * red + PURPLE_IN_RED * purple,
                BLUE_STRENGTH * blue + PURPLE_IN_BLUE * purple, 0.0};
    AddFlare(x, y, d);
    return d;
}

// Maps density onto 0 to 1 along a curve that levels out at the knee. Density 0.8 is half of 1.6,
// so rest is 0.5 and the result 0.75.
double Compressed(double density)
{
    if (density >= CLOUD_KNEE) return 1.0;
    double rest = 1.0 - density / CLOUD_KNEE;
    return 1.0 - rest * rest;
}

int DitheredLevel(double density, int levels, double threshold)
{
    // The threshold decides which way a fraction goes. With 5 levels, density 0.6 gives 2.4, which
    // becomes 3 where the threshold is at least 0.6 and 2 elsewhere.
    int level = static_cast<int>(Clamp01(density) * (levels - 1) + threshold);
    return level >= levels ? levels - 1 : level;
}

// A xorshift step. A state of zero would stay zero for good, so the seed must not be zero.
uint32_t NextRandom(uint32_t& state)
{
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return state;
}

using StarMap = std::vector<int>;  // star level per pixel, -1 where there is none

bool ClearOfStars(const StarMap& stars, int x, int y)
{
    // Only rows are checked against the image here. Columns stay in range because ScatterStars
    // picks x from 152 to 627.
    for (int sy = y - STAR_CLEARANCE; sy <= y + STAR_CLEARANCE; ++sy) {
        for (int sx = x - STAR_CLEARANCE; sx <= x + STAR_CLEARANCE; ++sx) {
            if (sy >= 0 && sy < BACK_SIZE && stars[sy * BACK_SIZE + sx] >= 0) return false;
        }
    }
    return true;
}

void PutStar(StarMap& stars, int x, int y, int level)
{
    int& cell = stars[y * BACK_SIZE + x];
    if (level > cell) cell = level;
}

// Most stars are faint points; a few brighter ones, and the brightest get a small cross.
void ScatterStars(StarMap& stars)
{
    uint32_t state = STAR_SEED;
    for (int placed = 0; placed < STAR_COUNT;) {
        int x =
            FIELD_LEFT + 2 + static_cast<int>(NextRandom(state) % (FIELD_RIGHT - FIELD_LEFT - 4));
        int y = 2 + static_cast<int>(NextRandom(state) % (BACK_SIZE - 4));
        int kind = static_cast<int>(NextRandom(state) % 1000);
        // A rejected position is not counted, so the loop runs until STAR_COUNT stars are placed.
        // It would never end if the count outgrew the free room.
        if (!ClearOfStars(stars, x, y) || Distance(x - FLARE_X, y - FLARE_Y) < FLARE_CLEARANCE)
            continue;
        ++placed;
        // Out of 1000 kinds, 560 give levels 0 and 1, 320 give 2 to 4, 95 give 5 and 6, and 25
        // give the top level with a cross. The two-pixel margin on x and y keeps the cross arms
        // inside the field.
        if (kind < 560) {
            PutStar(stars, x, y, kind % 2);
        } else if (kind < 880) {
            PutStar(stars, x, y, 2 + kind % 3);
        } else if (kind < 975) {
            PutStar(stars, x, y, 5 + kind % 2);
        } else {
            PutStar(stars, x, y, STAR_LEVELS - 1);
            PutStar(stars, x - 1, y, 2);
            PutStar(stars, x + 1, y, 2);
            PutStar(stars, x, y - 1, 2);
            PutStar(stars, x, y + 1, 2);
        }
    }
}

int Brightness(Rgb colour)
{
    return colour.red + colour.green + colour.blue;
}

// A star in front of a bright cloud is lifted until it still reads as a star.
int BrightEnough(int level, Rgb cloud)
{
    // The climb stops at the top level even if the contrast is still not reached.
    while (level < STAR_LEVELS - 1 &&
           Brightness(DisplayTable()[StarIndex(level)]) < Brightness(cloud) + STAR_CONTRAST)
        ++level;
    return level;
}

uint8_t FieldPixel(int x, int y, int starLevel)
{
    Densities d = SpaceAt(x, y);
    // One extra level stands for no flare: white density 0 gives level 0, and subtracting 1 makes
    // it -1, as for a missing star.
    int flareLevel = DitheredLevel(d.white, STAR_LEVELS + 1, UNDITHERED) - 1;
    int red = DitheredLevel(Compressed(d.red), NEBULA_LEVELS, Threshold(x, y));
    // Blue reads the pattern shifted by two columns and one row, so both colours do not step up at
    // the same pixels. At (0, 0) red's threshold is 0.5 / 16 and blue's 14.5 / 16.
    int blue = DitheredLevel(Compressed(d.blue), NEBULA_LEVELS, Threshold(x + 2, y + 1));
    uint8_t cloud = NebulaIndex(red, blue);
    if (starLevel >= 0) return StarIndex(BrightEnough(starLevel, DisplayTable()[cloud]));
    if (flareLevel >= 0) return StarIndex(flareLevel);
    return cloud;
}

}  // namespace

// The star map must be filled before the pixel loop, because FieldPixel takes its star level from
// it. The sheet keeps the address of the display table, so that table has to outlive it.
Sheet DrawBackImage()
{
    Sheet sheet{BACK_SIZE, BACK_SIZE, std::vector<uint8_t>(BACK_SIZE * BACK_SIZE), &DisplayTable()};
    StarMap stars(BACK_SIZE * BACK_SIZE, -1);
    ScatterStars(stars);
    for (int y = 0; y < BACK_SIZE; ++y) {
        for (int x = 0; x < BACK_SIZE; ++x) {
            bool strip = x < FIELD_LEFT || x >= FIELD_RIGHT;
            sheet.pixels[y * BACK_SIZE + x] =
                strip ? STRIP_INDEX : FieldPixel(x, y, stars[y * BACK_SIZE + x]);
        }
    }
    return sheet;
}
