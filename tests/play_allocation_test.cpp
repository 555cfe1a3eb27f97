// Play frames allocate no memory: every operator new of this program is counted while they run.
#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "app/frame.h"
#include "game/enemies.h"
#include "game/game_state.h"
#include "platform/headless/test_controls.h"
#include "tests/support/frame_driver.h"
#include "tests/support/headless_game.h"

namespace {
bool counting = false;
int allocations = 0;
}  // namespace

void* operator new(std::size_t size)
{
    if (counting) {
        ++allocations;
    }
    void* memory = std::malloc(size == 0 ? 1 : size);
    if (memory == nullptr) {
        throw std::bad_alloc();
    }
    return memory;
}

// The compiler cannot see that this operator new allocates with malloc, so it takes the free
// below for a mismatch.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void operator delete(void* memory) noexcept
{
    std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept
{
    std::free(memory);
}
#pragma GCC diagnostic pop

namespace {
class PlayAllocationTest : public headless::HeadlessGame {
protected:
    void SetUp() override
    {
        headless::HeadlessGame::SetUp();
        ASSERT_EQ(setupResult, 0);
        frames::ResetGameState();
    }
};

TEST_F(PlayAllocationTest, PlayFramesAllocateNothing)
{
    testing_controls::SetClock(1000);
    scene = SCENE_PLAY_INIT;
    RunFrame(window);
    const int patterns[] = {PATTERN_STRAIGHT, PATTERN_VEER_RIGHT, PATTERN_VEER_LEFT, PATTERN_WAVE,
                            PATTERN_STRAIGHT};
    for (int slot = 0; slot < MAX_ENEMIES; ++slot) {
        SpawnEnemy(enemies[slot], patterns[slot]);
        enemies[slot].y = 40.0 * slot;
    }
    // At the left edge no pattern reaches the ship, so every frame below is one of play.
    player.x = 150.0;
    testing_controls::SetKeyDown(VK_SPACE, true);
    testing_controls::SetKeyDown(VK_LEFT, true);

    counting = true;
    for (int frame = 0; frame < 600; ++frame) {
        testing_controls::AdvanceClock(16);
        RunFrame(window);
    }
    counting = false;
    EXPECT_EQ(allocations, 0);
    // The frames did play: the frame-rate line, spawns and firing all ran.
    EXPECT_EQ(scene, SCENE_PLAY);
    EXPECT_EQ(player.life, LIFE_PLAYING);
    EXPECT_NE(fpsText[0], '\0');
    EXPECT_EQ(testing_controls::FramesShown(), 601);
}
}  // namespace
