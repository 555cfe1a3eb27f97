// A fuzz input as a file the platform can open by name, kept in memory so no disk is touched.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz_input {

// One anonymous in-memory file for the whole run, refilled with each input.
class InputFile {
public:
    InputFile() : descriptor(memfd_create("torvak-fuzz-input", MFD_CLOEXEC))
    {
        if (descriptor < 0) {
            std::perror("memfd_create");
            std::abort();
        }
        path = "/proc/self/fd/" + std::to_string(descriptor);
    }

    // The file's name, holding exactly these bytes.
    const char* Hold(const std::uint8_t* data, std::size_t size)
    {
        if (ftruncate(descriptor, 0) != 0 ||
            (size > 0 && pwrite(descriptor, data, size, 0) != static_cast<ssize_t>(size))) {
            std::perror("writing the input file");
            std::abort();
        }
        return path.c_str();
    }

private:
    int descriptor;
    std::string path;
};

// A broken rule is a finding: libFuzzer keeps the input that made it.
inline void Require(bool holds, const char* rule)
{
    if (!holds) {
        std::fprintf(stderr, "rule broken: %s\n", rule);
        std::abort();
    }
}

}  // namespace fuzz_input
