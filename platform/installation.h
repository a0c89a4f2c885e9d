#pragma once
// The installation settings, the one place the programs read at start to
// find their data folder and set-up: a text file of Name=Value lines, named by
// $CORVANTA_INSTALLATION, else /etc/corvanta/installation.ini.  Programs only
// read it.  A missing file means the installation cannot be opened.
#include <map>
#include <optional>
#include <string>

namespace cv {

struct Installation {
    std::map<std::string, std::string> values;  // exact names as written

    // The value of name, or nullopt when it is not present.
    std::optional<std::string> get(const std::string &name) const;
    std::string value(const std::string &name, const std::string &def = {}) const;
    bool has(const std::string &name) const { return get(name).has_value(); }

    std::string dataPath() const { return value("DataPath"); }
    std::string serverType() const { return value("ServerType"); }
};

std::string installationFile();
// nullopt when the file cannot be read.
std::optional<Installation> readInstallation();
std::optional<Installation> readInstallation(const std::string &file);

// Plain Name=Value lines of a settings file of our own (blank lines and lines
// starting with "#" or ";" are skipped; names and values are trimmed).
std::map<std::string, std::string> parseNameValueLines(const std::string &text);

}  // namespace cv
