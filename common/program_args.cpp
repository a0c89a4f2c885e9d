/*
 * Walks the arguments left to right, answering --help or --version at once and stopping at the
 * first unknown argument. Arguments after the one that ends the walk are never looked at.
 */
#include "common/program_args.h"

#include <algorithm>
#include <cstdio>

namespace cv {

std::optional<int> parseProgramArgs(int argc, char **argv, const ProgramUsage &program,
                                    std::set<std::string> *given) {
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        // Only the exact text matches, so "--help=x" counts as an unknown argument.
        if (a == "--help") {
            std::printf("usage: %s\n", program.usage.c_str());
            return 0;
        }
        if (a == "--version") {
            std::printf("%s %s\n", program.name.c_str(), program.version.c_str());
            return 0;
        }
        if (std::find(program.flags.begin(), program.flags.end(), a) == program.flags.end()) {
            std::fprintf(stderr, "%s: unknown argument \"%s\"\nusage: %s\n", program.name.c_str(), a.c_str(),
                         program.usage.c_str());
            return 2;
        }
        // A flag given twice is recorded once.
        given->insert(a);
    }
    return std::nullopt;
}

}  // namespace cv
