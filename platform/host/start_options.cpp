// The command line's options and the help that lists them, built from what the host has.
#include "platform/host/start_options.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace platform {
namespace {
// Turns the program's arguments into a StartOptions and builds the help text that describes them.
// ReadCommandLine compares arguments with the Option constants through Is and stops at the first
// one that settles the action. HelpText gathers rows of names and meanings to suit the
// HostAbilities, lays them out with Rows and ends with KeysText, which also works alone. Parsing
// and help share no table, so a new option has to be added to both.
struct Option {
    const char* longName;
    const char* shortName;  // null when there is none
};
constexpr Option WINDOW{"--window", nullptr};
constexpr Option HELP{"--help", "-h"};
constexpr Option VERSION{"--version", "-V"};

// In columns, each name is padded to its column's width after a two-space indent.
constexpr std::size_t OPTION_COLUMN = 16;
constexpr std::size_t KEY_COLUMN = 15;
constexpr const char* INDENT = "  ";

struct Row {
    const char* name;
    const char* meaning;
};

bool Is(const char* argument, const Option& option)
{
    // The whole argument must match, so "--help=1" is not help. The null check comes first because
    // strcmp must not be given a null pointer.
    return std::strcmp(argument, option.longName) == 0 ||
           (option.shortName != nullptr && std::strcmp(argument, option.shortName) == 0);
}

std::string Rows(const std::vector<Row>& rows, std::size_t column, HelpLayout layout)
{
    std::string text;
    for (const Row& row : rows) {
        std::string name = row.name;
        if (layout == HelpLayout::Columns) {
            // Pads but never cuts, and leaves at least one space: "-V, --version" has 13
            // characters and gets 3 spaces in a column of 16, while a 16-character name would grow
            // to 17.
            name.resize(std::max(column, name.size() + 1), ' ');
            text += INDENT + name + row.meaning + "\n";
        } else {
            text += name + ": " + row.meaning + "\n";
        }
    }
    return text;
}

std::vector<Row> KeyRows(const HostAbilities& host)
{
    std::vector<Row> rows = {{"Space", "start a game on the title; fire in play"},
                             {"Left, Right", "move"},
                             {"Escape, F12", "quit"}};
    if (host.pauseKey) {
        rows.push_back({"Pause, P", "pause; the same key goes on"});
    }
    if (host.windowSwitch) {
        rows.push_back({"Alt+Enter", "switch between full screen and a window"});
    }
    if (host.screenshot != nullptr) {
        // The row keeps only the pointer, so the host's text must last until Rows has copied it.
        rows.push_back({"Print Screen", host.screenshot});
    }
    return rows;
}
}  // namespace

std::string HelpText(const HostAbilities& host, HelpLayout layout)
{
    std::vector<Row> options;
    if (host.windowSwitch) {
        options.push_back({"--window", "start in a 640x480 window instead of full screen"});
    }
    options.push_back({"-h, --help", "print this help and exit"});
    options.push_back({"-V, --version", "print the version and exit"});
    // Tests the same flag as the --window row above, so the usage line and the list agree.
    const std::string usage = host.windowSwitch ? "Usage: torvak [--window | --help | --version]\n"
                                                : "Usage: torvak [--help | --version]\n";
    return usage + "\n" + Rows(options, OPTION_COLUMN, layout) + "\n" + KeysText(host, layout);
}

std::string KeysText(const HostAbilities& host, HelpLayout layout)
{
    std::string text = "Keys:\n" + Rows(KeyRows(host), KEY_COLUMN, layout);
    if (host.gamepads) {
        text += "\nGamepad: D-pad or left stick move, A or Start is Space, Back quits.\n";
    }
    return text;
}

StartOptions ReadCommandLine(std::span<const char* const> arguments)
{
    StartOptions options{StartAction::Play, false, {}};
    for (const char* argument : arguments) {
        if (Is(argument, WINDOW)) {
            options.inWindow = true;
            // Reading goes on, so "--window --help" gives ShowHelp with inWindow set, while
            // "--help --window" returns before the second argument is seen.
            continue;
        }
        if (Is(argument, HELP)) {
            options.action = StartAction::ShowHelp;
        } else if (Is(argument, VERSION)) {
            options.action = StartAction::ShowVersion;
        } else {
            options.action = StartAction::Refuse;
            options.refused = argument;
        }
        return options;
    }
    return options;
}
}  // namespace platform
