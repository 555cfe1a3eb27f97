// The art program: draws BACKIMG, CHAR, STRINGS and TITLE into a directory, composes previews, or
// draws the desktop icon or the window's.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "assets/art/art.h"

namespace {

// Picks one of four jobs from the arguments: the four bitmaps, the two preview frames, a PNG icon
// or a raw icon. An option counts only with its exact number of arguments; anything else but a
// lone directory ends in the usage text and status 2. The drawing and writing steps do the work in
// turn.
constexpr const char* LETTERING_FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* PREVIEW_OPTION = "--preview";
constexpr const char* ICON_OPTION = "--icon";
constexpr const char* RAW_ICON_OPTION = "--raw-icon";

int Usage()
{
    std::fprintf(stderr,
                 "usage: torvak_art [--preview] <output directory>\n"
                 "       torvak_art --icon|--raw-icon <size> <output file>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool preview = argc == 3 && std::string(argv[1]) == PREVIEW_OPTION;
    bool icon = argc == 4 && std::string(argv[1]) == ICON_OPTION;
    bool rawIcon = argc == 4 && std::string(argv[1]) == RAW_ICON_OPTION;
    if (argc != 2 && !preview && !icon && !rawIcon) return Usage();
    // Must come before any drawing, since the tables are empty until then.
    BuildColourTables();
    Sheet charSheet = DrawCharSheet();
    // The icon needs only CHAR, so this leaves before the lettering font is used. A size that is
    // not a number becomes 0, which DrawIcon refuses.
    if (icon || rawIcon) {
        (icon ? WriteIcon : WriteRawIcon)(charSheet, std::atoi(argv[2]), argv[3]);
        return 0;
    }
    std::string directory = argv[argc - 1];
    Sheet backImage = DrawBackImage();
    Sheet strings = DrawStringsSheet();
    Sheet title = DrawTitleSheet(LETTERING_FONT);
    if (preview) {
        WritePreviews(backImage, charSheet, strings, title, directory);
        return 0;
    }
    WriteBitmapFile(backImage, directory + "/BACKIMG.bmp");
    WriteBitmapFile(charSheet, directory + "/CHAR.bmp");
    WriteBitmapFile(strings, directory + "/STRINGS.bmp");
    WriteBitmapFile(title, directory + "/TITLE.bmp");
    return 0;
}
