// The art program: draws BACKIMG, CHAR, STRINGS and TITLE into a directory, or composes previews.
#include <cstdio>
#include <string>

#include "assets/art/art.h"

namespace {

constexpr const char* LETTERING_FONT = "/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf";
constexpr const char* PREVIEW_OPTION = "--preview";

int Usage()
{
    std::fprintf(stderr, "usage: torvak_art [--preview] <output directory>\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv)
{
    bool preview = argc == 3 && std::string(argv[1]) == PREVIEW_OPTION;
    if (argc != 2 && !preview) return Usage();
    std::string directory = argv[argc - 1];
    BuildColourTables();
    Sheet backImage = DrawBackImage();
    Sheet charSheet = DrawCharSheet();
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
