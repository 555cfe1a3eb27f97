// scripts/measure's look at the page in a headless Chromium: how long it takes to its first
// picture, the frame-rate line during play, the processor time of the browser's processes, and
// the time from a key sent through the protocol to the first frame shown with its effect.
//
//     torvak_page_probe FOLDER
//
// prints "first-frame MS" for each of three loads, "throttled-first-frame KBITS LATENCY MS" for
// three first visits (a fresh browser each) over each of two networks, "frame-rate N" for each
// reading, "processor
// RENDERER TOTAL" (processor seconds a second of play: the busiest renderer, every process of the
// browser) and "key-latency median MS percentile MS"; then "key-latency-floor median MS
// percentile MS", the same presses on a bare page that redraws its canvas every animation frame
// (tests/web/redraw_floor/ under TORVAK_SOURCE_DIR): what the browser itself takes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/play_screen.h"
#include "tests/web/browser_session.h"

namespace {

using namespace playscreen;
using runs::Clock;
using runs::milliseconds;

constexpr int FIRST_FRAME_LOADS = 3;
// A good mobile or home line, and a slow one: kilobits a second and milliseconds each way.
struct Network {
    int kilobits;
    int latency;
};
constexpr Network NETWORKS[] = {{10000, 40}, {1600, 150}};
constexpr int PRESSES = 50;
constexpr int PERCENTILE = 99;
constexpr milliseconds TITLE_DEADLINE{10000};
constexpr milliseconds PARK_TIME{4500};
constexpr milliseconds KEY_HOLD{100};
constexpr milliseconds PLAY_TIME{10000};
constexpr milliseconds READING_INTERVAL{1500};
// Each press comes at a random moment of this span after the last release.
constexpr int PRESS_GAP_MILLISECONDS = 200;
constexpr int PRESS_SPREAD_MILLISECONDS = 100;
constexpr milliseconds FRAMES_SETTLE{500};
// The ship parked at the field's left end, and the rows it shows in: no enemy path comes here.
constexpr int SHIP_REGION_LEFT = FIELD_LEFT;
constexpr int SHIP_REGION_RIGHT = FIELD_LEFT + 3 * SHIP_SIZE;

bool WaitForTitle(browser::Session& session)
{
    auto end = Clock::now() + TITLE_DEADLINE;
    while (Clock::now() < end)
        if (LooksLikeTitle(session.TakeLook().picture)) return true;
    return false;
}

std::string FirstFrameMilliseconds(browser::Session& session)
{
    return session.Evaluate(
        "performance.getEntriesByName('torvak-first-frame')[0].startTime.toFixed(1)");
}

// First visits, as a player sent the link makes them: nothing kept from an earlier load.
bool MeasureThrottledLoads(const std::string& folder)
{
    for (const Network& network : NETWORKS) {
        for (int load = 0; load < FIRST_FRAME_LOADS; ++load) {
            browser::Session session(folder, "index.html", screen::PICTURE_WIDTH,
                                     screen::PICTURE_HEIGHT);
            if (!session.Started() || !session.Throttle(network.latency, network.kilobits) ||
                !session.Open() || !WaitForTitle(session)) {
                std::fprintf(stderr, "the throttled page showed no title: %s\n",
                             session.LastError().c_str());
                return false;
            }
            std::printf("throttled-first-frame %d %d %s\n", network.kilobits, network.latency,
                        FirstFrameMilliseconds(session).c_str());
        }
    }
    return true;
}

bool SameShipRows(const screen::Image& a, const screen::Image& b)
{
    for (int y = SHIP_TOP; y < SHIP_TOP + SHIP_SIZE; ++y)
        for (int x = SHIP_REGION_LEFT; x < SHIP_REGION_RIGHT; ++x)
            if (!(a.At(x, y) == b.At(x, y))) return false;
    return true;
}

struct Frame {
    double seconds;
    std::filesystem::path path;
};

std::vector<Frame> CastFrames(const std::string& folder)
{
    std::vector<Frame> frames;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        frames.push_back({std::strtod(entry.path().stem().c_str(), nullptr), entry.path()});
    std::sort(frames.begin(), frames.end(),
              [](const Frame& a, const Frame& b) { return a.seconds < b.seconds; });
    return frames;
}

// For each press, the first frame after it whose ship rows differ from the last frame before it.
std::vector<double> KeyLatencies(const std::vector<double>& presses,
                                 const std::vector<Frame>& frames)
{
    std::vector<double> latencies;
    for (double press : presses) {
        auto after = std::find_if(frames.begin(), frames.end(),
                                  [&](const Frame& frame) { return frame.seconds > press; });
        if (after == frames.begin() || after == frames.end()) continue;
        auto before = browser::ReadPng(std::prev(after)->path);
        for (; after != frames.end() && before; ++after) {
            auto shown = browser::ReadPng(after->path);
            if (shown && !SameShipRows(*before, *shown)) {
                latencies.push_back((after->seconds - press) * 1000);
                break;
            }
        }
    }
    return latencies;
}

double ProcessorSeconds(browser::Session& session, const std::string& kind)
{
    double seconds = 0;
    for (const auto& [processKind, used] : session.ProcessorSeconds())
        if (kind.empty()) {
            seconds += used;
        } else if (processKind == kind) {
            seconds = std::max(seconds, used);
        }
    return seconds;
}

// Arrow keys pressed at random moments while the page's frames are cast; each press timed to the
// first frame that shows it.
std::vector<double> PressLatencies(browser::Session& session)
{
    const std::string folder = runs::MakeTemporaryDirectory("torvak_cast_");
    session.Cast(folder);
    std::vector<double> presses;
    std::srand(static_cast<unsigned>(Clock::now().time_since_epoch().count()));
    for (int press = 0; press < PRESSES; ++press) {
        std::this_thread::sleep_for(
            milliseconds(PRESS_GAP_MILLISECONDS + std::rand() % PRESS_SPREAD_MILLISECONDS));
        const char* code = press % 2 == 0 ? "ArrowRight" : "ArrowLeft";
        session.Key(code, true);
        presses.push_back(session.LastKeyCalendarSeconds());
        std::this_thread::sleep_for(KEY_HOLD);
        session.Key(code, false);
    }
    std::this_thread::sleep_for(FRAMES_SETTLE);
    session.Uncast();
    std::vector<double> latencies = KeyLatencies(presses, CastFrames(folder));
    std::filesystem::remove_all(folder);
    std::sort(latencies.begin(), latencies.end());
    return latencies;
}

bool PrintLatencies(const char* label, const std::vector<double>& latencies)
{
    if (latencies.size() < PRESSES / 2) {
        std::fprintf(stderr, "%s: only %zu of %d presses showed\n", label, latencies.size(),
                     PRESSES);
        return false;
    }
    std::printf("%s median %.1f percentile %.1f\n", label, latencies[latencies.size() / 2],
                latencies[(latencies.size() - 1) * PERCENTILE / 100]);
    return true;
}

bool MeasureGame(const std::string& folder)
{
    browser::Session session(folder, "index.html", screen::PICTURE_WIDTH, screen::PICTURE_HEIGHT);
    if (!session.Started()) {
        std::fprintf(stderr, "no browser: %s\n", session.LastError().c_str());
        return false;
    }
    for (int load = 0; load < FIRST_FRAME_LOADS; ++load) {
        if (!session.Open() || !WaitForTitle(session)) {
            std::fprintf(stderr, "the page showed no title\n");
            return false;
        }
        std::printf("first-frame %s\n", FirstFrameMilliseconds(session).c_str());
    }
    session.Tap("Space", milliseconds(30));
    session.Tap("ArrowLeft", PARK_TIME);

    const auto strings = screen::ReadArt("STRINGS");
    if (!strings) {
        std::fprintf(stderr, "the art under TORVAK_SOURCE_DIR\n");
        return false;
    }
    const double rendererBefore = ProcessorSeconds(session, "renderer");
    const double totalBefore = ProcessorSeconds(session, "");
    const auto playStart = Clock::now();
    while (Clock::now() - playStart < PLAY_TIME) {
        std::this_thread::sleep_for(READING_INTERVAL);
        auto rate = screen::ParseFrameRateLine(FrameRateText(session.TakeLook().picture, *strings));
        std::printf("frame-rate %d\n", rate.value_or(0));
    }
    const double played = MillisecondsBetween(playStart, Clock::now()) / 1000;
    std::printf("processor %.3f %.3f\n",
                (ProcessorSeconds(session, "renderer") - rendererBefore) / played,
                (ProcessorSeconds(session, "") - totalBefore) / played);
    return PrintLatencies("key-latency", PressLatencies(session));
}

// A browser of its own, so that nothing of the game's page is still running.
bool MeasureFloor()
{
    const char* source = std::getenv("TORVAK_SOURCE_DIR");
    browser::Session session(
        std::string(source != nullptr ? source : ".") + "/tests/web/redraw_floor", "index.html",
        screen::PICTURE_WIDTH, screen::PICTURE_HEIGHT);
    if (!session.Started() || !session.Open()) {
        std::fprintf(stderr, "the bare page did not open: %s\n", session.LastError().c_str());
        return false;
    }
    std::this_thread::sleep_for(FRAMES_SETTLE);
    return PrintLatencies("key-latency-floor", PressLatencies(session));
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: torvak_page_probe FOLDER\n");
        return 2;
    }
    return MeasureThrottledLoads(argv[1]) && MeasureGame(argv[1]) && MeasureFloor() ? 0 : 1;
}
