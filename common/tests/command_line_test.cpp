/*
 * Drives CommandLine through a helper that registers one bounded number option and two
 * positionals, the second of them optional. The helper parses the given arguments with standard
 * output and error captured and thrown away. The return code -1 means parsing finished and the
 * program goes on, 0 means help or version was shown, and 2 means an error. Targets are compared
 * only on -1. A second test pins the exact usage text.
 */
#include "common/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace cv {
namespace {

struct Parsed {
    int rc;
    std::string dir;
    int port = 7;
    std::string queue = "Q";
};

Parsed parse(std::vector<std::string> args) {
    Parsed p{};
    p.port = 7;
    p.queue = "Q";
    CommandLine cl("prog", "A program.");
    cl.number("--port", "N", &p.port, 1, 65535, "port");
    cl.positional("DIR", &p.dir);
    cl.positional("QUEUE", &p.queue, false);
    // argv[0] is the program name, as in main, so the helper puts it in front of the case's
    // arguments.
    args.insert(args.begin(), "prog");
    std::vector<char *> argv;
    // The pointers point into args, which lives past the parse call.
    for (auto &a : args) argv.push_back(a.data());
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();
    p.rc = cl.parse(static_cast<int>(argv.size()), argv.data());
    testing::internal::GetCapturedStdout();
    testing::internal::GetCapturedStderr();
    return p;
}

TEST(CommandLine, OptionsAndPositionalsInAnyOrder) {
    struct Case {
        std::vector<std::string> args;
        int rc;
        std::string dir;
        int port;
        std::string queue;
    };
    const std::vector<Case> cases = {
        {{"d"}, -1, "d", 7, "Q"},
        {{"--port", "80", "d", "q"}, -1, "d", 80, "q"},
        {{"d", "--port=65535"}, -1, "d", 65535, "Q"},
        {{"--", "-d"}, -1, "-d", 7, "Q"},  // after "--" a leading "-" is data
        {{"--help", "--port", "abc"}, 0, "", 7, "Q"},
        {{"--version"}, 0, "", 7, "Q"},
        {{}, 2, "", 7, "Q"},
        {{"d", "q", "x"}, 2, "d", 7, "q"},
        {{"--port", "65536", "d"}, 2, "", 7, "Q"},
        {{"--port", "+5", "d"}, 2, "", 7, "Q"},
        {{"--port", " 5", "d"}, 2, "", 7, "Q"},
        {{"--port="}, 2, "", 7, "Q"},
        {{"d", "--port"}, 2, "d", 7, "Q"},
        {{"-", "d"}, -1, "-", 7, "d"},  // "-" alone is a positional
        {{"--Port", "5", "d"}, 2, "", 7, "Q"},
        {{""}, 2, "", 7, "Q"},
    };
    for (const Case &c : cases) {
        std::string what;
        for (const auto &a : c.args) what += " '" + a + "'";
        Parsed p = parse(c.args);
        EXPECT_EQ(p.rc, c.rc) << what;
        // A failed parse may already have filled some targets: {"d", "q", "x"} fills both
        // positionals before the extra argument fails. So targets are checked only on success.
        if (c.rc != -1) continue;
        EXPECT_EQ(p.dir, c.dir) << what;
        EXPECT_EQ(p.port, c.port) << what;
        EXPECT_EQ(p.queue, c.queue) << what;
    }
}

TEST(CommandLine, UsageNamesEveryArgument) {
    int port = 0;
    std::string dir;
    CommandLine cl("prog", "A program.");
    cl.number("--port", "N", &port, 1, 9, "the port");
    cl.positional("DIR", &dir, false);
    // Optional positionals show in brackets, and each option's help line ends with its allowed
    // range.
    EXPECT_EQ(cl.usage(), "usage: prog [--help] [--version] [--port N] [DIR]\nA program.\n"
                          "  --port N             the port (1-9)\n");
}

}  // namespace
}  // namespace cv
