// A few seconds of title and play of the built program under valgrind's memcheck: no error and
// nothing definitely lost.
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <thread>

#include "tests/support/program_runs.h"
#include "tests/support/screen_pictures.h"
#include "tests/support/x_session.h"

namespace {

using runs::milliseconds;

// Valgrind passes on the program's own exit code unless it found errors, and then it gives this
// one instead, so a final code of 0 vouches for both.
constexpr int VALGRIND_FOUND_ERRORS = 99;
constexpr screen::Rgb STRIP_COLOUR{121, 134, 150};
// A point of the picture, not of the screen: PicturePixel turns it into a screen point through the
// window's placement.
constexpr int STRIP_X = 40;
constexpr int STRIP_Y = 300;
// Everything runs many times slower under valgrind, the more so on a loaded machine.
constexpr milliseconds WINDOW_DEADLINE{60000};
constexpr milliseconds PLAY_DEADLINE{60000};
constexpr milliseconds EXIT_DEADLINE{60000};
constexpr milliseconds TITLE_TIME{2000};
constexpr milliseconds PLAY_TIME{4000};

TEST(Valgrind, TitleAndPlayWithoutErrorsOrDefiniteLeaks)
{
    const char* display = std::getenv("DISPLAY");
    ASSERT_NE(display, nullptr) << "runs under an X server (scripts/test uses xvfb-run)";
    xsession::Session session(display);
    std::string evidence = std::string(TORVAK_BINARY_DIR) + "/valgrind";
    screen::ClearKeptPictures(evidence, "failed-");
    runs::TestDirectory directory("torvak_valgrind_");
    ASSERT_FALSE(directory.Path().empty());
    std::string suppressions =
        std::string(std::getenv("TORVAK_SOURCE_DIR")) + "/tests/valgrind.supp";

    // Only a full leak check reports each lost block, and the leak kinds option makes the definite
    // ones count as errors, so that a leak alone changes the exit code.
    auto program = runs::Child::Start(
        {"/usr/bin/valgrind", "--error-exitcode=" + std::to_string(VALGRIND_FOUND_ERRORS),
         "--errors-for-leak-kinds=definite", "--leak-check=full", "--suppressions=" + suppressions,
         TORVAK_PROGRAM},
        directory.Path(), runs::EnvironmentWithout({}));
    auto window = session.FindWindow("TORVAK", WINDOW_DEADLINE, program);
    ASSERT_TRUE(window) << "no window; valgrind said:\n" << program.StandardError();
    session.Focus(*window);

    std::this_thread::sleep_for(TITLE_TIME);
    // Read once and used for every grab below, so the window has to keep its place and size until
    // play shows.
    auto geometry = session.WindowGeometry(*window);
    ASSERT_TRUE(geometry);
    auto placement =
        screen::PlacePicture(geometry->left, geometry->top, geometry->width, geometry->height);
    // Held until play shows: the slowed program polls the key seldom.
    ASSERT_TRUE(session.KeyDown("space"));
    std::optional<screen::Image> shot;
    bool playing = false;
    auto end = runs::Clock::now() + PLAY_DEADLINE;
    // A failed grab counts as not playing yet and is tried again until the deadline.
    while (!playing && runs::Clock::now() < end) {
        shot = session.Grab();
        playing = shot && screen::Near(screen::PicturePixel(*shot, placement, STRIP_X, STRIP_Y),
                                       STRIP_COLOUR, 3);
    }
    ASSERT_TRUE(session.KeyUp("space"));
    // A failure here does not end the test: Escape is still sent, so valgrind can finish. With no
    // grab at all, an empty image stands in for the picture.
    EXPECT_TRUE(playing) << "Space did not start a game under valgrind: no grey-blue strip at ("
                         << STRIP_X << ", " << STRIP_Y << ")"
                         << screen::KeepPicture(shot.value_or(screen::Image{}), evidence,
                                                "failed-play");
    std::this_thread::sleep_for(PLAY_TIME);

    session.Focus(*window);
    ASSERT_TRUE(session.KeyDown("Escape"));
    // The leak search runs as the program ends, so this wait covers it too.
    auto code = program.WaitForExit(EXIT_DEADLINE);
    // Let go before the check on the code, which leaves the test when it fails and would keep the
    // key down.
    session.KeyUp("Escape");
    ASSERT_TRUE(code) << "still running " << EXIT_DEADLINE.count() << " ms after Escape";
    EXPECT_EQ(*code, 0) << "valgrind said:\n" << program.StandardError();
}

}  // namespace
