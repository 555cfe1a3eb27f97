// The numbers of the modern program's resources, shared by torvak.rc and the code that loads them.
#pragma once

// The lowest icon number, so that Explorer and the taskbar show this one.
#define TORVAK_ICON_ID 1
