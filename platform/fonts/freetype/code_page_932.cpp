// Linux's code page 932 table: glibc's iconv. It stays here, beside the Linux fonts, because not
// every C library has it (Emscripten's musl knows only plain Shift_JIS, without Windows' rows).
#include <iconv.h>

#include <string>

#include "platform/fonts/backend.h"

namespace {
// What iconv_open answers on failure.
const iconv_t NO_CONVERTER = reinterpret_cast<iconv_t>(-1);
constexpr std::size_t UTF32_BYTES = 4;

struct Converter {
    iconv_t handle = NO_CONVERTER;
    ~Converter()
    {
        if (handle != NO_CONVERTER) {
            iconv_close(handle);
        }
    }
};

Converter toUtf32;

// Windows' code page 932 first: it is what the game's bytes were written in.
iconv_t Decoder()
{
    if (toUtf32.handle == NO_CONVERTER) {
        toUtf32.handle = iconv_open("UTF-32LE", "CP932");
    }
    if (toUtf32.handle == NO_CONVERTER) {
        toUtf32.handle = iconv_open("UTF-32LE", "SHIFT_JIS");
    }
    return toUtf32.handle;
}
}  // namespace

namespace font_backend {
std::optional<std::u32string> DecodeShiftJis(std::string_view bytes)
{
    iconv_t converter = Decoder();
    if (converter == NO_CONVERTER) {
        return std::nullopt;
    }
    std::string in(bytes);
    // No Shift-JIS byte gives more than one character.
    std::string out(in.size() * UTF32_BYTES, '\0');
    char* inAt = in.data();
    size_t inLeft = in.size();
    char* outAt = out.data();
    size_t outLeft = out.size();
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    if (iconv(converter, &inAt, &inLeft, &outAt, &outLeft) == static_cast<size_t>(-1) ||
        inLeft != 0) {
        return std::nullopt;
    }
    std::u32string text;
    for (std::size_t at = 0; at + UTF32_BYTES <= out.size() - outLeft; at += UTF32_BYTES) {
        char32_t point = 0;
        for (std::size_t byte = UTF32_BYTES; byte-- > 0;) {
            point = (point << 8) | static_cast<unsigned char>(out[at + byte]);
        }
        text.push_back(point);
    }
    return text;
}
}  // namespace font_backend
