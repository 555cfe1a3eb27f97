// The process entry: hands over to WinMain with the program's module and a normal show state.
#include "app/main_window.h"
#include "platform/kernel.h"

int main()
{
    char noCommandLine[] = "";
    return WinMain(GetModuleHandleA(nullptr), nullptr, noCommandLine, SW_SHOWNORMAL);
}
