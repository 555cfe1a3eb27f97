// Print Screen for the SDL host: the picture as the game drew it, saved as an 8-bit indexed PNG.
#pragma once

#include <ctime>
#include <string>

#include "platform/picture.h"
#include "platform/win32.h"

namespace screenshot {
// Where pictures go: `picturesFolder` (the XDG pictures folder) when it names a folder, else
// `home`/Pictures when that is one, else the working directory. Either may be null.
std::string ChooseFolder(const char* picturesFolder, const char* home);

// torvak-YYYYMMDD-HHMMSS.png of the local time; the second and later attempts add -2, -3, ...
std::string FileName(const std::tm& localTime, int attempt);

// Writes the picture and its 256-entry palette to a new file in `folder`, never over an existing
// one. Prints the path, or one line saying why nothing was saved, to standard error; returns the
// path, or an empty string on failure.
std::string SaveIn(const std::string& folder, std::time_t when, const platform::Picture& picture,
                   const PALETTEENTRY* palette);

// The SDL host, on the first flip after Print Screen: SaveIn the folder of this user's pictures.
void Save(const platform::Picture& picture, const PALETTEENTRY* palette);
}  // namespace screenshot
