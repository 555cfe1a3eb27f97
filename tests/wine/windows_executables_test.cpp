// The Windows programs as files: what they import (only what Windows 7 has), that they carry no
// symbols or build time, the
// resources each carries (read with icoutils' wrestool, and as Windows reads them under Wine), and
// that two builds of one commit in two folders give the same bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/program_runs.h"

namespace {

namespace fs = std::filesystem;

// A program of a Windows project: platform/FOLDER builds it into build/FOLDER/NAME.exe.
struct WindowsProgram {
    // Also the CMake project that the rebuild test configures again, in a folder of the same name,
    // so one value serves both trees.
    std::string folder;
    // Without ".exe", which Path() adds; the rebuild test also passes it to cmake as the target to
    // build, so file name and target must stay the same.
    std::string name;
};
// The programs that players get.
const std::vector<WindowsProgram> SHIPPED = {{"classic", "torvak-classic"}, {"win32", "torvak"}};
// The programs that carry the modern program's icon, version block and manifest.
const std::vector<WindowsProgram> WITH_MODERN_RESOURCES = {{"classic", "resources_probe"},
                                                           {"win32", "torvak"}};
const WindowsProgram CLASSIC = {"classic", "torvak-classic"};
// Run under Wine in place of the game, since it prints what Windows reads from its resources and
// then ends.
const WindowsProgram RESOURCES_PROBE = {"classic", "resources_probe"};
// What Windows itself brings, upper-case.
const std::set<std::string> SYSTEM_LIBRARIES = {
    "ADVAPI32.DLL", "COMCTL32.DLL", "DDRAW.DLL",  "DWMAPI.DLL",  "GDI32.DLL",
    "IMM32.DLL",    "KERNEL32.DLL", "MSVCRT.DLL", "OLE32.DLL",   "OLEAUT32.DLL",
    "SHCORE.DLL",   "SHELL32.DLL",  "USER32.DLL", "VERSION.DLL", "WINDOWSCODECS.DLL",
    "WINMM.DLL",    "XINPUT1_4.DLL"};
// Every function the shipped programs import, each one that Windows 7's own system libraries
// export (their reference's minimum client is Windows 7 or older); a newer one is looked up at run
// time, as the loader refuses to start a program whose import the system lacks.
const std::map<std::string, std::set<std::string>> WINDOWS_7_IMPORTS = {
    {"DDRAW.DLL", {"DirectDrawCreateEx"}},
    {"GDI32.DLL", {"BitBlt",
                   "CreateCompatibleDC",
                   "CreateDIBSection",
                   "CreateFontIndirectA",
                   "CreateFontIndirectW",
                   "DeleteDC",
                   "DeleteObject",
                   "GdiFlush",
                   "GetGlyphOutlineW",
                   "GetObjectA",
                   "GetPixel",
                   "GetStockObject",
                   "GetTextFaceW",
                   "GetTextMetricsW",
                   "SelectObject",
                   "SetBkMode",
                   "SetPixel",
                   "SetTextColor",
                   "StretchBlt",
                   "TextOutA"}},
    {"KERNEL32.DLL",
     {"CloseHandle",
      "CreateFileW",
      "CreateSemaphoreW",
      "DeleteCriticalSection",
      "DeleteFileW",
      "EnterCriticalSection",
      "EnumResourceNamesA",
      "FindResourceA",
      "FormatMessageA",
      "GetCurrentThreadId",
      "GetFileType",
      "GetLastError",
      "GetModuleHandleA",
      "GetModuleHandleW",
      "GetProcAddress",
      "GetStartupInfoA",
      "GetStdHandle",
      "GetSystemDirectoryW",
      "GetTickCount",
      "GlobalLock",
      "GlobalUnlock",
      "InitializeCriticalSection",
      "IsDBCSLeadByteEx",
      "LeaveCriticalSection",
      "LoadLibraryA",
      "LoadLibraryExW",
      "LoadLibraryW",
      "LoadResource",
      "LockResource",
      "MultiByteToWideChar",
      "OutputDebugStringA",
      "QueryPerformanceCounter",
      "QueryPerformanceFrequency",
      "RaiseException",
      "ReleaseSemaphore",
      "RtlCaptureContext",
      "RtlLookupFunctionEntry",
      "RtlUnwindEx",
      "RtlVirtualUnwind",
      "SetDllDirectoryW",
      "SetLastError",
      "SetThreadExecutionState",
      "SetUnhandledExceptionFilter",
      "SizeofResource",
      "Sleep",
      "TlsAlloc",
      "TlsFree",
      "TlsGetValue",
      "TlsSetValue",
      "VirtualProtect",
      "VirtualQuery",
      "WaitForSingleObject",
      "WideCharToMultiByte",
      "WriteFile",
      "__C_specific_handler",
      "_lclose",
      "_lopen",
      "_lread"}},
    {"MSVCRT.DLL",
     {"___lc_codepage_func",
      "___mb_cur_max_func",
      "__getmainargs",
      "__initenv",
      "__iob_func",
      "__set_app_type",
      "__setusermatherr",
      "_acmdln",
      "_amsg_exit",
      "_cexit",
      "_close",
      "_commode",
      "_errno",
      "_fmode",
      "_fstat64",
      "_initterm",
      "_localtime64",
      "_lock",
      "_onexit",
      "_open",
      "_read",
      "_time64",
      "_unlock",
      "_wcsicmp",
      "abort",
      "calloc",
      "exit",
      "fprintf",
      "fputc",
      "fputs",
      "free",
      "fwrite",
      "localeconv",
      "malloc",
      "memchr",
      "memcmp",
      "memcpy",
      "memmove",
      "memset",
      "realloc",
      "signal",
      "strcmp",
      "strcspn",
      "strerror",
      "strftime",
      "strlen",
      "strncmp",
      "strncpy",
      "tolower",
      "vfprintf",
      "wcslen"}},
    {"OLE32.DLL",
     {"CoCreateInstance", "CoInitializeEx", "CoTaskMemFree", "CoUninitialize",
      "CreateStreamOnHGlobal", "GetHGlobalFromStream"}},
    {"SHELL32.DLL", {"SHGetKnownFolderPath"}},
    {"USER32.DLL",
     {"AdjustWindowRectEx",
      "BeginPaint",
      "CreateWindowExA",
      "DefWindowProcA",
      "DestroyWindow",
      "DispatchMessageA",
      "EndPaint",
      "FillRect",
      "GetAsyncKeyState",
      "GetClassInfoA",
      "GetClientRect",
      "GetDC",
      "GetForegroundWindow",
      "GetMessageA",
      "GetMonitorInfoA",
      "InvalidateRect",
      "IsIconic",
      "LoadCursorA",
      "LoadIconA",
      "LoadImageA",
      "MessageBoxA",
      "MonitorFromPoint",
      "MonitorFromWindow",
      "MsgWaitForMultipleObjectsEx",
      "PeekMessageA",
      "PostMessageA",
      "PostQuitMessage",
      "RegisterClassA",
      "ReleaseDC",
      "SetCursor",
      "SetFocus",
      "SetForegroundWindow",
      "SetProcessDPIAware",
      "SetWindowLongPtrA",
      "SetWindowPos",
      "ShowWindow",
      "ShowWindowAsync",
      "TranslateMessage",
      "UpdateWindow",
      "wsprintfA"}},
    {"WINMM.DLL", {"timeBeginPeriod", "timeGetTime"}},
};
// Written as Resources() gives them, "TYPE NAME", with 2 for a bitmap. Being a set it cannot show
// a duplicate, so its test compares the sizes too.
const std::set<std::string> CLASSIC_RESOURCES = {"2 BACKIMG", "2 CHAR", "2 STRINGS", "2 TITLE"};
constexpr const char* OBJDUMP = "x86_64-w64-mingw32-objdump";
// Windows resource types by number.
constexpr int BITMAP = 2;
// One resource of this type for each image; the GROUP_ICON resource is the directory that ties the
// images together as one icon.
constexpr int ICON = 3;
constexpr int GROUP_ICON = 14;
constexpr int VERSION = 16;
constexpr int MANIFEST = 24;
// How many images assets/torvak.ico holds. Adding or removing a size in that file means changing
// this too, or the resources test stops at its count.
constexpr int ICON_IMAGES = 7;
// Compared whole with what the probe prints as LegalCopyright, and looked for as UTF-16 in the raw
// version block, so it must match the resource to the letter.
constexpr const char* COPYRIGHT = "Copyright (c) 2026 The TORVAK authors";

std::string SourceDir()
{
    // Without the variable the paths are relative, so the tests then have to be run from the top
    // of the source tree.
    const char* source = std::getenv("TORVAK_SOURCE_DIR");
    return source == nullptr ? "." : source;
}

// `builds` is the root of a tree laid out as FOLDER/NAME.exe. The rebuild test passes its own root
// to reach the second copy of the same program.
std::string Path(const WindowsProgram& program, const std::string& builds = TORVAK_WINDOWS_BUILDS)
{
    return builds + "/" + program.folder + "/" + program.name + ".exe";
}

// A file that cannot be opened gives an empty string and no error. Callers check for empty before
// they compare, as two missing files would otherwise count as equal.
std::string ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string Upper(std::string text)
{
    // The cast to unsigned char comes first because toupper is undefined for negative values,
    // which a plain char above 127 can be.
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// The text's lines without their ends. A newline at the very end adds no empty line, which lets
// the probe test count on an exact number of lines.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Windows programs end their lines with "\r\n" and getline takes off just the "\n"; a "\r"
        // left behind would spoil the comparisons.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// wrestool's list as "TYPE NAME" lines, e.g. "2 CHAR" or "3 1".
std::multiset<std::string> Resources(const std::string& program)
{
    // The exit status is not looked at: if wrestool lists nothing the result is empty, and the
    // callers' comparisons with the expected resources fail.
    auto listed = runs::RunCommand("wrestool -l '" + program + "'");
    std::multiset<std::string> resources;
    for (const std::string& line : Lines(listed.output)) {
        auto type = line.find("--type=");
        auto name = line.find("--name=");
        if (type == std::string::npos || name == std::string::npos) continue;
        // 7 is the length of "--type=" and of "--name=". In "--type=2 --name='CHAR' " the type
        // starts at 0 and the next space is at 8, so 8 - 0 - 7 = 1 character is taken: "2". With
        // no space after it, substr stops at the line's end.
        std::string typeText = line.substr(type + 7, line.find(' ', type) - type - 7);
        std::string nameText = line.substr(name + 7, line.find(' ', name) - name - 7);
        // Names that are text come in quotes and numbers do not; without the quotes both read
        // alike, "2 CHAR" and "3 1".
        nameText.erase(std::remove(nameText.begin(), nameText.end(), '\''), nameText.end());
        resources.insert(typeText + " " + nameText);
    }
    return resources;
}

// A resource's own bytes.
std::string Extract(const std::string& program, int type, const std::string& name = "")
{
    // Without a name wrestool gets the type alone, which suits the version block and the manifest,
    // as a program here has one of each. Icon images need their number.
    std::string only = name.empty() ? "" : " --name=" + name;
    // --raw gives the bytes as the program stores them, where wrestool would otherwise rebuild a
    // file such as an .ico around them.
    return runs::RunCommand("wrestool -x --raw --type=" + std::to_string(type) + only + " '" +
                            program + "'")
        .output;
}

// A little-endian number from the four bytes at `at`, which must all lie within `bytes`: nothing
// here checks it.
uint32_t Read32(const std::string& bytes, size_t at)
{
    uint32_t value = 0;
    // Starts at the highest byte and shifts it up as lower ones follow: 36 01 00 00 (hexadecimal)
    // gives 0, 0, 1, then 1 << 8 | 0x36 = 0x136, or 310. The cast to uint8_t keeps a byte above
    // 127 from being widened with its sign.
    for (int i = 3; i >= 0; --i) value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    return value;
}

// The images of an icon file, in its directory's order.
std::vector<std::string> IconImages(const std::string& file)
{
    // Sizes fixed by the .ico format: the header ahead of the directory, and one directory entry.
    constexpr size_t DIRECTORY = 6, ENTRY = 16;
    std::vector<std::string> images;
    // The count is a two-byte field at offset 4, of which the low byte is read, enough for 255
    // images. A file too short for the header counts as having none.
    size_t count = file.size() < DIRECTORY ? 0 : static_cast<uint8_t>(file[4]);
    // With 7 images the entries start at 6, 22 and so on up to 102, and the loop ends at 6 + 7 *
    // 16 = 118.
    for (size_t entry = DIRECTORY; entry < DIRECTORY + count * ENTRY; entry += ENTRY)
        images.push_back(file.substr(Read32(file, entry + 12), Read32(file, entry + 8)));
    return images;
}

// The text as a version block holds it: UTF-16, little-endian.
std::string Utf16(const std::string& text)
{
    std::string wide;
    // A zero byte after each character is right for ASCII alone, which the texts looked for are:
    // "TO" becomes 54 00 4F 00. The braces append both characters, zero included, where a string
    // literal would end at the zero.
    for (char c : text) wide += {c, '\0'};
    return wide;
}

// Asks objdump three times for each program: the headers (-p) for libraries and link time, the
// symbol table (-t), and the section list (-h) for debug sections.
TEST(WindowsExecutables, ImportOnlySystemLibrariesAndCarryNoSymbolsOrBuildTime)
{
    for (const WindowsProgram& program : SHIPPED) {
        SCOPED_TRACE(program.name);
        std::string path = Path(program);
        ASSERT_TRUE(fs::exists(path)) << path << " is missing: scripts/build-windows makes it";
        auto headers = runs::RunCommand(std::string(OBJDUMP) + " -p '" + path + "'");
        ASSERT_EQ(headers.status, 0);
        // Counted so that the test cannot pass on output in which no library name was recognised.
        int libraries = 0;
        for (const std::string& line : Lines(headers.output)) {
            auto at = line.find("DLL Name: ");
            if (at != std::string::npos) {
                ++libraries;
                // 10 is the length of "DLL Name: ". The name goes through Upper() because import
                // tables spell libraries in mixed case and the set is upper-case.
                EXPECT_TRUE(SYSTEM_LIBRARIES.count(Upper(line.substr(at + 10))) == 1) << line;
            }
            // rfind from position 0 asks whether the line begins with the words, so the same words
            // further along do not count.
            if (line.rfind("Time/Date", 0) == 0) {
                // A link time of zero is printed as the start of Unix time, in 1970; a real build
                // time would show its own year.
                EXPECT_NE(line.find("1970"), std::string::npos) << "a build time: " << line;
            }
        }
        EXPECT_GT(libraries, 0);
        auto symbols = runs::RunCommand(std::string(OBJDUMP) + " -t '" + path + "'");
        EXPECT_NE(symbols.output.find("no symbols"), std::string::npos) << "not stripped";
        auto sections = runs::RunCommand(std::string(OBJDUMP) + " -h '" + path + "'");
        // The start of the name is enough to find .debug_info, .debug_line and their like.
        EXPECT_EQ(sections.output.find(".debug"), std::string::npos) << sections.output;
    }
}

// objdump's import tables as "LIBRARY.DLL Function" pairs, the library upper-case.
std::vector<std::pair<std::string, std::string>> Imports(const std::string& path)
{
    std::vector<std::pair<std::string, std::string>> imports;
    // The library whose table is being read. It is empty until the first "DLL Name: ", so the
    // headers printed before that yield no imports.
    std::string library;
    for (const std::string& line :
         Lines(runs::RunCommand(std::string(OBJDUMP) + " -p '" + path + "'").output)) {
        const auto named = line.find("DLL Name: ");
        if (named != std::string::npos) {
            library = Upper(line.substr(named + 10));
            continue;
        }
        // "\tVMA\t HINT  NAME" in the library's table.
        std::istringstream fields(line);
        // A row counts when it has exactly three fields, a hexadecimal address, a decimal hint and
        // a name: "8e3c 109 BitBlt" gives BitBlt. A table heading such as "vma:" fails the digit
        // check, and a fourth word landing in `more` rules the line out.
        std::string vma, hint, name, more;
        if (library.empty() || !(fields >> vma >> hint >> name) || (fields >> more) ||
            vma.find_first_not_of("0123456789abcdef") != std::string::npos ||
            hint.find_first_not_of("0123456789") != std::string::npos)
            continue;
        imports.emplace_back(library, name);
    }
    return imports;
}

// Looks each import up under its own library. When a program gains an import, add it to
// WINDOWS_7_IMPORTS once it is known that Windows 7 exports it; otherwise the program has to look
// the function up at run time.
TEST(WindowsExecutables, ImportOnlyWhatWindows7Has)
{
    for (const WindowsProgram& program : SHIPPED) {
        SCOPED_TRACE(program.name);
        const auto imports = Imports(Path(program));
        // An empty list would pass the loop below without checking anything, so too few imports is
        // taken as output that Imports() could not read.
        EXPECT_GT(imports.size(), 20u) << "the import table was not read";
        for (const auto& [library, function] : imports) {
            auto known = WINDOWS_7_IMPORTS.find(library);
            EXPECT_TRUE(known != WINDOWS_7_IMPORTS.end() && known->second.count(function) == 1)
                << library << "!" << function << " is not known to be in Windows 7";
        }
    }
}

TEST(WindowsExecutables, ClassicCarriesOnlyTheFourBitmaps)
{
    auto resources = Resources(Path(CLASSIC));
    EXPECT_EQ(std::set<std::string>(resources.begin(), resources.end()), CLASSIC_RESOURCES);
    // The set above hides repeats: a second "2 CHAR", say in another language, would leave it at
    // four names but make the multiset five.
    EXPECT_EQ(resources.size(), CLASSIC_RESOURCES.size());
}

TEST(WindowsExecutables, ModernResourcesAreTheShipTheVersionAndTheManifest)
{
    std::string icon = ReadBytes(SourceDir() + "/assets/torvak.ico");
    std::string manifest = ReadBytes(SourceDir() + "/platform/win32/torvak.exe.manifest");
    // Checked before the loop, as an empty manifest would equal what Extract() returns when it
    // finds nothing.
    ASSERT_FALSE(icon.empty());
    ASSERT_FALSE(manifest.empty());
    for (const WindowsProgram& program : WITH_MODERN_RESOURCES) {
        SCOPED_TRACE(program.name);
        std::string path = Path(program);
        auto resources = Resources(path);
        // Bitmaps aside, which the modern program also carries as the game's art.
        std::map<std::string, int> types;
        for (const std::string& resource : resources) {
            std::string type = resource.substr(0, resource.find(' '));
            // Counts resources by type: "3 1" to "3 7" make types["3"] 7, while "2 CHAR" is passed
            // over.
            if (type != std::to_string(BITMAP)) ++types[type];
        }
        // Comparing whole maps also rejects a type that is not listed, not just a wrong count.
        EXPECT_EQ(types, (std::map<std::string, int>{{std::to_string(ICON), ICON_IMAGES},
                                                     {std::to_string(GROUP_ICON), 1},
                                                     {std::to_string(VERSION), 1},
                                                     {std::to_string(MANIFEST), 1}}));
        // The manifest that the loader reads is number 1.
        EXPECT_EQ(resources.count(std::to_string(MANIFEST) + " 1"), 1u);
        // windres numbers the icon file's images from 1 in its order.
        std::vector<std::string> images = IconImages(icon);
        // Has to stop the test here, because the loop below indexes `images` up to ICON_IMAGES.
        ASSERT_EQ(images.size(), static_cast<size_t>(ICON_IMAGES));
        for (int image = 0; image < ICON_IMAGES; ++image)
            EXPECT_TRUE(Extract(path, ICON, std::to_string(image + 1)) == images[image])
                << "icon image " << image + 1 << " is not assets/torvak.ico's";
        // EXPECT_TRUE on the comparison, rather than EXPECT_EQ, keeps a failure from printing both
        // contents in full.
        EXPECT_TRUE(Extract(path, MANIFEST) == manifest)
            << "the manifest is not torvak.exe.manifest";
        // The block is searched as raw bytes, not parsed; the test under Wine checks which field
        // holds which text.
        std::string version = Extract(path, VERSION);
        for (const std::string& text :
             {std::string("TORVAK"), std::string(TORVAK_VERSION), std::string(COPYRIGHT)})
            EXPECT_NE(version.find(Utf16(text)), std::string::npos) << "no \"" << text << "\"";
    }
}

// Windows reads the version block and honours the manifest's DPI awareness (Wine 8 knows
// per-monitor awareness but not its second version, and reports the first for it).
TEST(WindowsExecutables, WindowsReadsTheVersionAndTheDpiAwareness)
{
    // The probe runs in this folder, and its output is read back from stdout.txt there.
    runs::TestDirectory directory("torvak_resources_");
    // Silences Wine's own diagnostic messages. The overrides on the next line turn off mscoree and
    // mshtml, so that Wine does not offer to install Mono or Gecko.
    auto environment = runs::WithVariable(runs::EnvironmentWithout({}), "WINEDEBUG", "-all");
    environment = runs::WithVariable(environment, "WINEDLLOVERRIDES", "mscoree,mshtml=");
    auto probe =
        runs::Child::Start({"/usr/bin/wine", Path(RESOURCES_PROBE)}, directory.Path(), environment);
    ASSERT_TRUE(probe.Started());
    auto code = probe.WaitForExit(runs::milliseconds{60000});
    ASSERT_TRUE(code) << "the probe did not end";
    // The probe returns 1 when Windows finds no version block in it.
    EXPECT_EQ(*code, 0);
    std::vector<std::string> lines = Lines(runs::ReadTextFile(directory.Path() + "/stdout.txt"));
    // One line for the DPI awareness and four for the version block, in the order the probe asks.
    // It stops the test on another count, as the lines are indexed next.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_TRUE(lines[0] == "dpi per-monitor-v2" || lines[0] == "dpi per-monitor") << lines[0];
    EXPECT_EQ(lines[1], "ProductName TORVAK");
    EXPECT_EQ(lines[2], std::string("ProductVersion ") + TORVAK_VERSION);
    EXPECT_EQ(lines[3], std::string("FileVersion ") + TORVAK_VERSION);
    EXPECT_EQ(lines[4], std::string("LegalCopyright ") + COPYRIGHT);
}

// The shipped programs built again, in a fresh folder at another path and time, are the same
// bytes as those scripts/build-windows made.
TEST(WindowsExecutables, TwoBuildsOfOneCommitAreTheSameBytes)
{
    runs::TestDirectory directory("torvak_rebuild_");
    // One level further down than the test's folder, so that a build path stored in a program
    // would differ between the two builds and show up.
    const std::string rebuilt = directory.Path() + "/deeper";
    for (const WindowsProgram& program : SHIPPED) {
        std::string folder = rebuilt + "/" + program.folder;
        // Must configure as scripts/build-windows does where it affects the output, or the bytes
        // would differ for a reason other than path and time.
        std::string configure = "cmake -S '" + SourceDir() + "/platform/" + program.folder +
                                "' -B '" + folder + "' -G Ninja --toolchain '" + SourceDir() +
                                "/platform/toolchains/mingw-w64.cmake' -DCMAKE_BUILD_TYPE=Release"
                                " >/dev/null 2>&1";
        ASSERT_EQ(runs::RunCommand(configure).status, 0) << configure;
        // Builds just the shipped target, not the project's other programs; 2>&1 puts the
        // compiler's errors into the failure message.
        auto built = runs::RunCommand("cmake --build '" + folder + "' -j 4 --target " +
                                      program.name + " 2>&1");
        ASSERT_EQ(built.status, 0) << built.output;
    }
    for (const WindowsProgram& program : SHIPPED) {
        std::string first = ReadBytes(Path(program));
        // Two files that are both missing would read as equal empty strings, so the first must
        // have content.
        ASSERT_FALSE(first.empty()) << program.name;
        EXPECT_TRUE(first == ReadBytes(Path(program, rebuilt)))
            << program.name << ".exe differs between two builds";
    }
}

}  // namespace
