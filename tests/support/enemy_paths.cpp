// The enemy paths, by the x of an enemy whose top is at row y: straight down; down, then from row
// 160 one pixel right or left a row; a wave 150 pixels either side of the middle.
#include "tests/support/enemy_paths.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <numbers>

namespace enemypaths {
namespace {
using playscreen::Box;

enum class Path { STRAIGHT, VEER_RIGHT, VEER_LEFT, WAVE };
constexpr Path PATHS[] = {Path::STRAIGHT, Path::VEER_RIGHT, Path::VEER_LEFT, Path::WAVE};
constexpr int ENEMY_SIZE = 48;
constexpr int MIDDLE_X = 366;
constexpr int VEER_RIGHT_X = 200;
constexpr int VEER_LEFT_X = 532;
constexpr int VEER_ROW = 159;
constexpr int WAVE_SWING = 150;
// An enemy's box reaches the ship's in rows 408 to 431; the ship aims at the middle.
constexpr int FIRST_HIT_ROW = 408;
constexpr int HIT_ROW = 420;

double PathX(Path path, int y)
{
    switch (path) {
        case Path::STRAIGHT:
            return MIDDLE_X;
        case Path::VEER_RIGHT:
            return VEER_RIGHT_X + std::max(0, y - VEER_ROW);
        case Path::VEER_LEFT:
            return VEER_LEFT_X - std::max(0, y - VEER_ROW);
        case Path::WAVE:
            return MIDDLE_X + WAVE_SWING * std::sin((y - 1) * std::numbers::pi / 180);
    }
    return MIDDLE_X;
}

// The path that passes nearest to where the enemy's box shows.
Path PathOf(const Box& enemy)
{
    double x = (enemy.left + enemy.right) / 2.0 - ENEMY_SIZE / 2;
    return *std::min_element(std::begin(PATHS), std::end(PATHS), [&](Path a, Path b) {
        return std::abs(PathX(a, enemy.top) - x) < std::abs(PathX(b, enemy.top) - x);
    });
}

// The ship's x whose middle meets the middle of an enemy on this path in the ship's row.
int MeetingX(Path path)
{
    return static_cast<int>(PathX(path, HIT_ROW)) + ENEMY_SIZE / 2 - playscreen::SHIP_SIZE / 2;
}
}  // namespace

int MeetingPlace(std::vector<Box> enemies, int shipX)
{
    std::sort(enemies.begin(), enemies.end(),
              [](const Box& a, const Box& b) { return a.top > b.top; });
    for (const Box& enemy : enemies) {
        const int meeting = MeetingX(PathOf(enemy));
        if (std::abs(meeting - shipX) < FIRST_HIT_ROW - enemy.top) return meeting;
    }
    return MeetingX(PathOf(enemies.front()));
}

}  // namespace enemypaths
