// Looks at the real screen for scripts/measure: the time from starting the program to its first
// picture, the frame-rate line read off the screen, and the time from a key press to the frame
// that shows it, in the game or in the Wine tests' bare key_floor program.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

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

// The ship parked at the field's left end, where Left shows its moving pictures without moving
// it: strips of two 32-pixel frames in the sprite sheet, still first, then right, then left.
constexpr int SHIP_X = 150;
constexpr int SHIP_Y = 448;
constexpr int SHIP_SIZE = 32;
constexpr int SHIP_FRAMES = 2;
constexpr int STILL_STRIP_LEFT = 64;
constexpr int MOVING_LEFT_STRIP_LEFT = 192;
constexpr int COLOUR_TOLERANCE = 3;
constexpr double MATCHING_SHARE = 0.95;
constexpr int KEY_PRESSES = 50;
constexpr int PERCENTILE = 99;
// Presses land at random moments of the frame: a pause of a random length before each.
constexpr int PAUSE_MIN_MS = 100;
constexpr int PAUSE_MAX_MS = 300;
constexpr auto SHOW_DEADLINE = std::chrono::milliseconds{500};
// The key floor program's window, Left released and held.
constexpr screen::Rgb FLOOR_RELEASED{0, 0, 0};
constexpr screen::Rgb FLOOR_HELD{255, 255, 255};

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
    if (directory.empty()) {
        std::perror("screen_probe: no temporary directory");
        return 1;
    }
    // The program starts in that directory, so a path relative to this one would not lead to it.
    std::string path = std::filesystem::absolute(program);
    if (access(path.c_str(), X_OK) != 0) {
        std::fprintf(stderr, "screen_probe: cannot run %s: %s\n", path.c_str(),
                     std::strerror(errno));
        return 1;
    }
    auto start = std::chrono::steady_clock::now();
    auto child = runs::Child::Start({path}, directory, runs::EnvironmentWithout({}));
    std::optional<double> shownAfter;
    while (!shownAfter && std::chrono::steady_clock::now() - start < FIRST_FRAME_DEADLINE) {
        if (!child.Running()) {
            std::fprintf(stderr, "screen_probe: %s ended before its first frame; it wrote:\n%s",
                         path.c_str(), child.StandardError().c_str());
            return 1;
        }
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
        std::fprintf(stderr, "screen_probe: no first frame within %lld s\n",
                     static_cast<long long>(FIRST_FRAME_DEADLINE.count()));
        return 1;
    }
    std::printf("first frame shown after %.1f ms\n", *shownAfter);
    std::fflush(stdout);
    // The caller goes on with the running program.
    child.Release();
    return 0;
}

using Frame = std::vector<std::pair<int, screen::Rgb>>;  // sprite pixel's place in the cell, colour

screen::Rgb NearestColour(const screen::Bitmap& palette, screen::Rgb wanted)
{
    auto distance = [&](screen::Rgb c) {
        int r = c.red - wanted.red, g = c.green - wanted.green, b = c.blue - wanted.blue;
        return r * r + g * g + b * b;
    };
    return *std::min_element(
        palette.colours.begin(), palette.colours.end(),
        [&](screen::Rgb a, screen::Rgb b) { return distance(a) < distance(b); });
}

// A frame's drawn pixels as the screen shows them: the sheet's colours through the display's.
Frame ShipFrame(const screen::Bitmap& sheet, const screen::Bitmap& back, int left)
{
    Frame frame;
    const std::uint8_t key = sheet.IndexAt(0, 0);
    for (int y = 0; y < SHIP_SIZE; ++y)
        for (int x = 0; x < SHIP_SIZE; ++x)
            if (sheet.IndexAt(left + x, y) != key)
                frame.push_back({y * SHIP_SIZE + x, NearestColour(back, sheet.At(left + x, y))});
    return frame;
}

// The ship's cell of the picture, sampled at the centre of each picture pixel.
std::vector<screen::Rgb> GrabShipCell(Display* display, const screen::Placement& placement)
{
    const int left = static_cast<int>(placement.left + SHIP_X * placement.scale);
    const int top = static_cast<int>(placement.top + SHIP_Y * placement.scale);
    // The cell ends at the picture's bottom edge, which may be the screen's.
    const int side = static_cast<int>(std::ceil(SHIP_SIZE * placement.scale));
    const int width = std::min(side, DisplayWidth(display, DefaultScreen(display)) - left);
    const int height = std::min(side, DisplayHeight(display, DefaultScreen(display)) - top);
    std::vector<screen::Rgb> cell;
    XImage* image = XGetImage(display, DefaultRootWindow(display), left, top, width, height,
                              AllPlanes, ZPixmap);
    if (image == nullptr) return cell;
    for (int y = 0; y < SHIP_SIZE; ++y) {
        for (int x = 0; x < SHIP_SIZE; ++x) {
            int screenX = static_cast<int>(placement.left + (SHIP_X + x + 0.5) * placement.scale);
            int screenY = static_cast<int>(placement.top + (SHIP_Y + y + 0.5) * placement.scale);
            cell.push_back(screen::PixelOf(image, std::min(screenX - left, width - 1),
                                           std::min(screenY - top, height - 1)));
        }
    }
    XDestroyImage(image);
    return cell;
}

bool ShowsAny(const std::vector<screen::Rgb>& cell, const std::vector<Frame>& frames)
{
    if (cell.empty()) return false;
    for (const Frame& frame : frames) {
        int matching = 0;
        for (const auto& [place, colour] : frame)
            matching += screen::Near(cell[place], colour, COLOUR_TOLERANCE) ? 1 : 0;
        if (matching >= MATCHING_SHARE * static_cast<double>(frame.size())) return true;
    }
    return false;
}

using CellLook = std::function<bool(const std::vector<screen::Rgb>&)>;

// Presses Left through XTest at random moments, each once the ship's cell looks `released`, and
// times each press to the first look at the screen where the cell looks `held`.
int TimeKeyToScreen(Display* display, const CellLook& released, const CellLook& held)
{
    const screen::Placement placement = PlaceOnRoot(display);
    const KeyCode left = XKeysymToKeycode(display, XK_Left);
    std::mt19937 random(std::random_device{}());
    std::uniform_int_distribution<int> pause(PAUSE_MIN_MS, PAUSE_MAX_MS);
    std::vector<double> latencies;
    for (int press = 0; press < KEY_PRESSES; ++press) {
        auto releasedBy = std::chrono::steady_clock::now() + SHOW_DEADLINE;
        while (!released(GrabShipCell(display, placement))) {
            if (std::chrono::steady_clock::now() > releasedBy) {
                std::fprintf(stderr, "the cell never showed Left released\n");
                return 1;
            }
        }
        std::this_thread::sleep_for(std::chrono::milliseconds{pause(random)});
        XTestFakeKeyEvent(display, left, True, CurrentTime);
        XFlush(display);
        const auto pressed = std::chrono::steady_clock::now();
        bool shown = false;
        while (!shown && std::chrono::steady_clock::now() - pressed < SHOW_DEADLINE)
            shown = held(GrabShipCell(display, placement));
        const auto seen = std::chrono::steady_clock::now();
        XTestFakeKeyEvent(display, left, False, CurrentTime);
        XFlush(display);
        if (!shown) {
            std::fprintf(stderr, "press %d never showed Left held\n", press + 1);
            return 1;
        }
        latencies.push_back(std::chrono::duration<double, std::milli>(seen - pressed).count());
    }
    std::sort(latencies.begin(), latencies.end());
    const double median = (latencies[KEY_PRESSES / 2 - 1] + latencies[KEY_PRESSES / 2]) / 2;
    const auto rank = static_cast<std::size_t>(std::ceil(KEY_PRESSES * PERCENTILE / 100.0));
    std::printf("key to screen over %d presses: median %.1f ms, 99th percentile %.1f ms\n",
                KEY_PRESSES, median, latencies[rank - 1]);
    return 0;
}

// The game in play with its ship parked at the field's left end: Left shows the ship's moving
// picture there.
int TimeKeyToShip(Display* display)
{
    auto sheet = screen::ReadArt("CHAR");
    auto back = screen::ReadArt("BACKIMG");
    if (!sheet || !back) {
        std::fprintf(stderr, "cannot read the sprite sheet or the background\n");
        return 1;
    }
    std::vector<Frame> still, moving;
    for (int frame = 0; frame < SHIP_FRAMES; ++frame) {
        still.push_back(ShipFrame(*sheet, *back, STILL_STRIP_LEFT + frame * SHIP_SIZE));
        moving.push_back(ShipFrame(*sheet, *back, MOVING_LEFT_STRIP_LEFT + frame * SHIP_SIZE));
    }
    return TimeKeyToScreen(
        display, [&](const std::vector<screen::Rgb>& cell) { return ShowsAny(cell, still); },
        [&](const std::vector<screen::Rgb>& cell) { return ShowsAny(cell, moving); });
}

// The Wine tests' key_floor program, black and white while Left is held: the same presses and
// looks with no game behind them.
int TimeKeyToFloor(Display* display)
{
    auto all = [](screen::Rgb colour) {
        return [colour](const std::vector<screen::Rgb>& cell) {
            return !cell.empty() && std::all_of(cell.begin(), cell.end(), [&](screen::Rgb pixel) {
                return screen::Near(pixel, colour, COLOUR_TOLERANCE);
            });
        };
    };
    return TimeKeyToScreen(display, all(FLOOR_RELEASED), all(FLOOR_HELD));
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
    if (argc == 2 && std::strcmp(argv[1], "key-latency") == 0) status = TimeKeyToShip(display);
    if (argc == 2 && std::strcmp(argv[1], "key-latency-floor") == 0)
        status = TimeKeyToFloor(display);
    if (argc == 3 && std::strcmp(argv[1], "first-frame") == 0)
        status = TimeFirstFrame(display, argv[2]);
    if (status == 2)
        std::fprintf(stderr,
                     "usage: screen_probe frame-rate | key-latency | key-latency-floor | "
                     "first-frame PROGRAM\n");
    XCloseDisplay(display);
    return status;
}
