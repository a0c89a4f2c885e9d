#pragma once
// The command line every set-up program shares: --help and --version answer
// and end the program, an unknown or malformed argument ends it with the
// usage text and exit code 2 before anything is created.
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace cv {

struct ProgramUsage {
    std::string name;                // "Tessaryn"
    std::string version;             // "1.0"
    std::string usage;               // the usage line(s), without "usage: "
    std::vector<std::string> flags;  // the program's own flags ("--batch")
};

// nullopt when the program goes on (*given holds the flags seen); else the
// exit code: 0 after --help or --version (printed to stdout), 2 after a bad
// argument (usage on stderr).
std::optional<int> parseProgramArgs(int argc, char **argv, const ProgramUsage &program,
                                    std::set<std::string> *given);

}  // namespace cv
