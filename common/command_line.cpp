/*
 * Collects options and positionals, each with a setter closure that writes into a variable owned
 * by the caller, so those variables must outlive parse. parse walks argv in order and matches
 * options by exact name. It fills positionals in the order they were registered. It returns 0
 * after printing help or version, 2 after printing an error and the usage to stderr, and -1 when
 * the caller should go on.
 */
#include "common/command_line.h"

#include <charconv>
#include <cstdio>

#ifndef CV_VERSION
// Used when the build defines no version.
#define CV_VERSION "0"
#endif

namespace cv {

const char *programVersion() { return CV_VERSION; }

// The whole text must be a number inside min..max inclusive. "12x" fails because parsing stops
// before the end, and from_chars also rejects a leading '+' or blank. *out is left unchanged on
// failure.
bool parseNumber(const std::string &text, int min, int max, int *out) {
    int v = 0;
    const char *end = text.data() + text.size();
    auto r = std::from_chars(text.data(), end, v);
    if (text.empty() || r.ec != std::errc() || r.ptr != end || v < min || v > max) return false;
    *out = v;
    return true;
}

CommandLine::CommandLine(std::string program, std::string summary)
    : program_(std::move(program)), summary_(std::move(summary)) {}

// An empty value is refused, which parse reports as a bad value.
void CommandLine::text(const std::string &name, const std::string &valueName, std::string *value,
                       const std::string &help) {
    options_.push_back({name, valueName, help, [value](const std::string &v) {
                            if (v.empty()) return false;
                            *value = v;
                            return true;
                        }});
}

// Any given value is ignored, and the flag is only ever set to true, never reset.
void CommandLine::flag(const std::string &name, bool *value, const std::string &help) {
    options_.push_back({name, "", help, [value](const std::string &) {
                            *value = true;
                            return true;
                        }});
}

// The range is appended to the help, for example " (1-10)".
void CommandLine::number(const std::string &name, const std::string &valueName, int *value, int min, int max,
                         const std::string &help) {
    std::string range = " (" + std::to_string(min) + "-" + std::to_string(max) + ")";
    options_.push_back({name, valueName, help + range,
                        [value, min, max](const std::string &v) { return parseNumber(v, min, max, value); }});
}

void CommandLine::positional(const std::string &valueName, std::string *value, bool required) {
    positionals_.push_back({valueName, [value](const std::string &v) {
                                if (v.empty()) return false;
                                *value = v;
                                return true;
                            },
                            required});
}

void CommandLine::positionalNumber(const std::string &valueName, int *value, int min, int max, bool required) {
    positionals_.push_back(
        {valueName, [value, min, max](const std::string &v) { return parseNumber(v, min, max, value); }, required});
}

std::string CommandLine::optionText(const Option &o) {
    return o.valueName.empty() ? o.name : o.name + " " + o.valueName;
}

// Positionals appear only in the synopsis line. Option names shorter than 22 characters are padded
// so the help texts line up, and longer ones are not.
std::string CommandLine::usage() const {
    std::string u = "usage: " + program_ + " [--help] [--version]";
    for (const Option &o : options_) u += " [" + optionText(o) + "]";
    for (const Positional &p : positionals_) u += p.required ? " " + p.valueName : " [" + p.valueName + "]";
    u += "\n" + summary_ + "\n";
    for (const Option &o : options_) {
        std::string left = "  " + optionText(o);
        if (left.size() < 22) left.resize(22, ' ');
        u += left + " " + o.help + "\n";
    }
    return u;
}

int CommandLine::fail(const std::string &why) const {
    std::fprintf(stderr, "%s: %s\n%s", program_.c_str(), why.c_str(), usage().c_str());
    return 2;
}

int CommandLine::parse(int argc, char **argv) const {
    size_t next = 0;  // the next positional
    bool optionsEnd = false;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (!optionsEnd && a == "--") {
            optionsEnd = true;
            continue;
        }
        if (!optionsEnd && a == "--help") {
            std::fputs(usage().c_str(), stdout);
            return 0;
        }
        if (!optionsEnd && a == "--version") {
            std::printf("%s %s\n", program_.c_str(), programVersion());
            return 0;
        }
        // A lone "-" is not an option and falls through to the positionals.
        if (!optionsEnd && a.size() > 1 && a[0] == '-') {
            // "--name=VALUE" is taken as "--name VALUE".
            std::string value;
            bool inlineValue = false;
            // Only arguments starting with "--" are split at '='. "-x=1" is looked up whole, and
            // "--name=" gives an empty value.
            if (auto eq = a.find('='); eq != std::string::npos && a.rfind("--", 0) == 0) {
                value = a.substr(eq + 1);
                a.resize(eq);
                inlineValue = true;
            }
            const Option *o = nullptr;
            // With duplicate names, the option registered last is the one used.
            for (const Option &c : options_)
                if (c.name == a) o = &c;
            if (!o) return fail("unknown option " + a);
            if (o->valueName.empty()) {
                if (inlineValue) return fail(a + " takes no value");
            } else if (!inlineValue) {
                if (i + 1 >= argc) return fail(a + " needs a value (" + o->valueName + ")");
                // The next argument is taken as the value even when it starts with '-'.
                value = argv[++i];
            }
            if (!o->set(value)) return fail("bad value for " + a + ": \"" + value + "\"");
            continue;
        }
        if (next >= positionals_.size()) return fail("unexpected argument \"" + a + "\"");
        const Positional &p = positionals_[next++];
        if (!p.set(a)) return fail("bad " + p.valueName + ": \"" + a + "\"");
    }
    // Only the first positional left unfilled is tested for being required.
    if (next < positionals_.size() && positionals_[next].required)
        return fail("missing " + positionals_[next].valueName);
    // -1 tells the caller that parsing succeeded and the program should continue.
    return -1;
}

}  // namespace cv
