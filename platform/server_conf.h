#pragma once
// Settings the print server needs on Linux beyond its ini file (serial device
// mapping, LPD port, transport time-outs, session rules, bind address, the
// export-file flag): plain Name=Value lines in "Config/cvprintserver.conf"
// below the data folder.  "CVPrintServer.ini" stays the settings program's.
#include <map>
#include <string>

namespace cv {

class ServerConf {
public:
    ServerConf() = default;
    explicit ServerConf(std::map<std::string, std::string> values) : values_(std::move(values)) {}
    // Reads the file below dataPath; a missing file gives no values.
    static ServerConf load(const std::string &dataPath);
    // The values of a text of the file, as read whole once.
    static ServerConf ofText(const std::string &text);

    bool has(const std::string &name) const { return values_.count(name) != 0; }
    std::string text(const std::string &name, const std::string &def = {}) const;
    // The integer value, or def when missing or not an integer.
    long number(const std::string &name, long def) const;
    bool flag(const std::string &name, bool def) const;
    void set(const std::string &name, const std::string &value) { values_[name] = value; }

private:
    std::map<std::string, std::string> values_;
};

// The settings of the running process (loaded by the library's open, or by a
// program at start); tests may replace them.
const ServerConf &serverConf();
void setServerConf(const ServerConf &conf);

}  // namespace cv
