// Writes every damaged bitmap file into the directory named on the command line, as fuzz seeds.
#include <cstdio>
#include <fstream>
#include <string>

#include "tests/support/damaged_bitmaps.h"

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s DIRECTORY\n", argv[0]);
        return 2;
    }
    for (const damaged_bitmaps::Case& damaged : damaged_bitmaps::Cases()) {
        std::string path = std::string(argv[1]) + "/" + damaged_bitmaps::FileName(damaged);
        std::ofstream file(path, std::ios::binary);
        file.write(reinterpret_cast<const char*>(damaged.bytes.data()),
                   static_cast<std::streamsize>(damaged.bytes.size()));
        if (!file) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
    }
    return 0;
}
