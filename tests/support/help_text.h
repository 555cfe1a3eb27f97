// What a help text lists, read back the way a player reads it, for the tests of each host's help.
#pragma once

#include <sstream>
#include <string>
#include <vector>

namespace helptext {

// The names of the "Keys:" section's rows, in order: in columns each name ends at two spaces, on
// lines at ": ". The section ends at the first empty line.
inline std::vector<std::string> ListedKeys(const std::string& help)
{
    std::vector<std::string> names;
    std::istringstream lines(help);
    std::string line;
    bool inKeys = false;
    while (std::getline(lines, line)) {
        if (line.ends_with('\r')) line.pop_back();
        if (!inKeys) {
            inKeys = line == "Keys:";
            continue;
        }
        if (line.empty()) break;
        const std::size_t start = line.find_first_not_of(' ');
        const bool columns = start > 0;
        const std::size_t end = line.find(columns ? "  " : ": ", start);
        names.push_back(line.substr(start, end - start));
    }
    return names;
}

}  // namespace helptext
