// The page in a real headless Chromium, as a player meets it: the set-up lines on the console,
// the title at 1:1 and at 60 frames a second, the picture's place in windows of several sizes,
// the page's own keys kept from scrolling, Print Screen's download, the end that Escape and F12
// leave, and a damaged sheet's fatal box as the page's alert.
#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/host/notice_line.h"
#include "platform/host/pausing.h"
#include "tests/support/play_screen.h"
#include "tests/web/browser_session.h"

namespace {

using namespace playscreen;
using runs::Clock;
using runs::milliseconds;
using screen::Image;
using screen::Rgb;

constexpr int VIEW_WIDTH = 640;
constexpr int VIEW_HEIGHT = 480;
constexpr int FRAME_RATE_READINGS = 3;
constexpr int REFRESH_READINGS = 4;
constexpr milliseconds LOAD_DEADLINE{10000};
constexpr milliseconds FRAME_RATE_DEADLINE{6000};
constexpr milliseconds FRAME_RATE_INTERVAL{1100};
constexpr milliseconds END_DEADLINE{3000};
constexpr milliseconds DOWNLOAD_DEADLINE{5000};
constexpr milliseconds NEXT_SECOND{1100};
constexpr milliseconds KEY_TAP{30};
constexpr int START_TAPS = 5;
constexpr milliseconds START_TAP_WAIT{1000};
constexpr milliseconds HIDDEN_TIME{2000};
constexpr milliseconds POLL{50};
// The standard mapping's buttons, and the stick across inside and past its dead zone (a quarter).
constexpr int PAD_A = 0;
constexpr int PAD_BACK = 8;
constexpr double RESTING_STICK = 0.2;
constexpr double PUSHED_STICK = 0.9;
constexpr milliseconds STICK_TIME{300};
// A point of the field that no sprite or text covers early in a game.
constexpr int DIM_PROBE_X = 600;
constexpr int DIM_PROBE_Y = 400;
// After the end the picture stands still: two looks this far apart show the same.
constexpr milliseconds STILL_GAP{300};
constexpr Rgb DARK{0, 0, 0};
// The page's plain line is one band of at most this many rows.
constexpr int MESSAGE_ROWS = 80;
constexpr int MESSAGE_MIN_PIXELS = 200;
constexpr const char* ENDED_LINE = "TORVAK has ended. Reload the page to play again.";
constexpr std::size_t DAMAGED_CHAR_BYTES = 100;

const std::vector<std::string> SETUP_LINES = {
    "DirectDrawCreateEx OK", "SetCooperativeLevel OK",    "SetDisplayMode OK",
    "CreateSurface OK",      "GetAttachedSurface OK",     "DDLoadPalette OK",
    "SetPalette OK",         "DDLoadBitmap BackImage OK", "DDLoadBitmap Strings OK",
    "DDLoadBitmap Title OK", "DDLoadBitmap Char OK",
};

std::string WebDirectory()
{
    return std::string(TORVAK_BINARY_DIR) + "/web";
}

std::string KeptDirectory()
{
    return std::string(TORVAK_BINARY_DIR) + "/web-test";
}

// The PNGs downloaded into `folder` so far.
std::vector<std::filesystem::path> Pictures(const std::string& folder)
{
    std::vector<std::filesystem::path> pictures;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().extension() == ".png") pictures.push_back(entry.path());
    return pictures;
}

class WebPage : public testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(std::filesystem::exists(WebDirectory() + "/index.html"))
            << "no page under " << WebDirectory() << ": scripts/build-web makes it";
        auto strings = screen::ReadArt("STRINGS");
        auto title = screen::ReadArt("TITLE");
        ASSERT_TRUE(strings && title) << "the art under TORVAK_SOURCE_DIR";
        stringsSheet = *strings;
        titleSheet = *title;
        std::filesystem::create_directories(KeptDirectory());
        screen::ClearKeptPictures(KeptDirectory(), Prefix());
    }

    std::string Prefix() const
    {
        return std::string("failed-") +
               testing::UnitTest::GetInstance()->current_test_info()->name();
    }

    // Keeps the screenshot a failed check judged, and says where.
    std::string Evidence(const Image& picture) const
    {
        return screen::KeepPicture(picture, KeptDirectory(), Prefix());
    }

    void StartPage(const std::string& folder, const std::string& page, int width = VIEW_WIDTH,
                   int height = VIEW_HEIGHT)
    {
        session.emplace(folder, page, width, height);
        ASSERT_TRUE(session->Started()) << "Chromium under the driver: " << session->LastError();
        ASSERT_TRUE(session->CountAnimationFrames()) << session->LastError();
        ASSERT_TRUE(session->Open()) << session->LastError();
    }

    template <typename Condition>
    std::optional<Look> LookUntil(Condition wanted, milliseconds deadline)
    {
        return playscreen::LookUntil(
            [&] {
                lastLook = session->TakeLook();
                return lastLook;
            },
            wanted, deadline);
    }

    // Whether `wanted` held by `deadline`, asked again every poll.
    template <typename Condition>
    static bool WaitUntil(Condition wanted, milliseconds deadline)
    {
        for (auto end = Clock::now() + deadline; Clock::now() < end;) {
            if (wanted()) return true;
            std::this_thread::sleep_for(POLL);
        }
        return wanted();
    }

    // The page's service worker took it: every file of its release is kept.
    bool WaitUntilKept()
    {
        return WaitUntil(
            [&] {
                return session->Evaluate("navigator.serviceWorker.controller !== null") == "true";
            },
            LOAD_DEADLINE);
    }

    std::optional<Look> WaitForTitle()
    {
        return LookUntil(
            [&](const Image& p) {
                return LooksLikeTitle(p) &&
                       screen::ParseFrameRateLine(FrameRateText(p, stringsSheet));
            },
            LOAD_DEADLINE);
    }

    // The one enemy of a play frame's first moments, where it has one.
    static std::optional<Box> FirstEnemy(const Image& picture, const screen::Bitmap& back)
    {
        auto enemies = Enemies(picture, back);
        if (!LooksLikePlay(picture) || enemies.size() != 1) return std::nullopt;
        return enemies.front();
    }

    // Space from the title: the first look of play with its first enemy.
    std::optional<Look> StartGame(const screen::Bitmap& back)
    {
        std::optional<Look> playing;
        for (int tap = 0; tap < START_TAPS && !playing; ++tap) {
            session->Tap("Space", KEY_TAP);
            playing = LookUntil([&](const Image& p) { return FirstEnemy(p, back).has_value(); },
                                START_TAP_WAIT);
        }
        return playing;
    }

    // The program's exit status once it ended and the page says how to play again.
    std::optional<int> Ended()
    {
        if (session->Evaluate("document.getElementById('status').hidden === false && "
                              "document.getElementById('status').textContent") !=
            std::string("\"") + ENDED_LINE + "\"")
            return std::nullopt;
        return std::atoi(session->Evaluate("Module.exitStatus").c_str());
    }

    std::optional<int> WaitForEnd()
    {
        WaitUntil([&] { return Ended().has_value(); }, END_DEADLINE);
        return Ended();
    }

    std::optional<browser::Session> session;
    screen::Bitmap stringsSheet, titleSheet;
    Look lastLook;
};

TEST_F(WebPage, SetUpLinesReachTheConsoleInOrderAndThePageSaysItsKeys)
{
    StartPage(WebDirectory(), "index.html");
    ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
    EXPECT_EQ(session->ConsoleLines(), SETUP_LINES);
    // The page's line of keys: the host's own list and the page's full screen, nothing the
    // page lacks.
    EXPECT_EQ(
        session->Evaluate("document.getElementById('keys').textContent"),
        "\"Space: start a game on the title; fire in play \\u00b7 Left, Right: move \\u00b7 "
        "Escape, F12: quit \\u00b7 Pause, P: pause; the same key goes on \\u00b7 Print Screen: "
        "download the picture as a PNG \\u00b7 Gamepad: D-pad or left stick move, A or Start "
        "is Space, Back quits. \\u00b7 F or a double click: full screen\"");
    EXPECT_EQ(session->Evaluate("document.title"), "\"TORVAK\"");
}

TEST_F(WebPage, TitleEqualsTheArtAtOneToOneAtSixtyFramesASecond)
{
    StartPage(WebDirectory(), "index.html");
    auto title = WaitForTitle();
    ASSERT_TRUE(title) << "no title with a frame-rate line" << Evidence(lastLook.picture);
    ASSERT_EQ(title->picture.width, VIEW_WIDTH);
    ASSERT_EQ(title->picture.height, VIEW_HEIGHT);
    int wrong = 0;
    std::string firstWrong;
    for (int y = 0; y < screen::PICTURE_HEIGHT; ++y) {
        for (int x = 0; x < screen::PICTURE_WIDTH; ++x) {
            if (InFrameRateCells(x, y) ||
                screen::Near(title->picture.At(x, y), ExpectedTitlePixel(titleSheet, x, y),
                             COLOUR_TOLERANCE))
                continue;
            if (wrong++ == 0) firstWrong = std::to_string(x) + "," + std::to_string(y);
        }
    }
    EXPECT_EQ(wrong, 0) << "pixels unlike the title's art; first at " << firstWrong
                        << Evidence(title->picture);
    // The first second's count may hold frames of the start; later ones are steady.
    for (int reading = 0; reading < FRAME_RATE_READINGS; ++reading) {
        std::this_thread::sleep_for(FRAME_RATE_INTERVAL);
        Look look = session->TakeLook();
        auto rate = screen::ParseFrameRateLine(FrameRateText(look.picture, stringsSheet));
        auto least = session->LeastFrameRate();
        ASSERT_TRUE(rate && least) << Evidence(look.picture);
        EXPECT_GE(*rate, *least) << Evidence(look.picture);
        EXPECT_LE(*rate, MAX_FRAME_RATE_LINE) << Evidence(look.picture);
    }
}

// Animation frames at a screen's refresh, from timers: the browser's own are 60 a second here.
// Each frame's time is left in torvakFrameTime while its callbacks run.
std::string RefreshAt(int hertz)
{
    return "(function () { var period = 1000 / " + std::to_string(hertz) +
           "; window.requestAnimationFrame = function (callback) {"
           " var now = performance.now(); var next = (Math.floor(now / period) + 1) * period;"
           " return setTimeout(function () { window.torvakFrameTime = next; callback(next); },"
           " next - now); }; })();";
}

// Counts the canvas's puts (torvakPuts) and those that put a pixel already put in the same
// animation frame (torvakPutTwice).
constexpr const char* COUNT_PUTS =
    "(function () { var put = CanvasRenderingContext2D.prototype.putImageData;"
    " var frame = null, rects = []; window.torvakPuts = 0; window.torvakPutTwice = 0;"
    " CanvasRenderingContext2D.prototype.putImageData = function (image, dx, dy, x, y, w, h) {"
    " if (window.torvakFrameTime !== frame) { frame = window.torvakFrameTime; rects = []; }"
    " var r = {x: x, y: y, w: w, h: h};"
    " if (rects.some(function (o) { return r.x < o.x + o.w && o.x < r.x + r.w &&"
    " r.y < o.y + o.h && o.y < r.y + r.h; })) ++window.torvakPutTwice;"
    " rects.push(r); ++window.torvakPuts; return put.apply(this, arguments); }; })();";

// The game keeps 60 frames a second whatever the screen's refresh: two in one animation frame
// where the screen is slower, one in every few where it is faster; and where two run in one
// animation frame, their picture is put on the canvas once.
TEST_F(WebPage, SixtyGameFramesASecondAtEveryRefresh)
{
    // Following the refresh would give 30 and 50, and running ahead more than 60; a loaded
    // machine drops a frame now and then (a stall is never made up), and the fast screens' timers
    // run late there.
    constexpr double MOST_RATE = 62;
    constexpr milliseconds PLAY_TIME{1000};
    constexpr int ENOUGH_PUTS = 20;
    struct Refresh {
        int hertz;
        double leastRate;
    };
    auto back = screen::ReadArt("BACKIMG");
    ASSERT_TRUE(back);
    for (const Refresh refresh : {Refresh{30, 45}, {50, 53}, {120, 50}, {144, 50}, {240, 50}}) {
        const int hertz = refresh.hertz;
        SCOPED_TRACE(std::to_string(hertz) + " Hz");
        session.emplace(WebDirectory(), "index.html", VIEW_WIDTH, VIEW_HEIGHT);
        ASSERT_TRUE(session->Started()) << session->LastError();
        ASSERT_TRUE(session->RunBeforeLoad(RefreshAt(hertz)));
        ASSERT_TRUE(session->RunBeforeLoad(COUNT_PUTS));
        ASSERT_TRUE(session->Open()) << session->LastError();
        ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
        // The game counts the frames of a second that ends at a frame, so where frames come in
        // pairs or timers run late one count may be a frame or two off: their mean is the rate.
        int frames = 0;
        for (int reading = 0; reading < REFRESH_READINGS; ++reading) {
            std::this_thread::sleep_for(FRAME_RATE_INTERVAL);
            Look look = session->TakeLook();
            auto rate = screen::ParseFrameRateLine(FrameRateText(look.picture, stringsSheet));
            ASSERT_TRUE(rate) << Evidence(look.picture);
            frames += *rate;
        }
        const double mean = static_cast<double>(frames) / REFRESH_READINGS;
        EXPECT_GE(mean, refresh.leastRate);
        EXPECT_LE(mean, MOST_RATE);
        // In play every frame moves something, so frames in pairs would put pixels twice.
        ASSERT_TRUE(StartGame(*back)) << "Space started no game" << Evidence(lastLook.picture);
        std::this_thread::sleep_for(PLAY_TIME);
        EXPECT_GE(std::atoi(session->Evaluate("torvakPuts").c_str()), ENOUGH_PUTS);
        EXPECT_EQ(session->Evaluate("torvakPutTwice"), "0")
            << "pixels put on the canvas twice in one animation frame";
    }
}

// Phones in portrait and landscape at three device pixels a CSS pixel, a maximised desktop
// window, and a change of pixel ratio alone (1.25, then 1.5): the whole picture, centred, at
// whole pixels where they fill two thirds of the room, else filling it, shrunk smoothly from the
// next whole scale. In device pixels, the left and top edges on the nearest device pixel a CSS
// position can name exactly; each screenshot is kept under build/web-test/.
TEST_F(WebPage, PictureFitsPhonesAndEveryPixelRatio)
{
    constexpr int EDGE = 3;
    struct Case {
        int width, height;
        double ratio;
        const char* kind;
        int left, top, placedWidth, placedHeight;
        // Every pixel an exact whole-pixel scale: where the canvas's size in CSS pixels is
        // whole (at ratio 3 Chrome lays a 1280/3 CSS pixel canvas out 1278 or 1281 device pixels
        // wide, a whole number of CSS pixels).
        bool exact;
    };
    const Case cases[] = {
        {390, 844, 3, "mobile", 0, 827, 1170, 877, false},
        {844, 390, 3, "mobile", 627, 105, 1280, 960, false},
        {1920, 937, 1, "", 335, 0, 1249, 937, false},
        {1000, 700, 1.25, "", 40, 0, 1166, 875, false},
        {1000, 700, 1.5, "", 111, 45, 1280, 960, true},
    };
    StartPage(WebDirectory(), "index.html");
    ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
    // A key the title ignores: the page's line of keys goes, and the borders are dark.
    ASSERT_TRUE(session->Tap("ArrowUp", KEY_TAP));
    for (const Case& view : cases) {
        const std::string name = std::to_string(view.width) + "x" + std::to_string(view.height) +
                                 "-at-" + std::to_string(view.ratio).substr(0, 4);
        SCOPED_TRACE(name);
        ASSERT_TRUE(session->Resize(view.width, view.height, view.ratio, view.kind));
        const int right = view.left + view.placedWidth;
        const int bottom = view.top + view.placedHeight;
        auto placed = LookUntil(
            [&](const Image& p) {
                return p.width == static_cast<int>(view.width * view.ratio) && right <= p.width &&
                       bottom <= p.height &&
                       screen::Near(p.At(right - EDGE, bottom - EDGE), TITLE_FILL,
                                    COLOUR_TOLERANCE) &&
                       screen::Near(p.At(right - EDGE, view.top + EDGE), TITLE_FILL,
                                    COLOUR_TOLERANCE);
            },
            END_DEADLINE);
        ASSERT_TRUE(placed) << Evidence(lastLook.picture);
        const Image& shot = placed->picture;
        screen::KeepPicture(shot, KeptDirectory(), "fit-" + name);
        // Dark just outside each edge; a smooth shrink's edge may round either way by a pixel.
        auto dark = [&](int x, int y) {
            return x < 0 || y < 0 || x >= shot.width || y >= shot.height ||
                   screen::Near(shot.At(x, y), DARK, COLOUR_TOLERANCE);
        };
        for (int y : {view.top + EDGE, bottom - EDGE}) {
            EXPECT_TRUE(dark(view.left - EDGE, y) && dark(right - 1 + EDGE, y))
                << "at y " << y << Evidence(shot);
        }
        for (int x : {view.left + EDGE, right - EDGE}) {
            EXPECT_TRUE(dark(x, view.top - EDGE) && dark(x, bottom - 1 + EDGE))
                << "at x " << x << Evidence(shot);
        }
        if (!view.exact) continue;
        const int scale = view.placedWidth / VIEW_WIDTH;
        int wrong = 0;
        for (int y = view.top; y < bottom; y += 5) {
            for (int x = view.left; x < right; x += 5) {
                const int pictureX = (x - view.left) / scale;
                const int pictureY = (y - view.top) / scale;
                if (InFrameRateCells(pictureX, pictureY)) continue;
                wrong +=
                    !screen::Near(shot.At(x, y), ExpectedTitlePixel(titleSheet, pictureX, pictureY),
                                  COLOUR_TOLERANCE);
            }
        }
        EXPECT_EQ(wrong, 0) << "pixels unlike an exact " << scale << "x title" << Evidence(shot);
    }
}

// The largest whole-pixel scale that fits, centred, dark around it; smaller windows shrink it.
TEST_F(WebPage, PictureTakesTheLargestWholeScaleThatFits)
{
    struct Case {
        int width, height, left, top, scale;
    };
    const Case cases[] = {
        {1300, 1000, 10, 20, 2}, {1000, 700, 180, 110, 1}, {1920, 1080, 320, 60, 2}};
    StartPage(WebDirectory(), "index.html");
    ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
    // A key the title ignores: the page's line of keys goes, and the borders are dark.
    ASSERT_TRUE(session->Tap("ArrowUp", KEY_TAP));
    for (const Case& view : cases) {
        SCOPED_TRACE(std::to_string(view.width) + "x" + std::to_string(view.height));
        ASSERT_TRUE(session->Resize(view.width, view.height));
        const int right = view.left + VIEW_WIDTH * view.scale;
        const int bottom = view.top + VIEW_HEIGHT * view.scale;
        auto placed = LookUntil(
            [&](const Image& p) {
                return p.width == view.width &&
                       screen::Near(p.At(right - 1, bottom - 1), TITLE_FILL, COLOUR_TOLERANCE);
            },
            END_DEADLINE);
        ASSERT_TRUE(placed) << Evidence(lastLook.picture);
        const Image& shot = placed->picture;
        for (int y = 0; y < view.height; y += 7) {
            for (int x = 0; x < view.width; x += 7) {
                bool inside = x >= view.left && x < right && y >= view.top && y < bottom;
                Rgb wanted = inside ? ExpectedTitlePixel(titleSheet, (x - view.left) / view.scale,
                                                         (y - view.top) / view.scale)
                                    : DARK;
                if (inside &&
                    InFrameRateCells((x - view.left) / view.scale, (y - view.top) / view.scale))
                    continue;
                ASSERT_TRUE(screen::Near(shot.At(x, y), wanted, COLOUR_TOLERANCE))
                    << "at " << x << "," << y << Evidence(shot);
            }
        }
    }
    ASSERT_TRUE(session->Resize(400, 300));
    auto shrunk = LookUntil(
        [&](const Image& p) {
            return p.width == 400 && screen::Near(p.At(399, 299), TITLE_FILL, COLOUR_TOLERANCE);
        },
        END_DEADLINE);
    EXPECT_TRUE(shrunk) << "a window smaller than the picture shows it whole, shrunk"
                        << Evidence(lastLook.picture);
}

TEST_F(WebPage, ScrollingKeysStayWithTheGame)
{
    StartPage(WebDirectory(), "index.html");
    ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
    // Registered after the page's own listener, so it sees what that one did.
    session->Evaluate(
        "window.kept = []; window.addEventListener('keydown', "
        "e => window.kept.push(e.code + ':' + e.defaultPrevented))");
    for (const char* code : {"ArrowLeft", "ArrowRight", "ArrowUp", "ArrowDown", "Space", "Tab"}) {
        session->Tap(code, KEY_TAP);
    }
    // Tab stays the browser's: the keyboard's focus can leave the page.
    EXPECT_EQ(session->Evaluate("window.kept.join(' ')"),
              "\"ArrowLeft:true ArrowRight:true ArrowUp:true ArrowDown:true Space:true "
              "Tab:false\"");
}

// F and P are the letters printed on the keys (here a Dvorak layout's, where F sits at KeyY and
// P at KeyR), F alone: Ctrl+F stays the browser's find.
TEST_F(WebPage, KeysAreTheLettersOnThemAndFIsAlone)
{
    constexpr int CTRL = 2;
    constexpr auto DIM = [](std::uint8_t channel) {
        return static_cast<std::uint8_t>(channel * pausing::DIM_NUMERATOR /
                                         pausing::DIM_DENOMINATOR);
    };
    constexpr Rgb DIMMED_FILL{DIM(TITLE_FILL.red), DIM(TITLE_FILL.green), DIM(TITLE_FILL.blue)};
    StartPage(WebDirectory(), "index.html");
    ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
    auto fullScreen = [&] { return session->Evaluate("document.fullscreenElement !== null"); };
    ASSERT_TRUE(session->Tap("KeyF", KEY_TAP, "f", CTRL));
    std::this_thread::sleep_for(STILL_GAP);
    EXPECT_EQ(fullScreen(), "false") << "Ctrl+F";
    ASSERT_TRUE(session->Tap("KeyY", KEY_TAP, "f", 0));
    EXPECT_TRUE(WaitUntil([&] { return fullScreen() == "true"; }, END_DEADLINE))
        << "the key that prints F";
    ASSERT_TRUE(session->Tap("KeyY", KEY_TAP, "f", 0));
    ASSERT_TRUE(session->Tap("KeyR", KEY_TAP, "p", 0));
    auto dimmed = LookUntil(
        [&](const Image& p) {
            return screen::Near(p.At(DIM_PROBE_X, DIM_PROBE_Y), DIMMED_FILL, COLOUR_TOLERANCE);
        },
        END_DEADLINE);
    EXPECT_TRUE(dimmed) << "the key that prints P pauses" << Evidence(lastLook.picture);
    ASSERT_TRUE(session->Tap("KeyR", KEY_TAP, "p", 0));
    EXPECT_TRUE(WaitForTitle()) << "and goes on" << Evidence(lastLook.picture);
}

TEST_F(WebPage, PrintScreenDownloadsTheIndexedPicture)
{
    StartPage(WebDirectory(), "index.html");
    auto title = WaitForTitle();
    ASSERT_TRUE(title) << Evidence(lastLook.picture);
    runs::TestDirectory downloads("torvak_downloads_");
    ASSERT_TRUE(session->AllowDownloads(downloads.Path())) << session->LastError();
    session->Tap("PrintScreen", KEY_TAP);
    // The download may be there before its last byte is.
    std::filesystem::path saved;
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto pictures = Pictures(downloads.Path());
            if (!pictures.empty() && browser::ReadPng(pictures.front())) saved = pictures.front();
            return !saved.empty();
        },
        DOWNLOAD_DEADLINE))
        << "no whole PNG downloaded";
    EXPECT_TRUE(saved.filename().string().starts_with("torvak-")) << saved;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    ASSERT_NE(png_image_begin_read_from_file(&image, saved.c_str()), 0);
    EXPECT_EQ(image.width, static_cast<unsigned>(screen::PICTURE_WIDTH));
    EXPECT_EQ(image.height, static_cast<unsigned>(screen::PICTURE_HEIGHT));
    EXPECT_NE(image.format & PNG_FORMAT_FLAG_COLORMAP, 0u) << "an indexed picture";
    png_image_free(&image);
    auto picture = browser::ReadPng(saved);
    ASSERT_TRUE(picture);
    EXPECT_EQ(PixelsUnlike(*picture, title->picture), 0)
        << "the saved picture is what the page showed" << Evidence(*picture);
    // Over the picture for a while, never in the file: the download's name, in the font's capitals.
    const std::string line =
        playscreen::InCapitals("screenshot saved to " + saved.filename().string());
    EXPECT_TRUE(LookUntil(
        [&](const Image& p) {
            return playscreen::NoticeLineText(p, stringsSheet, notice_line::SAVED_FONT_ROW,
                                              static_cast<int>(line.size())) == line;
        },
        DOWNLOAD_DEADLINE))
        << "no line over the picture" << Evidence(lastLook.picture);
    EXPECT_TRUE(LookUntil([&](const Image& p) { return PixelsUnlike(*picture, p) == 0; },
                          milliseconds{notice_line::SHOWN_MILLISECONDS} + DOWNLOAD_DEADLINE))
        << "the line stayed, or the picture under it did not come back"
        << Evidence(lastLook.picture);
    // Browsers on Windows give Print Screen's release alone: that takes a picture too (a second
    // later, so that its name, by the second, is another).
    std::this_thread::sleep_for(NEXT_SECOND);
    ASSERT_TRUE(session->Key("PrintScreen", false));
    WaitUntil([&] { return Pictures(downloads.Path()).size() == 2; }, DOWNLOAD_DEADLINE);
    EXPECT_EQ(Pictures(downloads.Path()).size(), 2u) << "a release alone";
}

// Enemies come down a pixel a frame: while another tab is in front the first one stays where it
// was, as it does while the desktop window is minimised, and it goes on once the page is back.
TEST_F(WebPage, SwitchingTabsPausesTheGame)
{
    StartPage(WebDirectory(), "index.html");
    ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
    auto back = screen::ReadArt("BACKIMG");
    ASSERT_TRUE(back);
    auto firstEnemy = [&](const Image& p) { return FirstEnemy(p, *back); };
    std::optional<Look> before = StartGame(*back);
    ASSERT_TRUE(before) << "Space started no game" << Evidence(lastLook.picture);
    ASSERT_TRUE(session->Hide());
    std::this_thread::sleep_for(HIDDEN_TIME);
    ASSERT_TRUE(session->Show());
    Look after = session->TakeLook();
    auto was = firstEnemy(before->picture);
    auto is = firstEnemy(after.picture);
    ASSERT_TRUE(is) << Evidence(after.picture);
    // Frames at most the highest rate allows while the page was in front.
    const double shownSeconds =
        (MillisecondsBetween(before->start, after.end) - HIDDEN_TIME.count()) / 1000;
    EXPECT_LE(is->top - was->top, shownSeconds * MAX_FRAME_RATE + 1)
        << "the enemy came down while the page was hidden" << Evidence(after.picture);
    auto goesOn = LookUntil(
        [&](const Image& p) {
            auto now = firstEnemy(p);
            return now && now->top > is->top;
        },
        END_DEADLINE);
    EXPECT_TRUE(goesOn) << "the game did not go on once the page was back"
                        << Evidence(lastLook.picture);
}

// P pauses as on the desktop: the picture stays, darkened, the enemies stand still; P again
// goes on.
TEST_F(WebPage, PausePausesAndGoesOn)
{
    StartPage(WebDirectory(), "index.html");
    ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
    auto back = screen::ReadArt("BACKIMG");
    ASSERT_TRUE(back);
    std::optional<Look> playing = StartGame(*back);
    ASSERT_TRUE(playing) << "Space started no game" << Evidence(lastLook.picture);
    ASSERT_TRUE(session->Tap("KeyP", KEY_TAP)) << session->LastError();
    // Darkened: the background's field is far from its own colours.
    auto dimmed = LookUntil(
        [&](const Image& p) {
            return !screen::Near(p.At(DIM_PROBE_X, DIM_PROBE_Y), back->At(DIM_PROBE_X, DIM_PROBE_Y),
                                 COLOUR_TOLERANCE);
        },
        END_DEADLINE);
    ASSERT_TRUE(dimmed) << "P did not darken the picture" << Evidence(lastLook.picture);
    std::this_thread::sleep_for(HIDDEN_TIME);
    Look still = session->TakeLook();
    EXPECT_EQ(still.picture.rgb, dimmed->picture.rgb)
        << "the paused picture changed" << Evidence(still.picture);
    ASSERT_TRUE(session->Tap("KeyP", KEY_TAP)) << session->LastError();
    auto goesOn =
        LookUntil([&](const Image& p) { return FirstEnemy(p, *back).has_value(); }, END_DEADLINE);
    EXPECT_TRUE(goesOn) << "P again did not go on" << Evidence(lastLook.picture);
}

// A pad through the browser's Gamepad interface, with the desktop's mapping: A starts, the stick
// moves past its dead zone only, Back ends. The page is given one standard pad of our making.
TEST_F(WebPage, GamepadPlaysAsOnTheDesktop)
{
    StartPage(WebDirectory(), "index.html");
    ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
    auto back = screen::ReadArt("BACKIMG");
    ASSERT_TRUE(back);
    session->Evaluate(
        "window.pad = {mapping: 'standard', axes: [0, 0, 0, 0], buttons: Array.from("
        "{length: 17}, () => ({pressed: false, value: 0}))}; "
        "navigator.getGamepads = () => [window.pad]; 0");
    auto press = [&](int button, bool down) {
        session->Evaluate("window.pad.buttons[" + std::to_string(button) +
                          "].pressed = " + (down ? "true" : "false"));
    };
    auto shipLeft = [&](const Image& p) -> std::optional<int> {
        auto boxes = SpriteBoxes(p, *back, FIELD_LEFT, SHIP_TOP, FIELD_RIGHT, SHIP_TOP + SHIP_SIZE);
        if (boxes.size() != 1) return std::nullopt;
        return boxes.front().left;
    };
    press(PAD_A, true);
    std::this_thread::sleep_for(KEY_TAP);
    press(PAD_A, false);
    auto play =
        LookUntil([&](const Image& p) { return LooksLikePlay(p) && shipLeft(p); }, START_TAP_WAIT);
    ASSERT_TRUE(play) << "A started no game" << Evidence(lastLook.picture);
    const int start = *shipLeft(play->picture);
    session->Evaluate("window.pad.axes[0] = " + std::to_string(RESTING_STICK));
    std::this_thread::sleep_for(STICK_TIME);
    Look rested = session->TakeLook();
    EXPECT_EQ(shipLeft(rested.picture), start)
        << "a stick inside its dead zone moved the ship" << Evidence(rested.picture);
    session->Evaluate("window.pad.axes[0] = " + std::to_string(PUSHED_STICK));
    auto moved = LookUntil(
        [&](const Image& p) {
            auto left = shipLeft(p);
            return left && *left > start;
        },
        END_DEADLINE);
    EXPECT_TRUE(moved) << "the stick pushed right did not move the ship"
                       << Evidence(lastLook.picture);
    session->Evaluate("window.pad.axes[0] = 0");
    press(PAD_BACK, true);
    auto status = WaitForEnd();
    ASSERT_TRUE(status) << "Back did not end the game" << Evidence(lastLook.picture);
    EXPECT_EQ(*status, 0);
}

// A browser that cannot run the program shows one plain line instead of a blank page.
TEST_F(WebPage, WithoutWebAssemblyOrScriptsThePageSaysWhy)
{
    for (const char* lacking : {"WebAssembly", "scripts"}) {
        SCOPED_TRACE(lacking);
        session.emplace(WebDirectory(), "index.html", VIEW_WIDTH, VIEW_HEIGHT);
        ASSERT_TRUE(session->Started()) << session->LastError();
        ASSERT_TRUE(std::string(lacking) == "scripts"
                        ? session->TurnScriptsOff()
                        : session->RunBeforeLoad("delete WebAssembly"));
        ASSERT_TRUE(session->Open()) << session->LastError();
        // Light text on the dark page, in one band of a few lines and nothing else.
        auto said = LookUntil(
            [&](const Image& p) {
                int lit = 0;
                int top = p.height;
                int bottom = 0;
                for (int y = 0; y < p.height; ++y)
                    for (int x = 0; x < p.width; ++x)
                        if (!screen::Near(p.At(x, y), DARK, COLOUR_TOLERANCE)) {
                            top = std::min(top, y);
                            bottom = std::max(bottom, y);
                            ++lit;
                        }
                return lit >= MESSAGE_MIN_PIXELS && bottom - top < MESSAGE_ROWS;
            },
            LOAD_DEADLINE);
        EXPECT_TRUE(said) << Evidence(lastLook.picture);
    }
}

// Each way the program can fail to start is a plain line on the page, never a black page; and
// the Content-Security-Policy the README gives lets it play: the page has no inline script or
// style.
TEST_F(WebPage, EachLoadFailureSaysWhatWentWrong)
{
    constexpr const char* STRICT_POLICY = "default-src 'self'; script-src 'self'";
    constexpr const char* GIVEN_POLICY = "default-src 'self'; script-src 'self' 'wasm-unsafe-eval'";
    struct Case {
        const char* name;
        std::function<void(const std::string& folder)> spoil;
        const char* policy;
        const char* said;
    };
    // The program's files as the server would send them: the compressed copies go too.
    const auto remove = [](const char* extension) {
        return [extension](const std::string& folder) {
            const std::string path = browser::NamedByContent(folder, "torvak", extension);
            std::filesystem::remove(path);
            browser::DropCompressedCopies(path);
        };
    };
    const auto halve = [](const std::string& folder) {
        const std::string wasm = browser::NamedByContent(folder, "torvak", ".wasm");
        std::filesystem::resize_file(wasm, std::filesystem::file_size(wasm) / 2);
        browser::DropCompressedCopies(wasm);
    };
    // An older torvak.js, one import short of what the program asks for (a server whose files
    // are not named by their content, behind a cache that kept the old one).
    const auto oldProgram = [](const std::string& folder) {
        const std::string path = browser::NamedByContent(folder, "torvak", ".js");
        browser::DropCompressedCopies(path);
        std::ifstream in(path);
        std::string script((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const std::size_t alert = script.find(":_torvak_alert,");
        ASSERT_NE(alert, std::string::npos);
        const std::size_t start = script.rfind(',', alert);
        script.erase(start, alert + std::strlen(":_torvak_alert") - start);
        std::ofstream(path) << script;
    };
    const Case cases[] = {
        {"no-wasm", remove(".wasm"), nullptr, "could not load its program (torvak.wasm)"},
        {"no-js", remove(".js"), nullptr, "could not load its program (torvak.js)"},
        {"damaged-wasm", halve, nullptr, "(torvak.wasm) is damaged"},
        {"strict-policy", [](const std::string&) {}, STRICT_POLICY, "'wasm-unsafe-eval'"},
        {"old-js", oldProgram, nullptr, "from two versions of TORVAK"},
    };
    for (const Case& failure : cases) {
        SCOPED_TRACE(failure.name);
        const std::string folder = KeptDirectory() + "/page-" + failure.name;
        std::filesystem::remove_all(folder);
        std::filesystem::copy(WebDirectory(), folder);
        failure.spoil(folder);
        session.emplace(folder, "index.html", VIEW_WIDTH, VIEW_HEIGHT);
        ASSERT_TRUE(session->Started()) << session->LastError();
        if (failure.policy) {
            ASSERT_TRUE(session->AddHeader("Content-Security-Policy", failure.policy));
        }
        ASSERT_TRUE(session->Open()) << session->LastError();
        std::string said;
        WaitUntil(
            [&] {
                said = session->Evaluate(
                    "document.getElementById('status').classList.contains('failed') ? "
                    "document.getElementById('status').textContent : ''");
                return said.size() > 2;
            },
            LOAD_DEADLINE);
        EXPECT_NE(said.find(failure.said), std::string::npos) << "the page said " << said;
        std::filesystem::remove_all(folder);
    }
    session.emplace(WebDirectory(), "index.html", VIEW_WIDTH, VIEW_HEIGHT);
    ASSERT_TRUE(session->Started()) << session->LastError();
    ASSERT_TRUE(session->AddHeader("Content-Security-Policy", GIVEN_POLICY));
    ASSERT_TRUE(session->Open()) << session->LastError();
    EXPECT_TRUE(WaitForTitle()) << "under the README's policy" << Evidence(lastLook.picture);
    for (const std::string& line : session->ConsoleLines()) {
        EXPECT_EQ(line.find("Content Security Policy"), std::string::npos) << line;
    }
}

// Once played, the page installs (its manifest and service worker as the browser asks) and plays
// with the network off: reloaded with no network and a server that answers nothing, the title
// comes and Space starts a game.
TEST_F(WebPage, InstallsAndPlaysOffline)
{
    StartPage(WebDirectory(), "index.html");
    ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
    auto back = screen::ReadArt("BACKIMG");
    ASSERT_TRUE(back);
    ASSERT_TRUE(WaitUntilKept()) << "no service worker took the page";
    EXPECT_EQ(session->InstallabilityErrors(), std::vector<std::string>{});
    ASSERT_TRUE(session->NetworkOff()) << session->LastError();
    ASSERT_TRUE(session->Open()) << session->LastError();
    ASSERT_TRUE(WaitForTitle()) << "offline" << Evidence(lastLook.picture);
    EXPECT_TRUE(StartGame(*back)) << "offline" << Evidence(lastLook.picture);
    for (const std::string& line : session->ConsoleLines()) {
        EXPECT_FALSE(line.starts_with("exception")) << line;
    }
}

// A new release put on the server in place of the old: the next load plays it, the worker keeps
// its files and none of the old, and with the network off it is the new release that plays.
TEST_F(WebPage, ANewReleaseReplacesTheKeptFiles)
{
    namespace fs = std::filesystem;
    const fs::path source = std::getenv("TORVAK_SOURCE_DIR");
    const fs::path build = std::string(TORVAK_BINARY_DIR) + "/web-build";
    runs::TestDirectory site("torvak_web_site_");
    runs::TestDirectory program("torvak_web_program_");
    runs::TestDirectory next("torvak_web_next_");
    fs::copy(WebDirectory(), site.Path());
    // The same program with a line more in its script: new names throughout, as a release has.
    fs::copy_file(build / "torvak.wasm", fs::path(program.Path()) / "torvak.wasm");
    {
        std::ifstream in(build / "torvak.js");
        std::ofstream(fs::path(program.Path()) / "torvak.js") << in.rdbuf() << "\n// next\n";
    }
    for (const char* kept : {"torvak-serif.ttf", "torvak-serif-LICENCE.txt"})
        fs::copy_file(fs::path(WebDirectory()) / kept, fs::path(next.Path()) / kept);
    const std::string stamp = "/usr/bin/python3 " +
                              (source / "platform/web/stamp_site.py").string() + " " +
                              source.string() + " " + program.Path() + " " + next.Path();
    ASSERT_EQ(std::system(stamp.c_str()), 0) << stamp;
    const std::string nextScript =
        fs::path(browser::NamedByContent(next.Path(), "torvak", ".js")).filename().string();
    std::vector<std::string> nextFiles;
    for (const auto& entry : fs::directory_iterator(next.Path()))
        if (entry.path().filename() != "sw.js") nextFiles.push_back(entry.path().filename());
    std::sort(nextFiles.begin(), nextFiles.end());

    StartPage(site.Path(), "index.html");
    ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
    ASSERT_TRUE(WaitUntilKept()) << "no service worker took the page";
    for (const auto& entry : fs::directory_iterator(site.Path())) fs::remove(entry.path());
    for (const auto& entry : fs::directory_iterator(next.Path()))
        fs::copy_file(entry.path(), fs::path(site.Path()) / entry.path().filename());
    const auto playedScript = [&] {
        return session->Evaluate("document.querySelector('link[as=script]').getAttribute('href')");
    };
    // Each cache's files, once the promise has given them.
    const auto kept = [&] {
        session->Evaluate(
            "caches.keys().then(names => Promise.all(names.map(name => caches.open(name)"
            ".then(cache => cache.keys()).then(requests => requests.map(request => "
            "request.url.split('/').pop()))))).then(lists => { window.torvakKept = lists; }); 0");
        return session->Evaluate("window.torvakKept");
    };
    std::string wanted = "[[";
    for (const std::string& name : nextFiles)
        wanted += (wanted.size() > 2 ? ", \"" : "\"") + name + "\"";
    wanted += "]]";
    ASSERT_TRUE(session->Open()) << session->LastError();
    ASSERT_TRUE(WaitForTitle()) << "the next release" << Evidence(lastLook.picture);
    EXPECT_EQ(playedScript(), "\"" + nextScript + "\"");
    EXPECT_TRUE(WaitUntil([&] { return kept() == wanted; }, LOAD_DEADLINE))
        << "kept " << kept() << ", not " << wanted;
    ASSERT_TRUE(session->NetworkOff()) << session->LastError();
    ASSERT_TRUE(session->Open()) << session->LastError();
    ASSERT_TRUE(WaitForTitle()) << "offline" << Evidence(lastLook.picture);
    EXPECT_EQ(playedScript(), "\"" + nextScript + "\"") << "offline";
}

// Nothing a browser lacks ends the game: with each feature the page uses deleted before it
// loads, F, Print Screen (a whole PNG, uncompressed without CompressionStream) and a start work
// or quietly do nothing, and the console holds no exception.
TEST_F(WebPage, EachMissingBrowserFeatureIsLeftOut)
{
    const char* deletions[] = {
        "delete window.CompressionStream",
        "delete Navigator.prototype.getGamepads",
        "delete Element.prototype.requestFullscreen",
        "delete Navigator.prototype.wakeLock",
    };
    auto back = screen::ReadArt("BACKIMG");
    ASSERT_TRUE(back);
    for (const char* deletion : deletions) {
        SCOPED_TRACE(deletion);
        session.emplace(WebDirectory(), "index.html", VIEW_WIDTH, VIEW_HEIGHT);
        ASSERT_TRUE(session->Started()) << session->LastError();
        ASSERT_TRUE(session->RunBeforeLoad(deletion));
        ASSERT_TRUE(session->Open()) << session->LastError();
        ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
        runs::TestDirectory downloads("torvak_downloads_");
        ASSERT_TRUE(session->AllowDownloads(downloads.Path())) << session->LastError();
        ASSERT_TRUE(session->Tap("KeyF", KEY_TAP));
        ASSERT_TRUE(session->Tap("PrintScreen", KEY_TAP));
        std::optional<Image> saved;
        WaitUntil(
            [&] {
                const auto pictures = Pictures(downloads.Path());
                if (!pictures.empty()) saved = browser::ReadPng(pictures.front());
                return saved.has_value();
            },
            DOWNLOAD_DEADLINE);
        ASSERT_TRUE(saved) << "no whole PNG downloaded";
        EXPECT_EQ(saved->width, screen::PICTURE_WIDTH);
        EXPECT_TRUE(LooksLikeTitle(*saved)) << Evidence(*saved);
        EXPECT_TRUE(StartGame(*back)) << "the game froze" << Evidence(lastLook.picture);
        for (const std::string& line : session->ConsoleLines()) {
            EXPECT_FALSE(line.starts_with("exception")) << line;
        }
    }
}

// Either key ends the game as on the desktop; the page keeps the last picture, still, and says
// how to play again.
TEST_F(WebPage, EscapeAndF12EndTheGameLeavingAStillPicture)
{
    for (const char* code : {"Escape", "F12"}) {
        SCOPED_TRACE(code);
        StartPage(WebDirectory(), "index.html");
        ASSERT_TRUE(WaitForTitle()) << Evidence(lastLook.picture);
        session->Tap(code, KEY_TAP);
        auto status = WaitForEnd();
        ASSERT_TRUE(status) << "no line saying how to play again" << Evidence(lastLook.picture);
        EXPECT_EQ(*status, 0);
        Look first = session->TakeLook();
        std::this_thread::sleep_for(STILL_GAP);
        Look second = session->TakeLook();
        EXPECT_EQ(first.picture.rgb, second.picture.rgb)
            << "the picture stands still" << Evidence(second.picture);
        EXPECT_TRUE(LooksLikeTitle(second.picture)) << Evidence(second.picture);
    }
}

// The program without linked art reads its sheets as files served beside the page; a damaged
// CHAR stops the set-up with the fatal box, here the page's alert, and the game ends.
TEST_F(WebPage, DamagedSheetGivesTheFatalBoxAsAnAlert)
{
    runs::TestDirectory site("torvak_web_no_art_");
    namespace fs = std::filesystem;
    const fs::path build = std::string(TORVAK_BINARY_DIR) + "/web-build";
    const fs::path source = std::getenv("TORVAK_SOURCE_DIR");
    for (const char* file : {"torvak_no_art.js", "torvak_no_art.wasm"})
        ASSERT_TRUE(fs::copy_file(build / file, fs::path(site.Path()) / file)) << file;
    fs::copy_file(WebDirectory() + "/torvak-serif.ttf", site.Path() + "/torvak-serif.ttf");
    fs::copy_file(source / "tests/web/no_art.html", site.Path() + "/index.html");
    for (const char* sheet : {"BACKIMG", "STRINGS", "TITLE"})
        fs::copy_file(source / "assets" / (std::string(sheet) + ".bmp"),
                      fs::path(site.Path()) / sheet);
    fs::copy_file(source / "assets/CHAR.bmp", site.Path() + "/CHAR");
    fs::resize_file(site.Path() + "/CHAR", DAMAGED_CHAR_BYTES);

    StartPage(site.Path(), "index.html");
    std::vector<std::string> alerts;
    WaitUntil(
        [&] {
            alerts = session->Alerts();
            return !alerts.empty();
        },
        LOAD_DEADLINE);
    EXPECT_EQ(alerts, std::vector<std::string>{"TORVAK\n\nDDLoadBitmap Char FAILED"});
    auto status = WaitForEnd();
    ASSERT_TRUE(status) << "the game ends after the box";
    EXPECT_EQ(*status, 1) << "the exit status of a failed set-up";
    std::vector<std::string> before(SETUP_LINES.begin(), SETUP_LINES.end() - 1);
    EXPECT_EQ(session->ConsoleLines(), before) << "every sheet before CHAR was read from its file";
}

}  // namespace
