// The window, its message queue and the USER calls on the headless host.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/standin/messages.h"
#include "platform/headless/test_controls.h"
#include "platform/user.h"

namespace {
// Drives a window through the USER calls and checks what its procedure receives and what its queue
// hands back. RecordingProcedure logs each message before passing it to DefWindowProcA, so a sent
// message is in `received` as soon as the call returns, while a posted one gets there only after
// GetMessageA and DispatchMessageA. The log and its switches live at file level because a window
// procedure has no fixture to reach, and MessagesTest clears them with the platform before each
// test. The testing_controls calls play the host: they post input, run idle turns, set keys and
// force failures.
constexpr UINT WM_TEST_FIRST = 0x0400;
constexpr UINT WM_TEST_SECOND = 0x0401;
// WM_ACTIVATE keeps the activation state in the low word of wParam and a nonzero high word for a
// minimised window, so WA_ACTIVE | MINIMISED is 0x10001.
constexpr WPARAM MINIMISED = WPARAM{1} << 16;

std::vector<MSG> received;
bool quitOnDestroy = false;
// Makes the procedure call DestroyWindow again from inside WM_DESTROY; the answers collect in
// `nestedDestroys`.
bool destroyOnDestroy = false;
std::vector<BOOL> nestedDestroys;

LRESULT RecordingProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Recorded before anything is handled, so messages sent from within this one follow it in the
    // log: WM_CLOSE, then the WM_DESTROY it leads to.
    received.push_back(MSG{window, message, wParam, lParam});
    if (message == WM_DESTROY && quitOnDestroy) {
        PostQuitMessage(0);
    }
    if (message == WM_DESTROY && destroyOnDestroy) {
        nestedDestroys.push_back(DestroyWindow(window));
    }
    return DefWindowProcA(window, message, wParam, lParam);
}

class MessagesTest : public ::testing::Test {
protected:
    void SetUp() override { ResetAndMakeWindow(); }
    void TearDown() override { testing_controls::ResetPlatform(); }

    // Tests also call this midway to start afresh. The platform is reset first because a class
    // name can be registered only once. The log is cleared before the window is made, so the tests
    // that expect an exact log also rely on creation sending the procedure nothing. A failed
    // assertion here leaves only this helper, not a test body that called it.
    void ResetAndMakeWindow()
    {
        testing_controls::ResetPlatform();
        received.clear();
        quitOnDestroy = false;
        destroyOnDestroy = false;
        nestedDestroys.clear();
        WNDCLASSA windowClass{};
        windowClass.lpfnWndProc = RecordingProcedure;
        windowClass.lpszClassName = "TORVAK";
        ASSERT_NE(RegisterClassA(&windowClass), 0);
        window = CreateWindowExA(WS_EX_TOPMOST, "TORVAK", "TORVAK", WS_OVERLAPPEDWINDOW, 0, 0, 640,
                                 480, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }

    std::vector<UINT> ReceivedMessages() const
    {
        std::vector<UINT> codes;
        for (const MSG& message : received) {
            codes.push_back(message.message);
        }
        return codes;
    }

    HWND window = nullptr;
};

TEST_F(MessagesTest, ShowWindowSendsActivationBeforeReturning)
{
    struct Case {
        int showState;
        bool sendsActivation;
        WPARAM wParam;
    };
    const Case cases[] = {
        {SW_SHOWNORMAL, true, WA_ACTIVE},
        {SW_SHOW, true, WA_ACTIVE},
        {SW_SHOWDEFAULT, true, WA_ACTIVE},
        {SW_SHOWMINIMIZED, true, WA_ACTIVE | MINIMISED},
        {SW_MINIMIZE, true, WA_INACTIVE | MINIMISED},
        {SW_SHOWMINNOACTIVE, true, WA_INACTIVE | MINIMISED},
        {SW_HIDE, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.showState);
        // The same window goes through all the states, so without this each case would also see
        // the activations of the cases before it.
        received.clear();
        ShowWindow(window, c.showState);
        if (c.sendsActivation) {
            ASSERT_EQ(received.size(), 1u);
            EXPECT_EQ(received[0].hwnd, window);
            EXPECT_EQ(received[0].message, WM_ACTIVATE);
            EXPECT_EQ(received[0].wParam, c.wParam);
        } else {
            EXPECT_TRUE(received.empty());
        }
        MSG message{};
        EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) << "sent, not queued";
    }
}

TEST_F(MessagesTest, DestroyWindowSendsDestroyBeforeReturningAndEndsTheWindow)
{
    ASSERT_TRUE(DestroyWindow(window));
    EXPECT_EQ(ReceivedMessages(), std::vector<UINT>{WM_DESTROY});

    received.clear();
    // Built by hand because PostMessageA refuses a destroyed window; it stands for a message
    // already fetched when its window went away.
    MSG stale{window, WM_TEST_FIRST, 0, 0};
    EXPECT_FALSE(DestroyWindow(window));
    EXPECT_FALSE(ShowWindow(window, SW_SHOWNORMAL));
    EXPECT_FALSE(PostMessageA(window, WM_TEST_FIRST, 0, 0));
    EXPECT_EQ(DispatchMessageA(&stale), 0);
    EXPECT_TRUE(received.empty());

    // The class outlives its window, so no second registration is needed.
    HWND second = CreateWindowExA(0, "TORVAK", "TORVAK", 0, 0, 0, 640, 480, nullptr, nullptr,
                                  nullptr, nullptr);
    ASSERT_NE(second, nullptr) << "a new window once the old one is gone";
    EXPECT_NE(second, window) << "a stale handle must never name the new window";

    // Asked again from its own WM_DESTROY, the window is not destroyed twice.
    destroyOnDestroy = true;
    EXPECT_TRUE(DestroyWindow(second));
    EXPECT_EQ(ReceivedMessages(), std::vector<UINT>{WM_DESTROY});
    // The outer call succeeds and the nested one is refused, which is why the log holds a single
    // WM_DESTROY.
    EXPECT_EQ(nestedDestroys, std::vector<BOOL>{FALSE});
}

TEST_F(MessagesTest, QuitArrivesAfterTheMessagesQueuedBeforeIt)
{
    PostMessageA(window, WM_TEST_FIRST, 1, 2);
    PostMessageA(window, WM_TEST_SECOND, 3, 4);
    PostQuitMessage(7);

    MSG message{};
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_TEST_FIRST);
    EXPECT_EQ(message.wParam, 1u);
    EXPECT_EQ(message.lParam, 2);
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_TEST_SECOND);
    // Zero means WM_QUIT, yet the message is still filled in: its wParam carries the 7 given to
    // PostQuitMessage.
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 7u);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) << "the quit is taken once";
}

TEST_F(MessagesTest, PeekLeavesTheMessageQueuedAndDispatchDeliversIt)
{
    PostMessageA(window, WM_TEST_FIRST, 5, 6);
    MSG message{};
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    // The second peek must find the same message, which shows that PM_NOREMOVE took nothing from
    // the queue.
    ASSERT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_TEST_FIRST);

    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_TRUE(received.empty()) << "nothing is delivered before the dispatch";
    TranslateMessage(&message);
    DispatchMessageA(&message);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].message, WM_TEST_FIRST);
    EXPECT_EQ(received[0].wParam, 5u);
    // Also shows that TranslateMessage queued no character message for a message that is not a
    // key.
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessagesTest, PendingQuitCountsAsWaitingWithoutAnIdleTurn)
{
    int idleTurns = 0;
    testing_controls::SetIdleCallback([&] { ++idleTurns; });
    PostQuitMessage(0);

    MSG message{};
    EXPECT_TRUE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(idleTurns, 0);
}

TEST_F(MessagesTest, IdleCallbackRunsOncePerEmptyPeekAndFeedsGetMessage)
{
    int idleTurns = 0;
    testing_controls::SetIdleCallback([&] { ++idleTurns; });
    MSG message{};
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(idleTurns, 1);

    // The count goes on from 1: turns 2 and 3 leave the queue empty, and turn 4 posts the key that
    // lets GetMessageA return. Without that post the wait would not end.
    testing_controls::SetIdleCallback([&] {
        if (++idleTurns == 4) {
            testing_controls::PostHostMessage(WM_KEYDOWN, VK_SPACE, 0);
        }
    });
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0)) << "GetMessageA waits through idle turns";
    EXPECT_EQ(idleTurns, 4);
    // PostHostMessage is given no window; the message comes out addressed to the current one.
    EXPECT_EQ(message.hwnd, window);
    EXPECT_EQ(message.message, WM_KEYDOWN);
    EXPECT_EQ(message.wParam, static_cast<WPARAM>(VK_SPACE));
}

TEST_F(MessagesTest, MessagesOfADestroyedWindowAreDroppedButTheQuitArrives)
{
    quitOnDestroy = true;
    PostMessageA(window, WM_TEST_FIRST, 0, 0);
    testing_controls::PostHostMessage(WM_KEYDOWN, VK_LEFT, 0);
    // WM_DESTROY posts the quit from inside this call, behind the two waiting messages. The first
    // GetMessageA must already return 0, so both were dropped with their window.
    DestroyWindow(window);

    MSG message{};
    EXPECT_EQ(GetMessageA(&message, nullptr, 0, 0), 0);
    EXPECT_EQ(message.message, WM_QUIT);
    EXPECT_EQ(message.wParam, 0u);
}

// Tests rely on it: nothing queued or pending survives a reset, not even a thread message.
TEST_F(MessagesTest, ResetLeavesNothingToRetrieve)
{
    // A null window makes this a thread message, which dropping the messages of a destroyed window
    // would not remove.
    PostMessageA(nullptr, WM_TEST_FIRST, 0, 0);
    PostMessageA(window, WM_TEST_SECOND, 0, 0);
    PostQuitMessage(3);
    ResetAndMakeWindow();
    MSG message{};
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessagesTest, HostMessagesNeedAWindowAndCursorMessagesAreSeenWaiting)
{
    EXPECT_FALSE(platform::CursorMessageWaiting());
    testing_controls::PostHostMessage(WM_SETCURSOR, 0, 0);
    // The query only looks: the message is still there for GetMessageA, and the answer turns false
    // once it is taken.
    EXPECT_TRUE(platform::CursorMessageWaiting());
    MSG message{};
    ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
    EXPECT_EQ(message.message, WM_SETCURSOR);
    EXPECT_FALSE(platform::CursorMessageWaiting());

    DestroyWindow(window);
    testing_controls::PostHostMessage(WM_CLOSE, 0, 0);
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(MessagesTest, DefaultHandlingClosesOnCloseAndAltF4Only)
{
    struct Case {
        const char* name;
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
        // The whole log in order; a last entry of WM_DESTROY also means that the window is
        // expected to be gone.
        std::vector<UINT> expected;
    };
    const std::vector<Case> cases = {
        {"close", WM_CLOSE, 0, 0, {WM_CLOSE, WM_DESTROY}},
        {"Alt+F4", WM_SYSKEYDOWN, VK_F4, KF_ALTDOWN_LPARAM, {WM_SYSKEYDOWN, WM_CLOSE, WM_DESTROY}},
        {"F4 as a system key without Alt", WM_SYSKEYDOWN, VK_F4, 0, {WM_SYSKEYDOWN}},
        {"Alt+Space", WM_SYSKEYDOWN, VK_SPACE, KF_ALTDOWN_LPARAM, {WM_SYSKEYDOWN}},
        {"F4 key-down with the Alt bit", WM_KEYDOWN, VK_F4, KF_ALTDOWN_LPARAM, {WM_KEYDOWN}},
        {"Alt+F4 released", WM_SYSKEYUP, VK_F4, KF_ALTDOWN_LPARAM, {WM_SYSKEYUP}},
        {"activation", WM_ACTIVATE, WA_INACTIVE, 0, {WM_ACTIVATE}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The closing cases destroy the window, so each case needs a new one and an empty log.
        ResetAndMakeWindow();
        testing_controls::PostHostMessage(c.message, c.wParam, c.lParam);
        MSG message{};
        ASSERT_TRUE(GetMessageA(&message, nullptr, 0, 0));
        // A single dispatch runs the whole chain: for Alt+F4, DefWindowProcA answers WM_SYSKEYDOWN
        // with WM_CLOSE, and its handling of that destroys the window.
        DispatchMessageA(&message);
        EXPECT_EQ(ReceivedMessages(), c.expected);
        // UpdateWindow serves as a probe here: it returns TRUE only while the handle names a live
        // window.
        EXPECT_EQ(UpdateWindow(window) == TRUE, c.expected.back() != WM_DESTROY)
            << "the window lives on unless it was closed";
    }
}

TEST_F(MessagesTest, WindowMakingRefusals)
{
    WNDCLASSA windowClass{};
    windowClass.lpfnWndProc = RecordingProcedure;
    windowClass.lpszClassName = "TORVAK";
    EXPECT_EQ(RegisterClassA(&windowClass), 0) << "a class name is registered once";
    EXPECT_EQ(
        CreateWindowExA(0, "TORVAK", "", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr),
        nullptr)
        << "one window at a time";

    // With no window left, the next refusal can come only from the class name, not from the limit
    // of one window.
    DestroyWindow(window);
    EXPECT_EQ(
        CreateWindowExA(0, "OTHER", "", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr),
        nullptr)
        << "an unregistered class";

    // The class is registered and no window exists, so the null below comes from the forced
    // failure alone.
    testing_controls::FailOperation(testing_controls::FailurePoint::CreateWindowExA, E_FAIL);
    EXPECT_EQ(
        CreateWindowExA(0, "TORVAK", "", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr, nullptr),
        nullptr);
    windowClass.lpszClassName = "SECOND";
    // The last argument lets one call through before the failure. Each call uses a new name, so
    // neither can be refused as a duplicate.
    testing_controls::FailOperation(testing_controls::FailurePoint::RegisterClassA, E_FAIL, 1);
    EXPECT_NE(RegisterClassA(&windowClass), 0) << "the first call still succeeds";
    windowClass.lpszClassName = "THIRD";
    EXPECT_EQ(RegisterClassA(&windowClass), 0);
}

TEST_F(MessagesTest, KeyStateIsReadAtTheMomentOfThePoll)
{
    std::vector<SHORT> polled;
    testing_controls::SetIdleCallback([&] {
        polled.push_back(GetAsyncKeyState(VK_SPACE));
        // The size is read after the push: polls 1 and 3 leave the key down, 2 and 4 leave it up.
        // Each poll sees what the turn before it set, giving up, down, up, down.
        testing_controls::SetKeyDown(VK_SPACE, polled.size() % 2 == 1);
    });
    MSG message{};
    for (int turn = 0; turn < 4; ++turn) {
        PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE);
    }
    const std::vector<SHORT> expected = {0, static_cast<SHORT>(0x8000), 0,
                                         static_cast<SHORT>(0x8000)};
    EXPECT_EQ(polled, expected) << "bit 15 exactly, and no memory of earlier presses";

    testing_controls::SetKeyDown(VK_LEFT, true);
    EXPECT_EQ(GetAsyncKeyState(VK_LEFT), static_cast<SHORT>(0x8000));
    EXPECT_EQ(GetAsyncKeyState(VK_RIGHT), 0);
    // -1 and 256 lie just outside the key codes 0 to 255 and read as keys that are up.
    EXPECT_EQ(GetAsyncKeyState(-1), 0);
    EXPECT_EQ(GetAsyncKeyState(256), 0);
}

TEST_F(MessagesTest, NullCursorHidesThePointer)
{
    EXPECT_TRUE(testing_controls::PointerVisible());
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    ASSERT_NE(arrow, nullptr);
    // SetCursor returns the cursor it replaces, so the pointer starts out as the same arrow handle
    // that LoadCursorA gives.
    EXPECT_EQ(SetCursor(nullptr), arrow);
    EXPECT_FALSE(testing_controls::PointerVisible());
    EXPECT_EQ(SetCursor(arrow), nullptr);
    EXPECT_TRUE(testing_controls::PointerVisible());
}

TEST_F(MessagesTest, MessageBoxIsCapturedAndAnswersOk)
{
    // Returns at once with IDOK, as no user is there to answer; the caption and text are kept for
    // the test to read.
    EXPECT_EQ(MessageBoxA(window, "SetDisplayMode FAILED", "TORVAK", MB_OK), IDOK);
    ASSERT_EQ(testing_controls::MessageBoxes().size(), 1u);
    EXPECT_EQ(testing_controls::MessageBoxes()[0].caption, "TORVAK");
    EXPECT_EQ(testing_controls::MessageBoxes()[0].text, "SetDisplayMode FAILED");
}

TEST(WsprintfTest, FormatsAndStopsAt1024Characters)
{
    char buffer[2048];
    EXPECT_EQ(wsprintfA(buffer, "%04d FPS", 60), 8);
    EXPECT_STREQ(buffer, "0060 FPS");
    // The 4 in %04d is a minimum width, so six digits are printed whole: 6 plus " FPS" makes 10,
    // the terminator not counted.
    EXPECT_EQ(wsprintfA(buffer, "%04d FPS", 123456), 10);
    EXPECT_STREQ(buffer, "123456 FPS");

    const std::string longText(1500, 'x');
    // The marker shows how far the call writes: 1024 characters fill 0 to 1023, the terminator
    // takes 1024, and 1025 must still be '#'.
    std::memset(buffer, '#', sizeof(buffer));
    EXPECT_EQ(wsprintfA(buffer, "%s", longText.c_str()), 1024);
    EXPECT_EQ(std::strlen(buffer), 1024u);
    EXPECT_EQ(buffer[1025], '#') << "nothing written past the terminator";
}
}  // namespace
