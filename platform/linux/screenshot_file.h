// Print Screen on Linux: the picture written with libpng into the folder desktops keep pictures in.
#pragma once

#include <string>

#include "platform/host/picture.h"
#include "platform/host/screenshot.h"
#include "platform/win32.h"

namespace screenshot_file {
// screenshot::SaveIn, as the SDL host's Writer: a new file made with O_EXCL (a name that appeared
// meanwhile is NameTaken). SIGXFSZ is ignored while it writes, so a file-size limit fails the write
// instead of ending the game; libpng's own messages become the reason instead of lines of their
// own.
screenshot::WriteResult WritePng(const std::string& path, const platform::Picture& picture,
                                 const PALETTEENTRY* palette);

// The folders PicturesFolder chooses from, as the environment gives them (null when unset).
struct FolderSettings {
    const char* picturesFolder;  // XDG_PICTURES_DIR
    const char* configFolder;    // XDG_CONFIG_HOME
    const char* home;            // HOME, or the password database's when HOME is unset
};

// PicturesFolder, and the tests: the first of these that is a folder: `picturesFolder` if
// absolute; the XDG_PICTURES_DIR line of `configFolder`/user-dirs.dirs (`configFolder` when
// absolute, else `home`/.config) with a leading $HOME expanded, if absolute; `home`/Pictures.
// Else the working directory, ".". Relative values are ignored, as the XDG rules say.
std::string ChooseFolder(const FolderSettings& settings);

// PicturesFolder, and the tests: `homeSetting` (HOME) when set and not empty, else this user's
// home in the password database, else an empty string.
std::string HomeFolder(const char* homeSetting);

// Save: ChooseFolder of this process's environment, the working folder by its absolute name.
std::string PicturesFolder();

// The SDL host, on the first flip after Print Screen (at once while paused): screenshot::SaveAt
// PicturesFolder with WritePng, now.
screenshot::Report Save(const platform::Picture& picture, const PALETTEENTRY* palette);
}  // namespace screenshot_file
