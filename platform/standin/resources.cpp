// The module's bitmap resources, as the host gives them, and read-only regular files by POSIX
// descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <set>
#include <vector>

#include "platform/standin/files.h"
#include "platform/host/host.h"
#include "platform/kernel.h"
#include "platform/resource_table.h"

struct Module {};

namespace platform {
std::set<HFILE> openFiles;
}  // namespace platform

namespace {
using platform::openFiles;

// Names below this value are integer identifiers in the name's place, not texts.
constexpr std::uintptr_t FIRST_NAME_ADDRESS = 0x10000;
// Each read asks for at most this much, so any count fits the POSIX call.
constexpr UINT LARGEST_READ = 1u << 30;

Module programModule;

bool IsOwnModule(HMODULE module)
{
    return module == nullptr || module == &programModule;
}

bool IsTextName(const char* name)
{
    return reinterpret_cast<std::uintptr_t>(name) >= FIRST_NAME_ADDRESS;
}

// The size of a regular file, or -1 for anything else.
off_t RegularFileSize(int descriptor)
{
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode) ? status.st_size : -1;
}

// Non-blocking, so that a named pipe cannot stall the open; only regular files are kept. Windows
// has neither pipes by name nor terminals here, but reads text unless told the file is binary.
#ifdef O_BINARY
constexpr int OPEN_FLAGS = O_RDONLY | O_BINARY;
#else
constexpr int OPEN_FLAGS = O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
#endif

int OpenRegularFile(const char* path)
{
    int descriptor = open(path, OPEN_FLAGS);
    if (descriptor >= 0 && RegularFileSize(descriptor) < 0) {
        close(descriptor);
        return -1;
    }
    return descriptor;
}

// Up to `count` bytes, fewer only at the end of the file, through interrupted reads; -1 on error.
std::int64_t ReadFully(int descriptor, BYTE* bytes, std::size_t count)
{
    std::size_t done = 0;
    while (done < count) {
        std::size_t wanted = std::min<std::size_t>(count - done, LARGEST_READ);
        ssize_t got = read(descriptor, bytes + done, wanted);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}
}  // namespace

HMODULE GetModuleHandleA(const char* name)
{
    return name == nullptr ? &programModule : nullptr;
}

HRSRC FindResourceA(HMODULE module, const char* name, const char* type)
{
    if (!IsOwnModule(module) || type != RT_BITMAP || !IsTextName(name)) {
        return nullptr;
    }
    for (const platform::LinkedResource& resource : host::ModuleResources()) {
        if (std::strcmp(resource.name, name) == 0) {
            return &resource;
        }
    }
    return nullptr;
}

HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    if (!IsOwnModule(module) || resource == nullptr) {
        return nullptr;
    }
    return const_cast<BYTE*>(resource->begin);
}

void* LockResource(HGLOBAL data)
{
    if (host::MadeFailure(host::FailurePoint::LockResource, nullptr, nullptr)) {
        return nullptr;
    }
    return data;
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    if (!IsOwnModule(module) || resource == nullptr) {
        return 0;
    }
    return static_cast<DWORD>(resource->end - resource->begin);
}

HFILE _lopen(const char* path, int mode)
{
    if (path == nullptr || mode != OF_READ) {
        return HFILE_ERROR;
    }
    int descriptor = OpenRegularFile(path);
    if (descriptor < 0) {
        return HFILE_ERROR;
    }
    openFiles.insert(descriptor);
    return descriptor;
}

UINT _lread(HFILE file, void* buffer, UINT count)
{
    if (!openFiles.contains(file) || (buffer == nullptr && count > 0)) {
        return static_cast<UINT>(HFILE_ERROR);
    }
    std::int64_t done = ReadFully(file, static_cast<BYTE*>(buffer), count);
    return done < 0 ? static_cast<UINT>(HFILE_ERROR) : static_cast<UINT>(done);
}

HFILE _lclose(HFILE file)
{
    if (openFiles.erase(file) == 0) {
        return HFILE_ERROR;
    }
    close(file);
    return 0;
}

namespace platform {
std::vector<BYTE> ReadWholeFile(const char* path, std::size_t limit)
{
    std::vector<BYTE> data;
    int file = OpenRegularFile(path);
    if (file < 0) {
        return data;
    }
    off_t size = RegularFileSize(file);
    if (size > 0 && static_cast<std::uint64_t>(size) <= limit) {
        data.resize(static_cast<std::size_t>(size));
        std::int64_t done = ReadFully(file, data.data(), data.size());
        data.resize(done < 0 ? 0 : static_cast<std::size_t>(done));
    }
    close(file);
    return data;
}
}  // namespace platform
