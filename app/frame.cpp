// The frame driver: stamps the frame, runs the scene, keeps the frame-rate line and presents.
#include "app/frame.h"

#include "display/blit.h"
#include "display/text.h"
#include "game/play.h"
#include "game/title.h"
#include "platform/kernel.h"

DWORD lastFpsTime = 0;
int framesCounted = 0;
char fpsText[FPS_TEXT_SIZE] = "";

namespace {
constexpr DWORD FPS_INTERVAL = 1000;
constexpr int FPS_TEXT_X = 0;
constexpr int FPS_TEXT_Y = 0;
constexpr int FPS_FONT_ROW = 0;

void RunScene(HWND window)
{
    switch (scene) {
        case SCENE_TITLE_INIT:
            StartTitle(window);
            RunTitle(window);
            break;
        case SCENE_TITLE:
            RunTitle(window);
            break;
        case SCENE_PLAY_INIT:
            StartPlay(window);
            RunPlay(window);
            break;
        case SCENE_PLAY:
            RunPlay(window);
            break;
        default:
            break;
    }
}

// The next interval starts from this frame's clock, so a late frame is not caught up.
void CountFrame()
{
    ++framesCounted;
    if (Elapsed(lastFpsTime, FPS_INTERVAL)) {
        lastFpsTime = now;
        wsprintfA(fpsText, "%04d FPS", framesCounted);
        framesCounted = 0;
    }
}
}  // namespace

void RunFrame(HWND window)
{
    now = timeGetTime();
    RunScene(window);
    CountFrame();
    if (DrawBitmapText(fpsText, FPS_TEXT_X, FPS_TEXT_Y, FPS_FONT_ROW) != 0) {
        return;
    }
    PresentFrame();
}
