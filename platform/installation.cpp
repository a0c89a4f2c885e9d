#include "platform/installation.h"

#include <cstdlib>
#include <sstream>

#include "platform/paths.h"

namespace cv {
namespace {
std::string trim(const std::string &s) {
    auto a = s.find_first_not_of(" \t\r\n");
    if (a == std::string::npos) return {};
    auto b = s.find_last_not_of(" \t\r\n");
    return s.substr(a, b - a + 1);
}
}  // namespace

std::optional<std::string> Installation::get(const std::string &name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

std::string Installation::value(const std::string &name, const std::string &def) const {
    auto v = get(name);
    return v ? *v : def;
}

std::map<std::string, std::string> parseNameValueLines(const std::string &text) {
    std::map<std::string, std::string> out;
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
        std::string t = trim(line);
        if (t.empty() || t[0] == '#' || t[0] == ';') continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        std::string name = trim(t.substr(0, eq));
        if (name.empty()) continue;
        out[name] = trim(t.substr(eq + 1));
    }
    return out;
}

std::string installationFile() {
    const char *env = std::getenv("CORVANTA_INSTALLATION");
    return env && *env ? env : "/etc/corvanta/installation.ini";
}

std::optional<Installation> readInstallation(const std::string &file) {
    std::string text;
    if (!readFile(file, &text)) return std::nullopt;
    Installation inst;
    inst.values = parseNameValueLines(text);
    return inst;
}

std::optional<Installation> readInstallation() { return readInstallation(installationFile()); }

}  // namespace cv
