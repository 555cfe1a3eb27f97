// How the SDL host starts, chosen from the command line before WinMain runs.
#pragma once

namespace platform {
// main, for --window: the first window is a 640x480 window instead of full screen; Alt+Enter
// still switches.
void StartInWindow();
}  // namespace platform
