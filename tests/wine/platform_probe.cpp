// A Windows helper of the Wine tests: prints the platform's answers to the calls the game makes.
#include <cstdio>

#include "platform/kernel.h"
#include "tests/wine/platform_answers.h"

int main()
{
    for (const std::string& line : answers::AskPlatform(GetModuleHandleA(nullptr))) {
        std::printf("%s\n", line.c_str());
    }
    return 0;
}
