// Every way each set-up step can fail, made in the program's own start-up path: the program ends
// with exit code 1 and leaves no DirectDraw or GDI object behind.
#include <gtest/gtest.h>

#include <string>

#include "app/main_window.h"
#include "platform/headless/test_controls.h"
#include "tests/support/frame_driver.h"

namespace {
using testing_controls::FailurePoint;

struct SetUpFailure {
    FailurePoint operation;
    int callsBefore;
    int step;             // 0: the window, before any display step
    const char* boxText;  // null: no box
};

// The bitmap steps fail either when no image loads (the resource and then the file refused) or
// when the surface for a loaded image cannot be made, which leaves a bitmap to delete.
constexpr SetUpFailure FAILURES[] = {
    {FailurePoint::RegisterClassA, 0, 0, nullptr},
    {FailurePoint::CreateWindowExA, 0, 0, nullptr},
    {FailurePoint::DirectDrawCreateEx, 0, 1, "DirectDrawCreateEx FAILED"},
    {FailurePoint::SetCooperativeLevel, 0, 2, "SetCooperativeLevel FAILED"},
    {FailurePoint::SetDisplayMode, 0, 3, "SetDisplayMode FAILED"},
    {FailurePoint::CreateSurface, 0, 4, "CreateSurface FAILED"},
    {FailurePoint::GetAttachedSurface, 0, 5, "GetAttachedSurface FAILED"},
    {FailurePoint::CreatePalette, 0, 6, "DDLoadPalette FAILED"},
    {FailurePoint::SetPalette, 0, 7, "SetPalette FAILED"},
    {FailurePoint::LoadImageA, 0, 8, "DDLoadBitmap BackImage FAILED"},
    {FailurePoint::CreateSurface, 1, 8, "DDLoadBitmap BackImage FAILED"},
    {FailurePoint::LoadImageA, 1, 9, "DDLoadBitmap Strings FAILED"},
    {FailurePoint::CreateSurface, 2, 9, "DDLoadBitmap Strings FAILED"},
    {FailurePoint::LoadImageA, 2, 10, "DDLoadBitmap Title FAILED"},
    {FailurePoint::CreateSurface, 3, 10, "DDLoadBitmap Title FAILED"},
    {FailurePoint::LoadImageA, 3, 11, "DDLoadBitmap Char FAILED"},
    {FailurePoint::CreateSurface, 4, 11, "DDLoadBitmap Char FAILED"},
};

TEST(SetUpFailures, LeaveNoObjectBehind)
{
    for (const SetUpFailure& failure : FAILURES) {
        SCOPED_TRACE("failure point " + std::to_string(static_cast<int>(failure.operation)) +
                     " after " + std::to_string(failure.callsBefore) + " calls");
        bool looped = false;
        int code = frames::RunProgram(
            [&](int) {
                if (!looped) {
                    looped = true;
                    testing_controls::PostHostMessage(WM_CLOSE, 0, 0);
                }
            },
            [&] {
                testing_controls::FailOperation(failure.operation, E_FAIL, failure.callsBefore);
            });
        EXPECT_EQ(code, 1);
        EXPECT_FALSE(looped) << "the loop ran after a failed set-up";
        EXPECT_EQ(testing_controls::LiveDirectDrawObjects(), 0);
        EXPECT_EQ(testing_controls::LiveGdiObjects(), 0);
        // The steps before the failing one, and only they, went through.
        int stepsDone = failure.step == 0 ? 0 : failure.step - 1;
        EXPECT_EQ(testing_controls::DebugLines().size(), static_cast<std::size_t>(stepsDone));
        const auto& boxes = testing_controls::MessageBoxes();
        if (failure.boxText == nullptr) {
            EXPECT_TRUE(boxes.empty());
        } else {
            ASSERT_EQ(boxes.size(), 1u);
            EXPECT_EQ(boxes[0].text, failure.boxText);
        }
    }
}
}  // namespace
