// The built program started where no display can be had: one line of its own on standard error
// says which display it looked for and why it has none, and it ends with code 1.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/support/program_runs.h"

namespace {

constexpr runs::milliseconds EXIT_DEADLINE{10000};
constexpr int NO_DISPLAY_EXIT_CODE = 1;

struct Case {
    const char* name;
    // DISPLAY and WAYLAND_DISPLAY are always taken away first; a non-empty value puts one back
    // pointing there.
    const char* display;
    const char* waylandDisplay;
    // All the program may write: nothing of SDL's or a display library's before it.
    const char* standardError;
};

void PrintTo(const Case& c, std::ostream* out)
{
    *out << c.name;
}

class DisplayMissing : public testing::TestWithParam<Case> {};

TEST_P(DisplayMissing, SaysWhyOnStandardErrorAndEndsWithCodeOne)
{
    // A driver forced from outside would choose for the program; a real user has none set.
    auto environment = runs::EnvironmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "SDL_VIDEODRIVER"});
    // In a sanitizer build the program's own exit status must not carry a leak of libdbus, nor
    // its standard error the count of leaks suppressed.
    environment = runs::WithVariable(
        environment, "LSAN_OPTIONS",
        "print_suppressions=0:suppressions=" + std::string(std::getenv("TORVAK_SOURCE_DIR")) +
            "/tests/lsan.supp");
    runs::TestDirectory directory("torvak_no_display_");
    ASSERT_FALSE(directory.Path().empty());
    if (*GetParam().display != '\0')
        environment = runs::WithVariable(environment, "DISPLAY", GetParam().display);
    // With a runtime folder that holds no compositor's socket, as a session without one has.
    if (*GetParam().waylandDisplay != '\0') {
        environment = runs::WithVariable(environment, "WAYLAND_DISPLAY", GetParam().waylandDisplay);
        environment = runs::WithVariable(environment, "XDG_RUNTIME_DIR", directory.Path());
    }

    auto program = runs::Child::Start({TORVAK_PROGRAM}, directory.Path(), environment);
    auto code = program.WaitForExit(EXIT_DEADLINE);

    ASSERT_TRUE(code) << "still running after " << EXIT_DEADLINE.count() << " ms";
    EXPECT_EQ(*code, NO_DISPLAY_EXIT_CODE);
    EXPECT_EQ(program.StandardError(), GetParam().standardError);
}

INSTANTIATE_TEST_SUITE_P(
    Program, DisplayMissing,
    testing::Values(
        Case{"NoDisplayVariable", "", "",
             "TORVAK: no display to show the game on: neither DISPLAY nor WAYLAND_DISPLAY is "
             "set\n"},
        // A display number far above any that a test or desktop uses.
        Case{"DisplayNobodyServes", ":4077", "",
             "TORVAK: no display to show the game on: the X server at DISPLAY=:4077 refused or "
             "did not answer\n"},
        Case{"WaylandDisplayNobodyServes", "", "torvak-nobody",
             "TORVAK: no display to show the game on: the Wayland compositor at "
             "WAYLAND_DISPLAY=torvak-nobody refused or did not answer\n"},
        Case{"BothNobodyServes", ":4077", "torvak-nobody",
             "TORVAK: no display to show the game on: the X server at DISPLAY=:4077 and the "
             "Wayland compositor at WAYLAND_DISPLAY=torvak-nobody refused or did not answer\n"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
