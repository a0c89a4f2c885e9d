#pragma once
// The command line of every program: options of the form "--name VALUE"
// (or "--name=VALUE") and positional arguments, declared once; "--help" and
// "--version" come with it.  An unknown option, a missing or extra
// argument, or a value out of its range prints the usage on stderr and ends
// the program with 2 before it has started or created anything.
//
//   cv::CommandLine cl("cvprintserver", "The print server.");
//   cl.number("--port", "N", &port, 1, 65535, "TCP port");
//   cl.positional("DIR", &dir, false);
//   if (int rc = cl.parse(argc, argv); rc >= 0) return rc;
#include <functional>
#include <string>
#include <vector>

namespace cv {

// The version every program reports ("1.0").
const char *programVersion();

class CommandLine {
public:
    CommandLine(std::string program, std::string summary);

    // --name VALUE, any text but an empty one.
    void text(const std::string &name, const std::string &valueName, std::string *value, const std::string &help);
    // --name alone: *value becomes true.
    void flag(const std::string &name, bool *value, const std::string &help);
    // --name N, a whole decimal number in [min, max].
    void number(const std::string &name, const std::string &valueName, int *value, int min, int max,
                const std::string &help);
    // A positional argument, in declaration order; optional ones after the
    // required ones.
    void positional(const std::string &valueName, std::string *value, bool required = true);
    // A positional number in [min, max].
    void positionalNumber(const std::string &valueName, int *value, int min, int max, bool required = true);

    // -1 when the program goes on; otherwise the exit code: 0 after --help
    // or --version (printed on stdout), 2 after a bad argument (the reason
    // and the usage on stderr).
    int parse(int argc, char **argv) const;

    std::string usage() const;

private:
    struct Option {
        std::string name, valueName, help;
        std::function<bool(const std::string &)> set;  // false: bad value
    };
    struct Positional {
        std::string valueName;
        std::function<bool(const std::string &)> set;
        bool required;
    };
    int fail(const std::string &why) const;
    static std::string optionText(const Option &o);

    std::string program_, summary_;
    std::vector<Option> options_;
    std::vector<Positional> positionals_;
};

// A whole decimal number in [min, max] and nothing else ("12", not "12x",
// " 12" or "99999" for a port).
bool parseNumber(const std::string &text, int min, int max, int *out);

}  // namespace cv
