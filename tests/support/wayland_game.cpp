// The SDL build on a headless sway: the compositor, its keyboard client, grabs and the Game.
#include "tests/support/wayland_game.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <thread>

#include "tests/support/play_screen.h"

namespace waylandgame {
namespace {

using runs::Clock;
using runs::milliseconds;

// Runs a program on a private headless sway, presses keys through a helper process and takes
// pictures of the output. Compositor::Start makes the runtime folder, starts sway, waits for its
// sockets and then starts the keyboard client; the names it finds go into the later environments
// and commands, so it must succeed first. WaylandGame::Start launches the program in that
// environment and waits for its window, after which looks and keys go through the compositor. The
// Start methods return an empty string on success and otherwise a message saying what failed.
constexpr milliseconds COMPOSITOR_DEADLINE{10000};
constexpr milliseconds WINDOW_DEADLINE{30000};
constexpr milliseconds POLL_INTERVAL{20};
constexpr int EXEC_FAILED = 127;
// sway refuses to run as root; its runtime folder is that user's alone.
constexpr const char* UNPRIVILEGED_USER = "nobody";
constexpr mode_t RUNTIME_MODE = 0700;
constexpr const char* SOCKET_PREFIX = "wayland-";
constexpr const char* IPC_PREFIX = "sway-ipc.";
constexpr const char* X_DISPLAY_FILE = "x-display";
// How sway names the protocol a window came by.
constexpr const char* X_SHELL = "xwayland";
constexpr const char* WAYLAND_SHELL = "xdg_shell";

// The output, and full screen taken whole; `--window` floats where sway would tile it. XWayland
// starts with the first X program, and the display it will have is written for the test.
std::string Configuration(bool xwayland, const std::string& folder, const std::string& user)
{
    // The output has the very size TakeLook uses to work out where the picture lies, so both must
    // come from the same constants.
    std::string text = "output HEADLESS-1 resolution " + std::to_string(Compositor::WIDTH) + "x" +
                       std::to_string(Compositor::HEIGHT) +
                       "\ndefault_border none\nfor_window [app_id=\".*\"] floating enable\n";
    if (!xwayland) return text + "xwayland disable\n";
    // The X server takes only its own user's programs: the test's user is let in first.
    return text + "xwayland enable\nexec sh -c 'xhost +si:localuser:" + user +
           " && echo \"$DISPLAY\" >" + folder + "/" + X_DISPLAY_FILE + "'\n";
}

// A single quote inside the text closes the quoting, adds an escaped quote and opens it again:
// it's becomes 'it'\''s'.
std::string Quoted(const std::string& text)
{
    std::string quoted = "'";
    for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return quoted + "'";
}

// The first name in `folder` that starts with `prefix` and has no dot after it, empty if none.
std::string FirstNamed(const std::string& folder, const std::string& prefix, bool dotsAllowed)
{
    // A folder that cannot be read gives no entries, and so an empty name, instead of an
    // exception.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind(prefix, 0) != 0) continue;
        // Passes over the lock file "wayland-1.lock" that lies beside the socket "wayland-1". The
        // name of sway's own socket has dots in it, so its search allows them.
        if (!dotsAllowed && name.find('.', prefix.size()) != std::string::npos) continue;
        return name;
    }
    return {};
}

// A binary PPM as grim writes it.
std::optional<screen::Image> ReadPpm(FILE* file)
{
    int width = 0;
    int height = 0;
    int most = 0;
    if (std::fscanf(file, "P6 %d %d %d", &width, &height, &most) != 3 || most != 255) return {};
    // Takes exactly the one whitespace byte after the maximum. A space in the scanf format would
    // also swallow pixel bytes that happen to look like whitespace.
    std::fgetc(file);
    screen::Image image{width, height, {}};
    image.rgb.resize(static_cast<std::size_t>(width) * height * 3);
    // A stream that ends early gives no image, rather than one with black rows at the bottom.
    if (std::fread(image.rgb.data(), 1, image.rgb.size(), file) != image.rgb.size()) return {};
    return image;
}

unsigned CodeOf(playsteps::Key key)
{
    switch (key) {
        case playsteps::Key::SPACE:
            return KEY_CODE_SPACE;
        case playsteps::Key::LEFT:
            return KEY_CODE_LEFT;
        case playsteps::Key::RIGHT:
            return KEY_CODE_RIGHT;
        case playsteps::Key::ESCAPE:
            return KEY_CODE_ESCAPE;
    }
    return 0;
}

// The strings must outlive the pointers and stay unchanged until execve, since only their buffers'
// addresses are kept.
std::vector<char*> PointersTo(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& text : strings) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

}  // namespace

Keyboard::~Keyboard()
{
    // The pipes are closed before the client is asked to end. The waitpid then collects it, so no
    // zombie stays behind; it waits without a deadline.
    if (toClient >= 0) close(toClient);
    if (fromClient >= 0) close(fromClient);
    if (pid > 0) {
        kill(pid, SIGTERM);
        waitpid(pid, nullptr, 0);
    }
}

std::string Keyboard::Start(const std::string& path, const std::vector<std::string>& environment)
{
    int commands[2];
    int answers[2];
    // Close-on-exec keeps these ends out of other programs the test starts, which would otherwise
    // hold the pipes open. The copies that dup2 makes below do not carry the flag, so the client
    // keeps its standard input and output.
    if (pipe2(commands, O_CLOEXEC) != 0 || pipe2(answers, O_CLOEXEC) != 0) return "no pipes";
    std::vector<std::string> arguments{path};
    std::vector<std::string> variables = environment;
    std::vector<char*> argumentPointers = PointersTo(arguments);
    std::vector<char*> variablePointers = PointersTo(variables);
    pid = fork();
    if (pid == 0) {
        dup2(commands[0], STDIN_FILENO);
        dup2(answers[1], STDOUT_FILENO);
        execve(argumentPointers[0], argumentPointers.data(), variablePointers.data());
        _exit(EXEC_FAILED);
    }
    // The parent gives up the client's ends: were it to keep the writing end of `answers`,
    // ReadAnswer would never see the end of the stream when the client dies.
    close(commands[0]);
    close(answers[1]);
    toClient = commands[1];
    fromClient = answers[0];
    // Checked only after the members have taken the descriptors, so the destructor closes them
    // after a failed fork too.
    if (pid < 0) return "no keyboard client";
    return ReadAnswer("ready") ? "" : "the keyboard client made no keyboard";
}

// Reads byte by byte, so nothing of a following answer is consumed. It blocks until a whole line
// or the end of the stream, and any line other than `wanted` counts as failure.
bool Keyboard::ReadAnswer(const std::string& wanted)
{
    std::string line;
    char c = 0;
    while (read(fromClient, &c, 1) == 1) {
        if (c == '\n') return line == wanted;
        line += c;
    }
    return false;
}

bool Keyboard::Key(unsigned code, bool down)
{
    // Pressing code 30 sends "30 1" and releasing it "30 0", each on a line of its own. Waiting
    // for the answer keeps one command in flight at a time.
    const std::string command = std::to_string(code) + (down ? " 1\n" : " 0\n");
    if (write(toClient, command.data(), command.size()) != static_cast<ssize_t>(command.size()))
        return false;
    return ReadAnswer("ok");
}

std::string Compositor::Start()
{
    runtime.emplace("torvak_wayland_");
    const std::string& folder = runtime->Path();
    if (folder.empty()) return "no runtime folder";
    std::vector<std::string> command{"/usr/bin/sway", "-c", folder + "/config"};
    if (geteuid() == 0) {
        const passwd* user = getpwnam(UNPRIVILEGED_USER);
        // The folder is handed over because sway, running as that user, has to create its sockets
        // in it.
        if (user == nullptr || chown(folder.c_str(), user->pw_uid, user->pw_gid) != 0)
            return std::string("no user ") + UNPRIVILEGED_USER + " to run sway as";
        // setpriv replaces itself with sway, so the pid that Child holds is sway's own. The ids
        // become text here, before the later getpwuid call, which may reuse the storage behind
        // `user`.
        command.insert(command.begin(),
                       {"/usr/bin/setpriv", "--reuid=" + std::to_string(user->pw_uid),
                        "--regid=" + std::to_string(user->pw_gid), "--clear-groups"});
    }
    chmod(folder.c_str(), RUNTIME_MODE);
    {
        // The inner block closes the stream, so the configuration is on disk before sway starts to
        // read it.
        std::ofstream config(folder + "/config");
        const passwd* testUser = getpwuid(geteuid());
        config << Configuration(xwayland, folder, testUser != nullptr ? testUser->pw_name : "");
    }
    // The test may itself run on a desktop; without these variables sway and its clients cannot
    // end up on that session.
    std::vector<std::string> environment = runs::EnvironmentWithout(
        {"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SWAYSOCK", "WAYLAND_SOCKET"});
    environment = runs::WithVariable(environment, "XDG_RUNTIME_DIR", folder);
    // No monitor, input device or graphics card is needed: the output is virtual and pixman draws
    // in software.
    environment = runs::WithVariable(environment, "WLR_BACKENDS", "headless");
    environment = runs::WithVariable(environment, "WLR_LIBINPUT_NO_DEVICES", "1");
    environment = runs::WithVariable(environment, "WLR_RENDERER", "pixman");
    sway.emplace(runs::Child::Start(command, folder, environment));
    const auto end = Clock::now() + COMPOSITOR_DEADLINE;
    // Also ends as soon as sway dies, so a bad start is reported without sitting out the whole
    // deadline.
    while (Clock::now() < end && sway->Running()) {
        socket = FirstNamed(folder, SOCKET_PREFIX, false);
        ipcSocket = FirstNamed(folder, IPC_PREFIX, true);
        if (xwayland) xDisplay = runs::ReadTextFile(folder + "/" + X_DISPLAY_FILE);
        // echo ends its line with a newline, so its presence shows that the display name was
        // written in full.
        const bool xReady = !xwayland || (!xDisplay.empty() && xDisplay.back() == '\n');
        if (!socket.empty() && !ipcSocket.empty() && xReady) break;
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    if (socket.empty() || ipcSocket.empty())
        return "sway did not start; its standard error:\n" + sway->StandardError();
    if (xwayland) {
        if (xDisplay.empty() || xDisplay.back() != '\n') return "sway gave no X display";
        // Without this the newline would become part of DISPLAY.
        xDisplay.pop_back();
    }
    // Last, because the client needs the socket found above; it gets no X display.
    return keyboard.Start(keyboardClient, ClientEnvironment(false));
}

std::vector<std::string> Compositor::ClientEnvironment(bool asX) const
{
    // DISPLAY is dropped in every case, so without `asX` a program sees no X server at all, not
    // even the test's own.
    std::vector<std::string> environment =
        runs::EnvironmentWithout({"DISPLAY", "WAYLAND_DISPLAY", "XDG_RUNTIME_DIR", "SWAYSOCK"});
    environment = runs::WithVariable(environment, "XDG_RUNTIME_DIR", runtime->Path());
    environment = runs::WithVariable(environment, "WAYLAND_DISPLAY", socket);
    if (asX) environment = runs::WithVariable(environment, "DISPLAY", xDisplay);
    return environment;
}

std::optional<screen::Image> Compositor::Grab() const
{
    // popen passes on the test's own environment, so the two variables that point at this
    // compositor are set within the command itself.
    const std::string command = "XDG_RUNTIME_DIR=" + Quoted(runtime->Path()) +
                                " WAYLAND_DISPLAY=" + Quoted(socket) + " grim -t ppm - 2>/dev/null";
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    std::optional<screen::Image> image = ReadPpm(pipe);
    // pclose runs before the image is judged, so grim is collected either way. A failed grim
    // discards even an image that was read in full.
    const bool ended = pclose(pipe) == 0;
    if (!ended) return std::nullopt;
    return image;
}

bool Compositor::TapKey(unsigned code, milliseconds hold)
{
    // When the press fails, no release is sent and the hold is not waited out.
    if (!Key(code, true)) return false;
    std::this_thread::sleep_for(hold);
    return Key(code, false);
}

// `arguments` goes to the shell unquoted, so that it can hold several words. A failed call gives
// no matching output, which the two searches below read as "no such window".
std::string Compositor::Swaymsg(const std::string& arguments) const
{
    return runs::RunCommand("swaymsg -s " + Quoted(runtime->Path() + "/" + ipcSocket) + " " +
                            arguments + " 2>/dev/null")
        .output;
}

bool Compositor::HasWindow(const std::string& title) const
{
    // Searches the JSON as text, so it depends on the spacing swaymsg prints. The closing quote
    // makes the whole title match, not just its beginning.
    return Swaymsg("-t get_tree").find("\"name\": \"" + title + "\"") != std::string::npos;
}

bool Compositor::HasWindowOfShell(const std::string& shell) const
{
    return Swaymsg("-t get_tree").find("\"shell\": \"" + shell + "\"") != std::string::npos;
}

std::string WaylandGame::Start()
{
    // The earlier program is ended first, since Child's destructor kills it, and only then is the
    // directory it ran in replaced.
    program.reset();
    directory.emplace("torvak_wayland_game_");
    if (directory->Path().empty()) return "no working directory for the program";
    program.emplace(
        runs::Child::Start(argv, directory->Path(), compositor.ClientEnvironment(throughX)));
    const auto end = Clock::now() + WINDOW_DEADLINE;
    while (!compositor.HasWindow(playscreen::WINDOW_TITLE)) {
        if (!program->Running() || Clock::now() >= end) {
            // Gives a code when the program has ended and nothing when the deadline passed, which
            // is how the message tells the two apart.
            const auto code = program->WaitForExit(milliseconds{0});
            return "no window titled TORVAK" +
                   (code ? " (the program ended with code " + std::to_string(*code) + ")"
                         : std::string()) +
                   "; standard error:\n" + program->StandardError();
        }
        std::this_thread::sleep_for(POLL_INTERVAL);
    }
    // With both displays set the game takes X; with only the compositor's, its own protocol.
    if (!compositor.HasWindowOfShell(throughX ? X_SHELL : WAYLAND_SHELL))
        return std::string("the window is not on ") + (throughX ? X_SHELL : WAYLAND_SHELL);
    return {};
}

playscreen::Look WaylandGame::TakeLook()
{
    playscreen::Look look;
    // The two times enclose the grab, so the picture shows a moment between them. They are set
    // even when the grab fails and the picture keeps its default.
    look.start = Clock::now();
    auto shot = compositor.Grab();
    look.end = Clock::now();
    if (shot)
        look.picture = screen::ExtractPicture(
            *shot, screen::PlacePicture(0, 0, Compositor::WIDTH, Compositor::HEIGHT));
    return look;
}

bool WaylandGame::KeyDown(playsteps::Key key)
{
    return compositor.Key(CodeOf(key), true);
}

bool WaylandGame::KeyUp(playsteps::Key key)
{
    return compositor.Key(CodeOf(key), false);
}

bool WaylandGame::TapKey(playsteps::Key key, milliseconds hold)
{
    return compositor.TapKey(CodeOf(key), hold);
}

std::optional<int> WaylandGame::WaitForExit(milliseconds deadline)
{
    return program->WaitForExit(deadline);
}

std::string WaylandGame::StandardError()
{
    return program->StandardError();
}

}  // namespace waylandgame
