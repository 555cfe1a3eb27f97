// A Windows helper of the Wine tests: sets the display to WIDTH x HEIGHT as a full-screen program
// would, holds it for SECONDS, then gives the desktop its own mode back. Exit code 0 when the
// mode was set.
#include <windows.h>

#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 4) {
        return 2;
    }
    DEVMODEA mode = {};
    mode.dmSize = sizeof mode;
    mode.dmPelsWidth = static_cast<DWORD>(std::atoi(argv[1]));
    mode.dmPelsHeight = static_cast<DWORD>(std::atoi(argv[2]));
    mode.dmFields = DM_PELSWIDTH | DM_PELSHEIGHT;
    if (ChangeDisplaySettingsA(&mode, CDS_FULLSCREEN) != DISP_CHANGE_SUCCESSFUL) {
        return 1;
    }
    Sleep(static_cast<DWORD>(std::atoi(argv[3])) * 1000);
    ChangeDisplaySettingsA(nullptr, 0);
    return 0;
}
