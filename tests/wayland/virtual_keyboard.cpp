// The Wayland tests' keyboard: one virtual keyboard with the evdev "us" keymap, kept for the whole
// run so that no key is lost while the game's window gains its keyboard. Reads lines "CODE STATE"
// (an evdev key code, 1 down or 0 up) on standard input and answers "ok" once the compositor has
// the key; "ready" once the keyboard is made.
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "virtual-keyboard-unstable-v1-client-protocol.h"

namespace {
// Turns text lines into key events on a Wayland seat. It binds the seat and the keyboard manager
// from the registry, creates the keyboard, gives it a keymap, and then loops over standard input,
// one request and one answer per line. Each stage ends in a roundtrip, so the compositor has dealt
// with it before the next begins or the caller is told.
constexpr std::uint32_t SEAT_VERSION = 1;
constexpr std::uint32_t MANAGER_VERSION = 1;
constexpr int EXIT_NO_KEYBOARD = 1;

// Filled by Announce during the first roundtrip; a member still null after it means the compositor
// did not offer that global.
struct Globals {
    wl_seat* seat = nullptr;
    zwp_virtual_keyboard_manager_v1* manager = nullptr;
};

void Announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t)
{
    auto* globals = static_cast<Globals*>(data);
    // The first seat announced is kept and later ones are ignored.
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && globals->seat == nullptr) {
        globals->seat = static_cast<wl_seat*>(
            wl_registry_bind(registry, name, &wl_seat_interface, SEAT_VERSION));
    } else if (std::strcmp(interface, zwp_virtual_keyboard_manager_v1_interface.name) == 0) {
        globals->manager = static_cast<zwp_virtual_keyboard_manager_v1*>(wl_registry_bind(
            registry, name, &zwp_virtual_keyboard_manager_v1_interface, MANAGER_VERSION));
    }
}

// Does nothing, but the listener needs an entry here, since libwayland calls through the table
// when a global is removed.
void Withdraw(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener REGISTRY_LISTENER = {Announce, Withdraw};

// The keymap as text in a memory file, terminator included, as the compositor maps it.
bool SendKeymap(zwp_virtual_keyboard_v1* keyboard)
{
    xkb_context* context = xkb_context_new(XKB_CONTEXT_NO_FLAGS);
    const xkb_rule_names names = {"evdev", "pc105", "us", "", ""};
    xkb_keymap* keymap = xkb_keymap_new_from_names(context, &names, XKB_KEYMAP_COMPILE_NO_FLAGS);
    // The text stays null when the keymap did not compile. The unref calls below accept null, so
    // every path shares one clean-up.
    char* text =
        keymap == nullptr ? nullptr : xkb_keymap_get_as_string(keymap, XKB_KEYMAP_FORMAT_TEXT_V1);
    bool sent = false;
    if (text != nullptr) {
        const std::size_t size = std::strlen(text) + 1;
        const int file = memfd_create("keymap", MFD_CLOEXEC);
        // A short write counts as failure, because the compositor would otherwise map a cut-off
        // keymap.
        if (file >= 0 && write(file, text, size) == static_cast<ssize_t>(size)) {
            zwp_virtual_keyboard_v1_keymap(keyboard, WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1, file,
                                           static_cast<std::uint32_t>(size));
            sent = true;
        }
        // libwayland duplicates the descriptor when it queues the request, so this one can be
        // closed before the request is sent.
        if (file >= 0) close(file);
        std::free(text);
    }
    xkb_keymap_unref(keymap);
    xkb_context_unref(context);
    return sent;
}

std::uint32_t MillisecondsNow()
{
    // The cast keeps the low 32 bits, so the value wraps after about 49.7 days. Its starting point
    // is arbitrary; only differences between events carry meaning.
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
}  // namespace

int main()
{
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "virtual_keyboard: no Wayland display\n");
        return EXIT_NO_KEYBOARD;
    }
    Globals globals;
    wl_registry* registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &REGISTRY_LISTENER, &globals);
    // Returns once the registry's announcements have been dispatched, so the null checks below are
    // conclusive.
    wl_display_roundtrip(display);
    if (globals.seat == nullptr || globals.manager == nullptr) {
        std::fprintf(stderr,
                     "virtual_keyboard: the compositor offers no seat or virtual keyboard\n");
        return EXIT_NO_KEYBOARD;
    }
    zwp_virtual_keyboard_v1* keyboard =
        zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(globals.manager, globals.seat);
    // The protocol treats a key sent before a keymap as an error, so the keymap has to be accepted
    // before "ready" invites input.
    if (!SendKeymap(keyboard) || wl_display_roundtrip(display) < 0) {
        std::fprintf(stderr, "virtual_keyboard: the keymap was not taken\n");
        return EXIT_NO_KEYBOARD;
    }
    std::puts("ready");
    // Standard output is fully buffered on a pipe; without the flush a program waiting for this
    // word would not see it.
    std::fflush(stdout);
    unsigned code = 0;
    unsigned state = 0;
    // "30 1" followed by "30 0" presses and releases key 30. End of input, or a line that is not
    // two numbers, ends the loop and leads to the orderly shutdown.
    while (std::scanf("%u %u", &code, &state) == 2) {
        zwp_virtual_keyboard_v1_key(keyboard, MillisecondsNow(), code, state);
        if (wl_display_roundtrip(display) < 0) return EXIT_NO_KEYBOARD;
        std::puts("ok");
        std::fflush(stdout);
    }
    zwp_virtual_keyboard_v1_destroy(keyboard);
    // Sends the buffered destroy request before the connection closes.
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return 0;
}
