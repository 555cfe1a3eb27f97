// The platform's answers to the calls the game makes, asked the same way of the stand-in and, built
// for Windows, of Wine, so that the two can be laid side by side.
#pragma once

#include <string>
#include <vector>

#include "platform/user.h"

namespace answers {
// "name = value" lines: makes the game's window and display, asks, and closes them again.
std::vector<std::string> AskPlatform(HINSTANCE instance);
}  // namespace answers
