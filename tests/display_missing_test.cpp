// The built program started where no display can be had: it says why and ends with code 1.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <ostream>
#include <string>

#include "tests/support/program_runs.h"

namespace {

constexpr runs::milliseconds EXIT_DEADLINE{10000};
constexpr int NO_DISPLAY_EXIT_CODE = 1;

std::string Lowered(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return std::tolower(c); });
    return text;
}

struct Case {
    const char* name;
    // DISPLAY is always taken away first; a non-empty value puts it back pointing there.
    const char* display;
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
    // In a sanitizer build the program's own exit status must not carry a leak of libdbus.
    environment = runs::WithVariable(
        environment, "LSAN_OPTIONS",
        "suppressions=" + std::string(std::getenv("TORVAK_SOURCE_DIR")) + "/tests/lsan.supp");
    if (*GetParam().display != '\0')
        environment = runs::WithVariable(environment, "DISPLAY", GetParam().display);
    runs::TestDirectory directory("torvak_no_display_");
    ASSERT_FALSE(directory.Path().empty());

    auto program = runs::Child::Start({TORVAK_PROGRAM}, directory.Path(), environment);
    auto code = program.WaitForExit(EXIT_DEADLINE);

    ASSERT_TRUE(code) << "still running after " << EXIT_DEADLINE.count() << " ms";
    EXPECT_EQ(*code, NO_DISPLAY_EXIT_CODE);
    std::string said = program.StandardError();
    EXPECT_NE(Lowered(said).find("display"), std::string::npos)
        << "standard error does not say the display is the trouble:\n"
        << said;
}

INSTANTIATE_TEST_SUITE_P(
    Program, DisplayMissing,
    testing::Values(Case{"NoDisplayVariable", ""},
                    // A display number far above any that a test or desktop uses.
                    Case{"DisplayNobodyServes", ":4077"}),
    [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
