// The module's bitmap resources (linked, or a test's) and read-only files by POSIX descriptor.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/faults.h"
#include "platform/kernel.h"
#include "platform/reset.h"
#include "platform/resource_table.h"
#include "platform/test_controls.h"

// Serves bitmap resources from memory and reads files through the Win32 _lopen family.
// FindResourceA searches either the linked table or the set a test installed, and the entry it
// returns leads LoadResource and SizeofResource to the bytes and their count. Files are plain
// POSIX descriptors, recorded in a set when opened; reading and closing accept a handle only while
// it is in that set.
struct Module {};

// An HRSRC points at one of these. The bytes are borrowed from the linked table or from
// testResources, which must outlive the entry.
struct ResourceInfo {
    std::string name;
    const BYTE* data;
    DWORD size;
};

namespace {
// Names below this value are integer identifiers in the name's place, not texts.
constexpr std::uintptr_t FIRST_NAME_ADDRESS = 0x10000;
// Each read asks for at most this much, so any count fits the POSIX call.
constexpr UINT LARGEST_READ = 1u << 30;

Module programModule;

std::vector<testing_controls::TestResource> testResources;
std::vector<ResourceInfo> testResourceInfo;
// Kept apart from the list so that an empty test set means no resources, not a return to the
// linked ones.
bool testResourcesSet = false;

std::set<HFILE> openFiles;

std::vector<ResourceInfo> MakeLinkedResourceInfo()
{
    std::vector<ResourceInfo> table;
    for (std::size_t i = 0; i < platform::LINKED_RESOURCE_COUNT; ++i) {
        const platform::LinkedResource& linked = platform::LINKED_RESOURCES[i];
        table.push_back({linked.name, linked.begin, static_cast<DWORD>(linked.end - linked.begin)});
    }
    return table;
}

// The linked table is built on first use and then left unchanged, so handles into it stay valid
// while the program runs.
const std::vector<ResourceInfo>& CurrentResources()
{
    static const std::vector<ResourceInfo> linkedResources = MakeLinkedResourceInfo();
    return testResourcesSet ? testResourceInfo : linkedResources;
}

bool IsOwnModule(HMODULE module)
{
    return module == nullptr || module == &programModule;
}

// Decides by the pointer's value without reading through it, as an integer identifier is not a
// readable address. Null counts as an identifier too.
bool IsTextName(const char* name)
{
    return reinterpret_cast<std::uintptr_t>(name) >= FIRST_NAME_ADDRESS;
}

bool IsRegularFile(int descriptor)
{
    struct stat status {};
    return fstat(descriptor, &status) == 0 && S_ISREG(status.st_mode);
}

void CloseAllFiles()
{
    for (HFILE file : openFiles) {
        close(file);
    }
    openFiles.clear();
}
}  // namespace

HMODULE GetModuleHandleA(const char* name)
{
    return name == nullptr ? &programModule : nullptr;
}

HRSRC FindResourceA(HMODULE module, const char* name, const char* type)
{
    // The type is compared as a pointer value, since RT_BITMAP is an integer identifier, not text.
    if (!IsOwnModule(module) || type != RT_BITMAP || !IsTextName(name)) {
        return nullptr;
    }
    for (const ResourceInfo& resource : CurrentResources()) {
        if (resource.name == name) {
            return &resource;
        }
    }
    return nullptr;
}

// The handle is the address of the bytes themselves, which is why LockResource can return it as it
// is. The cast drops const to fit the handle type; callers must not write to the bytes.
HGLOBAL LoadResource(HMODULE module, HRSRC resource)
{
    if (!IsOwnModule(module) || resource == nullptr) {
        return nullptr;
    }
    return const_cast<BYTE*>(resource->data);
}

void* LockResource(HGLOBAL data)
{
    if (platform::OperationFails("LockResource", nullptr)) {
        return nullptr;
    }
    return data;
}

DWORD SizeofResource(HMODULE module, HRSRC resource)
{
    if (!IsOwnModule(module) || resource == nullptr) {
        return 0;
    }
    return resource->size;
}

HFILE _lopen(const char* path, int mode)
{
    if (path == nullptr || mode != OF_READ) {
        return HFILE_ERROR;
    }
    // Non-blocking so that a named pipe cannot stall the open; only regular files are kept.
    int descriptor = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return HFILE_ERROR;
    }
    if (!IsRegularFile(descriptor)) {
        close(descriptor);
        return HFILE_ERROR;
    }
    openFiles.insert(descriptor);
    return descriptor;
}

// Repeats read until count bytes have arrived or the file ends, so a short result means end of
// file. A request for 3 GiB takes at least three reads. An error part way returns HFILE_ERROR,
// even though some bytes are already in the buffer.
UINT _lread(HFILE file, void* buffer, UINT count)
{
    if (!openFiles.contains(file) || (buffer == nullptr && count > 0)) {
        return static_cast<UINT>(HFILE_ERROR);
    }
    auto* bytes = static_cast<BYTE*>(buffer);
    UINT done = 0;
    while (done < count) {
        UINT wanted = std::min(count - done, LARGEST_READ);
        ssize_t got = read(file, bytes + done, wanted);
        // A signal interrupted the read before it delivered anything, so the same request is made
        // again.
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return static_cast<UINT>(HFILE_ERROR);
        }
        if (got == 0) {
            break;
        }
        done += static_cast<UINT>(got);
    }
    return done;
}

HFILE _lclose(HFILE file)
{
    // Erasing first makes a second close fail here, before it could reach a descriptor number that
    // the system has since given to something else.
    if (openFiles.erase(file) == 0) {
        return HFILE_ERROR;
    }
    close(file);
    return 0;
}

namespace platform {
// Returns lookups to the linked resources and closes files left open. Handles to test resources
// are invalid afterwards.
void ResetResources()
{
    testResources.clear();
    testResourceInfo.clear();
    testResourcesSet = false;
    CloseAllFiles();
}
}  // namespace platform

namespace testing_controls {
// Takes ownership of the test's bytes, then builds entries that point into them. Handles from an
// earlier test set become invalid, and the linked resources stay hidden until ResetResources.
void SetResources(std::vector<TestResource> resources)
{
    testResources = std::move(resources);
    testResourceInfo.clear();
    for (const TestResource& resource : testResources) {
        testResourceInfo.push_back(
            {resource.name, resource.data.data(), static_cast<DWORD>(resource.data.size())});
    }
    testResourcesSet = true;
}
}  // namespace testing_controls
