// The whole program headless: the loop's policy, pausing, quitting, and set-up failures.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frame.h"
#include "app/main_window.h"
#include "display/display.h"
#include "platform/standin/messages.h"
#include "platform/headless/test_controls.h"
#include "tests/support/frame_driver.h"

namespace {
using testing_controls::FramesShown;
using testing_controls::PostHostMessage;

// Runs the program from start-up to exit on the headless platform and checks its exit code, frame
// counts, sleeps, message boxes and the DirectDraw objects left alive. A test hands
// frames::RunProgram a callback, which gets a turn number counted from 0 and is called when no
// message is waiting. Messages it posts are handled first, one a turn, and a turn that posted
// nothing goes on to a frame unless the window is minimised. The callback samples counts and
// globals in mid-run, and the checks after RunProgram see what the exit left behind. In a table of
// cases each case is a new run with its frame count back at 0.
constexpr WPARAM MINIMISED = WPARAM{1} << 16;

void PostKey(int virtualKey)
{
    PostHostMessage(WM_KEYDOWN, static_cast<WPARAM>(virtualKey), 0);
}

struct QuitCase {
    const char* name;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};

TEST(MainWindowTest, EveryCloseRequestTakesTheQuitRoadWithExitCode0)
{
    // Alt+F4 comes as WM_SYSKEYDOWN rather than WM_KEYDOWN, with the Alt state in lParam, so it
    // takes another path through the window procedure than the two plain keys do.
    const QuitCase cases[] = {
        {"Escape", WM_KEYDOWN, VK_ESCAPE, 0},
        {"F12", WM_KEYDOWN, VK_F12, 0},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, KF_ALTDOWN_LPARAM},
        {"close button", WM_CLOSE, 0, 0},
    };
    for (const QuitCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts at -1 so that a run which ends before turn 5 fails the check for 5 frames below.
        int framesWhenAsked = -1;
        int code = frames::RunProgram([&](int turn) {
            if (turn == 5) {
                framesWhenAsked = FramesShown();
                PostHostMessage(c.message, c.wParam, c.lParam);
            }
        });
        EXPECT_EQ(code, 0);
        // Turns 0 to 4 posted nothing and ran one frame each, so turn 5 finds five frames shown.
        EXPECT_EQ(framesWhenAsked, 5);
        // No frame runs once the close was asked for, and the display is gone.
        EXPECT_EQ(FramesShown(), framesWhenAsked);
        EXPECT_EQ(ddraw, nullptr);
        EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
    }
}

TEST(MainWindowTest, OtherKeysAreConsumedWithoutEffect)
{
    int code = frames::RunProgram([](int turn) {
        if (turn == 1) {
            // The five messages are queued in one call of the callback, which is not called again
            // until the queue is empty, so they use up turn 1 alone.
            for (int key : {VK_SPACE, VK_LEFT, int{'A'}, VK_F1, VK_RETURN}) {
                PostKey(key);
            }
        } else if (turn == 10) {
            PostKey(VK_ESCAPE);
        }
    });
    // The Escape at turn 10 is what ends the run. Turn 0 and turns 2 to 9 ran frames, which makes
    // the nine counted below.
    EXPECT_EQ(code, 0);
    // Turn 1's five messages took five turns without a frame.
    EXPECT_EQ(FramesShown(), 9);
    // The title polls the keyboard; a Space message does not start a game.
    EXPECT_EQ(scene, SCENE_TITLE);
}

TEST(MainWindowTest, ATurnHandlesOneMessageOrRunsOneFrame)
{
    // Holds the frame count at the start of each idle turn, so the index is the turn number and
    // two equal neighbours mark a turn that gave up its frame.
    std::vector<int> framesAtTurn;
    frames::RunProgram([&](int turn) {
        framesAtTurn.push_back(FramesShown());
        if (turn == 3) {
            // Three messages: three turns without a frame.
            for (int i = 0; i < 3; ++i) {
                PostHostMessage(WM_SETCURSOR, 0, 0);
            }
        } else if (turn == 6) {
            PostKey(VK_ESCAPE);
        }
    });
    // An idle turn that posts nothing runs exactly one frame before the next idle turn.
    const std::vector<int> expected = {0, 1, 2, 3, 3, 4, 5};
    // Turn 3 sees 3 frames and posts, so turn 4 still sees 3. Turn 6 sees 5 and posts Escape,
    // which adds no frame and no further entry.
    EXPECT_EQ(framesAtTurn, expected);
    EXPECT_FALSE(testing_controls::PointerVisible());
    // Each frame, once shown, is followed by a 1 ms sleep, and nothing else sleeps.
    const auto& sleeps = testing_controls::Sleeps();
    // An ASSERT, because the loop below pairs sleep i with frame i + 1: the first sleep must come
    // when one frame has been shown, the fifth when five have.
    ASSERT_EQ(sleeps.size(), 5u);
    for (std::size_t i = 0; i < sleeps.size(); ++i) {
        EXPECT_EQ(sleeps[i].milliseconds, 1u) << i;
        EXPECT_EQ(sleeps[i].framesShown, static_cast<int>(i) + 1) << i;
    }
}

TEST(MainWindowTest, ARunThatNeverEndsIsStoppedAtTheTurnLimit)
{
    // The callback posts nothing, so nothing would end this run. The macro passes when the driver
    // reports exactly one non-fatal failure holding this text, which shows that a hanging program
    // fails its test instead of blocking the suite.
    EXPECT_NONFATAL_FAILURE(frames::RunProgram([](int) {}, {}, 50), "still running after 50 turns");
}

struct ActivationCase {
    const char* name;
    WPARAM wParam;
    bool framesRun;
};

TEST(MainWindowTest, FramesRunUnlessTheWindowIsMinimised)
{
    // WM_ACTIVATE carries the activation state in the low word of wParam and a non-zero high word
    // when the window is minimised. WA_ACTIVE | MINIMISED is 0x10001: activated, yet still
    // minimised, so a check of the low word alone would wrongly run frames.
    const ActivationCase cases[] = {
        {"minimised", WA_INACTIVE | MINIMISED, false},
        {"minimised while activated", WA_ACTIVE | MINIMISED, false},
        {"focus lost, not minimised", WA_INACTIVE, true},
        {"activated", WA_ACTIVE, true},
    };
    for (const ActivationCase& c : cases) {
        SCOPED_TRACE(c.name);
        int framesBefore = -1;
        int framesAfter = -1;
        int framesRestored = -1;
        int code = frames::RunProgram([&](int turn) {
            if (turn == 2) {
                framesBefore = FramesShown();
                PostHostMessage(WM_ACTIVATE, c.wParam, 0);
            } else if (turn == 12) {
                framesAfter = FramesShown();
                PostHostMessage(WM_ACTIVATE, WA_ACTIVE, 0);
            } else if (turn == 15) {
                framesRestored = FramesShown();
                PostKey(VK_ESCAPE);
            }
        });
        // While paused the loop still handles messages: the Escape above ends it.
        EXPECT_EQ(code, 0);
        // Turn 2 posts the activation and runs no frame. If frames go on, turns 3 to 11 add nine,
        // giving 11 at turn 12; if the window is minimised the count stays at 2.
        EXPECT_EQ(framesBefore, 2);
        // The turn that handled the activation ran no frame.
        EXPECT_EQ(framesAfter, c.framesRun ? 11 : 2);
        // Turn 12 spends itself on the restoring message, then turns 13 and 14 run a frame each,
        // in the paused cases as well as the others.
        EXPECT_EQ(framesRestored, framesAfter + 2);
        // A paused turn does not sleep.
        EXPECT_EQ(testing_controls::Sleeps().size(), static_cast<std::size_t>(FramesShown()));
    }
}

TEST(MainWindowTest, ClockStandsStillWhilePaused)
{
    DWORD clockWhenMinimised = 0;
    DWORD clockBeforeRestore = 0;
    frames::RunProgram([&](int turn) {
        // The platform's clock moves 10 ms at every idle turn, paused or not, so it gains 50 ms
        // between the two readings of now.
        testing_controls::AdvanceClock(10);
        if (turn == 3) {
            clockWhenMinimised = now;
            PostHostMessage(WM_ACTIVATE, WA_INACTIVE | MINIMISED, 0);
        } else if (turn == 8) {
            clockBeforeRestore = now;
            PostKey(VK_ESCAPE);
        }
    });
    // Both readings are of the game's own clock, and the Escape comes while the window is still
    // minimised, so no frame has had a chance to move it.
    EXPECT_EQ(clockBeforeRestore, clockWhenMinimised);
}

// One platform call made to fail, after callsBefore successful calls of the same kind, and the box
// expected from it.
struct FailureCase {
    testing_controls::FailurePoint operation;
    int callsBefore;
    const char* boxText;  // null: no box
};

TEST(MainWindowTest, AFailedSetUpEndsWithExitCode1)
{
    // CreateSurface stands here five times because set-up calls it repeatedly: call 0 is reported
    // under its own name, and calls 1 to 4 under the bitmap being loaded.
    const FailureCase cases[] = {
        {testing_controls::FailurePoint::RegisterClassA, 0, nullptr},
        {testing_controls::FailurePoint::CreateWindowExA, 0, nullptr},
        {testing_controls::FailurePoint::DirectDrawCreateEx, 0, "DirectDrawCreateEx FAILED"},
        {testing_controls::FailurePoint::SetCooperativeLevel, 0, "SetCooperativeLevel FAILED"},
        {testing_controls::FailurePoint::SetDisplayMode, 0, "SetDisplayMode FAILED"},
        {testing_controls::FailurePoint::CreateSurface, 0, "CreateSurface FAILED"},
        {testing_controls::FailurePoint::GetAttachedSurface, 0, "GetAttachedSurface FAILED"},
        {testing_controls::FailurePoint::CreatePalette, 0, "DDLoadPalette FAILED"},
        {testing_controls::FailurePoint::SetPalette, 0, "SetPalette FAILED"},
        {testing_controls::FailurePoint::CreateSurface, 1, "DDLoadBitmap BackImage FAILED"},
        {testing_controls::FailurePoint::CreateSurface, 2, "DDLoadBitmap Strings FAILED"},
        {testing_controls::FailurePoint::CreateSurface, 3, "DDLoadBitmap Title FAILED"},
        {testing_controls::FailurePoint::CreateSurface, 4, "DDLoadBitmap Char FAILED"},
    };
    for (const FailureCase& c : cases) {
        std::string trace = "failure point " + std::to_string(static_cast<int>(c.operation)) +
                            " after " + std::to_string(c.callsBefore);
        SCOPED_TRACE(trace);
        // Set on the first idle turn, so a loop that wrongly starts is reported once and closed
        // once instead of running to the turn limit.
        bool ran = false;
        int code = frames::RunProgram(
            [&](int) {
                if (!ran) {
                    ran = true;
                    ADD_FAILURE() << "the loop ran after a failed set-up";
                    PostHostMessage(WM_CLOSE, 0, 0);
                }
            },
            [&] { testing_controls::FailOperation(c.operation, E_FAIL, c.callsBefore); });
        EXPECT_EQ(code, 1);
        EXPECT_EQ(FramesShown(), 0);
        // Whatever set-up had created before the failing step has been released again, however far
        // it got.
        EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
        const auto& boxes = testing_controls::MessageBoxes();
        if (c.boxText == nullptr) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].caption, "TORVAK");
            EXPECT_EQ(boxes[0].text, c.boxText);
        }
    }
}
struct LostModeCase {
    const char* name;
    bool onlyThePrimaryLost;  // met by the flip, else by the frame's first blit
    // A pointer to the global, not its value: the table is built before RunProgram has created the
    // surfaces, and each case's run creates its own.
    IDirectDrawSurface7** refusing;
};

// Another program left its own display mode behind and the game's cannot be set again: the same
// box and exit as a failed set-up, from inside a frame, with nothing drawn after it.
TEST(MainWindowTest, AModeThatCannotBeSetAgainEndsWithTheBoxAndExitCode1)
{
    const LostModeCase cases[] = {
        {"at the primary's restore", false, &primarySurface},
        {"at a sheet's restore", false, &charSurface},
        {"at the flip", true, &primarySurface},
    };
    for (const LostModeCase& c : cases) {
        SCOPED_TRACE(c.name);
        int framesWhenChanged = -1;
        int code = frames::RunProgram([&](int turn) {
            if (turn == 3) {
                framesWhenChanged = FramesShown();
                if (c.onlyThePrimaryLost) {
                    testing_controls::SetSurfaceLost(primarySurface, true);
                } else {
                    testing_controls::LoseAllSurfaces();
                }
                // The global is read here, in mid-run, when the surface exists. SetDisplayMode is
                // then made to fail as well, so the game cannot get its mode back.
                testing_controls::ChangeModeAway(*c.refusing);
                testing_controls::FailOperation(testing_controls::FailurePoint::SetDisplayMode,
                                                DDERR_UNSUPPORTEDMODE);
            } else if (turn > 10) {
                ADD_FAILURE() << "still running";
                PostHostMessage(WM_CLOSE, 0, 0);
            }
        });
        EXPECT_EQ(code, 1);
        // The frame that met the lost mode was not shown, and no other followed it.
        EXPECT_EQ(FramesShown(), framesWhenChanged);
        ASSERT_EQ(testing_controls::MessageBoxes().size(), 1u);
        EXPECT_EQ(testing_controls::MessageBoxes()[0].text, "SetDisplayMode FAILED");
        // The count was taken when the box came up: DirectDraw had already been released by then,
        // not merely by the end of the run.
        EXPECT_EQ(testing_controls::MessageBoxes()[0].liveDirectDrawObjects, 0);
        EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
    }
}
}  // namespace
