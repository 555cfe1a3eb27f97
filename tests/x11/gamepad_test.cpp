// A game controller in a real window: SDL's virtual joystick plugged into the running game, read
// as the keyboard's keys. The game runs on the main thread, as it must for SDL's video; the pad
// is driven and the screen judged from a second thread.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>

#include "app/main_window.h"
#include "platform/kernel.h"
#include "tests/support/play_screen.h"
#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using playscreen::COLOUR_TOLERANCE;
using playscreen::FIELD_LEFT;
using playscreen::FIELD_RIGHT;
using playscreen::LooksLikeTitle;
using playscreen::SHIP_SIZE;
using playscreen::SHIP_TOP;
using playscreen::SHOT_SIZE;
using playscreen::STRIP_COLOUR;
using playscreen::WINDOW_TITLE;
using runs::Clock;
using runs::milliseconds;
using screen::Image;
using screen::Rgb;

// Rows just above the ship: the shot crosses them in its first frames, while no enemy of a
// game younger than ENEMIES_CLEAR has come that far down.
constexpr int SHOT_ROWS_TOP = 380;
// Enemies come down one pixel a frame from the top and frames come at most 60 a second, so none
// can touch the ship in a game's first 400 frames: 6.6 s. Checks that need a live ship are
// judged only inside this time; a later look starts the game over.
constexpr milliseconds ENEMIES_CLEAR{6000};
constexpr int MIN_STICK_MOVE = 15;
// The ship's pictures, still and moving, differ by a few columns of ink.
constexpr int STILL_TOLERANCE = 4;
constexpr Sint16 STICK_RIGHT = SDL_JOYSTICK_AXIS_MAX;
constexpr Sint16 STICK_INSIDE_DEAD_ZONE = SDL_JOYSTICK_AXIS_MAX / 8;
constexpr int ATTEMPTS = 3;

constexpr milliseconds WINDOW_DEADLINE{10000};
constexpr milliseconds START_TAP{10};
constexpr int START_TAPS = 20;
constexpr milliseconds START_TAP_WAIT{400};
constexpr milliseconds QUIT_DEADLINE{2000};
constexpr milliseconds TITLE_RETURN_DEADLINE{30000};
constexpr milliseconds PRESS_TIME{50};
constexpr milliseconds STICK_TIME{400};
constexpr milliseconds SETTLE_TIME{100};
constexpr milliseconds SHOT_WAIT{150};

bool LooksLikePlay(const Image& picture)
{
    for (int y : {100, 250, 470})
        for (int x : {5, 140, 635})
            if (!screen::Near(picture.At(x, y), STRIP_COLOUR, COLOUR_TOLERANCE)) return false;
    return true;
}

struct Span {
    int left;
    int right;  // exclusive; left == right when nothing was found
};

// The pad, plugged into the game's SDL as a controller and driven like a real one.
class VirtualPad {
public:
    // The game opens the pad at its next look at its events: callers wait a little.
    bool Attach()
    {
        SDL_VirtualJoystickDesc description;
        SDL_zero(description);
        description.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        description.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        description.naxes = SDL_CONTROLLER_AXIS_MAX;
        description.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        device = SDL_JoystickAttachVirtualEx(&description);
        if (device < 0) return false;
        joystick = SDL_JoystickOpen(device);
        return joystick != nullptr;
    }

    void Detach()
    {
        if (joystick == nullptr) return;
        SDL_JoystickClose(joystick);
        SDL_JoystickDetachVirtual(device);
        joystick = nullptr;
    }

    void Press(SDL_GameControllerButton button, bool down)
    {
        SDL_JoystickSetVirtualButton(joystick, button, down ? SDL_PRESSED : SDL_RELEASED);
    }

    void Tap(SDL_GameControllerButton button, milliseconds time)
    {
        Press(button, true);
        std::this_thread::sleep_for(time);
        Press(button, false);
    }

    void StickX(Sint16 value)
    {
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, value);
    }

private:
    int device = -1;
    SDL_Joystick* joystick = nullptr;
};

class Gamepad : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
        session.emplace(display);
        auto back = screen::ReadArt("BACKIMG");
        ASSERT_TRUE(back) << "the art under TORVAK_SOURCE_DIR";
        backImage = *back;
    }

    // The game on this thread; `drive` on another, which should end the game. When it does not,
    // Escape does, and the test fails.
    int PlayWith(const std::function<void()>& drive)
    {
        std::thread driver([&] {
            drive();
            auto end = Clock::now() + QUIT_DEADLINE;
            while (!finished && Clock::now() < end) std::this_thread::sleep_for(SETTLE_TIME);
            pad.Detach();
            if (finished) return;
            ADD_FAILURE() << "the game was still running " << QUIT_DEADLINE.count()
                          << " ms after the pad's last step";
            session->TapKey("Escape", PRESS_TIME);
        });
        char noCommandLine[] = "";
        int code = WinMain(GetModuleHandleA(nullptr), nullptr, noCommandLine, SW_SHOWNORMAL);
        finished = true;
        driver.join();
        return code;
    }

    bool FindGameWindow()
    {
        auto found = session->FindWindow(WINDOW_TITLE, WINDOW_DEADLINE);
        if (!found) return false;
        session->Focus(*found);
        auto geometry = session->WindowGeometry(*found);
        if (!geometry) return false;
        placement =
            screen::PlacePicture(geometry->left, geometry->top, geometry->width, geometry->height);
        return true;
    }

    Image Look()
    {
        auto shot = session->Grab();
        return shot ? screen::ExtractPicture(*shot, placement) : Image{};
    }

    bool LookUntil(const std::function<bool(const Image&)>& wanted, milliseconds deadline)
    {
        auto end = Clock::now() + deadline;
        do {
            Image picture = Look();
            if (!picture.rgb.empty() && wanted(picture)) return true;
        } while (Clock::now() < end);
        return false;
    }

    // Columns of a region that differ from the background picture: the sprites there.
    Span Sprites(const Image& picture, int left, int top, int right, int bottom) const
    {
        Span span{right, left};
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x)
                if (!screen::Near(picture.At(x, y), backImage.At(x, y), COLOUR_TOLERANCE))
                    span = {std::min(span.left, x), std::max(span.right, x + 1)};
        return span.left < span.right ? span : Span{0, 0};
    }

    Span Ship(const Image& picture) const
    {
        return Sprites(picture, FIELD_LEFT, SHIP_TOP, FIELD_RIGHT, SHIP_TOP + SHIP_SIZE);
    }

    // Start on the title starts a game; returns when the first play frame shows. Each tap is
    // shorter than the two frames from the title's poll to the first poll of play, so Start
    // (which reads as Space) fires no shot; a tap between two polls is tried again.
    bool StartGame()
    {
        if (!LookUntil(LooksLikeTitle, TITLE_RETURN_DEADLINE)) return false;
        for (int tap = 0; tap < START_TAPS; ++tap) {
            playStart = Clock::now();
            pad.Tap(SDL_CONTROLLER_BUTTON_START, START_TAP);
            if (LookUntil(LooksLikePlay, START_TAP_WAIT)) return true;
        }
        return false;
    }

    bool ShipCertainlyAlive() const { return Clock::now() - playStart < ENEMIES_CLEAR; }

    // The stick moves the ship right past the dead zone, not inside it; A fires above the ship;
    // unplugging the pad with the stick held stops the ship. False when the game grew too old
    // to judge, so the caller plays a new one.
    bool JudgeOneGame()
    {
        Span start = Ship(Look());
        pad.StickX(STICK_INSIDE_DEAD_ZONE);
        std::this_thread::sleep_for(STICK_TIME);
        Span resting = Ship(Look());
        pad.StickX(STICK_RIGHT);
        std::this_thread::sleep_for(STICK_TIME);
        pad.StickX(0);
        std::this_thread::sleep_for(SETTLE_TIME);
        Span moved = Ship(Look());

        pad.Press(SDL_CONTROLLER_BUTTON_A, true);
        std::this_thread::sleep_for(SHOT_WAIT);
        Image flying = Look();
        pad.Press(SDL_CONTROLLER_BUTTON_A, false);
        Span shot = Sprites(flying, moved.left, SHOT_ROWS_TOP, moved.right, SHIP_TOP);

        pad.StickX(STICK_RIGHT);
        std::this_thread::sleep_for(SETTLE_TIME);
        pad.Detach();
        std::this_thread::sleep_for(SETTLE_TIME);
        Span unplugged = Ship(Look());
        std::this_thread::sleep_for(STICK_TIME);
        Span later = Ship(Look());
        if (!ShipCertainlyAlive()) return false;

        EXPECT_LE(std::abs(resting.left - start.left), STILL_TOLERANCE)
            << "a stick inside its dead zone moved the ship";
        EXPECT_GE(moved.left - start.left, MIN_STICK_MOVE) << "the stick did not move the ship";
        EXPECT_GT(shot.right, shot.left) << "A fired no shot above the ship";
        EXPECT_LE(shot.right - shot.left, SHOT_SIZE) << "more than a shot above the ship";
        EXPECT_LE(std::abs(later.left - unplugged.left), STILL_TOLERANCE)
            << "the ship kept moving after the pad was unplugged";
        return true;
    }

    std::optional<xsession::Session> session;
    screen::Placement placement;
    screen::Bitmap backImage;
    VirtualPad pad;
    Clock::time_point playStart;
    std::atomic<bool> finished{false};
};

TEST_F(Gamepad, StartsMovesFiresReleasesAndQuits)
{
    int code = PlayWith([&] {
        ASSERT_TRUE(FindGameWindow()) << "no window titled TORVAK";
        bool judged = false;
        for (int attempt = 0; attempt < ATTEMPTS && !judged; ++attempt) {
            ASSERT_TRUE(pad.Attach()) << SDL_GetError();
            std::this_thread::sleep_for(SETTLE_TIME);
            ASSERT_TRUE(StartGame()) << "Start on the title did not start a game";
            judged = JudgeOneGame();
        }
        ASSERT_TRUE(judged) << "no game could be judged while its ship was certainly alive";
        ASSERT_TRUE(pad.Attach()) << SDL_GetError();
        std::this_thread::sleep_for(SETTLE_TIME);
        pad.Tap(SDL_CONTROLLER_BUTTON_BACK, PRESS_TIME);
    });
    EXPECT_EQ(code, 0);
}

}  // namespace
