// Looks at the real screen for scripts/measure: the time from starting the program to its first
// picture, and the frame-rate line read off the screen.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"

namespace {

constexpr screen::Rgb TITLE_FILL{7, 4, 48};
// A picture pixel that only the title's fill covers: between the lettering and the prompt.
constexpr int FILL_PROBE_X = 320;
constexpr int FILL_PROBE_Y = 270;
constexpr int FRAME_RATE_CELLS = 8;
constexpr int FRAME_RATE_FONT_ROW = 0;
constexpr auto PIXEL_POLL = std::chrono::milliseconds{1};
constexpr auto FIRST_FRAME_DEADLINE = std::chrono::seconds{10};

screen::Placement PlaceOnRoot(Display* display)
{
    return screen::PlacePicture(0, 0, DisplayWidth(display, DefaultScreen(display)),
                                DisplayHeight(display, DefaultScreen(display)));
}

int ReadFrameRate(Display* display)
{
    auto strings = screen::ReadArt("STRINGS");
    auto grabbed = screen::GrabScreen(DisplayString(display));
    if (!strings || !grabbed) {
        std::fprintf(stderr, "cannot read the font sheet or the screen\n");
        return 1;
    }
    screen::Image picture = screen::ExtractPicture(*grabbed, PlaceOnRoot(display));
    std::string line =
        screen::DecodeBitmapText(picture, *strings, 0, 0, FRAME_RATE_FONT_ROW, FRAME_RATE_CELLS);
    auto rate = screen::ParseFrameRateLine(line);
    std::printf("frame-rate line \"%s\" rate %d\n", line.c_str(), rate ? *rate : -1);
    return rate ? 0 : 1;
}

// Starts the program and polls one pixel of the screen every millisecond until the title's fill
// shows there. The program is left running; its process id is printed for the caller.
int TimeFirstFrame(Display* display, const char* program)
{
    screen::Placement placement = PlaceOnRoot(display);
    int x = static_cast<int>(placement.left + (FILL_PROBE_X + 0.5) * placement.scale);
    int y = static_cast<int>(placement.top + (FILL_PROBE_Y + 0.5) * placement.scale);
    Window root = DefaultRootWindow(display);

    std::string directory = runs::MakeTemporaryDirectory("torvak_probe_");
    auto start = std::chrono::steady_clock::now();
    auto child = runs::Child::Start({program}, directory, runs::EnvironmentWithout({}));
    std::optional<double> shownAfter;
    while (!shownAfter && std::chrono::steady_clock::now() - start < FIRST_FRAME_DEADLINE) {
        XImage* image = XGetImage(display, root, x, y, 1, 1, AllPlanes, ZPixmap);
        if (image != nullptr) {
            if (screen::Near(screen::PixelOf(image, 0, 0), TITLE_FILL, 2))
                shownAfter = std::chrono::duration<double, std::milli>(
                                 std::chrono::steady_clock::now() - start)
                                 .count();
            XDestroyImage(image);
        }
        std::this_thread::sleep_for(PIXEL_POLL);
    }
    std::printf("pid %d\n", child.Pid());
    if (!shownAfter) {
        std::printf("first frame not seen within %lld s\n",
                    static_cast<long long>(FIRST_FRAME_DEADLINE.count()));
        return 1;
    }
    std::printf("first frame shown after %.1f ms\n", *shownAfter);
    std::fflush(stdout);
    // The caller goes on with the running program.
    child.Release();
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "screen_probe: cannot open the X display\n");
        return 1;
    }
    int status = 2;
    if (argc == 2 && std::strcmp(argv[1], "frame-rate") == 0) status = ReadFrameRate(display);
    if (argc == 3 && std::strcmp(argv[1], "first-frame") == 0)
        status = TimeFirstFrame(display, argv[2]);
    if (status == 2) std::fprintf(stderr, "usage: screen_probe frame-rate | first-frame PROGRAM\n");
    XCloseDisplay(display);
    return status;
}
