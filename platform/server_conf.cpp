/*
 * Reads the print server's Name=Value settings file below the data folder and answers typed
 * lookups on it, with one process-wide copy behind a mutex. load reads the file, ofText parses it,
 * and text, number and flag fall back to def for a missing name.
 */
#include "platform/server_conf.h"

#include <charconv>
#include <mutex>
#include <cstring>
#include <strings.h>

#include <fcntl.h>
#include <unistd.h>

#include "platform/installation.h"
#include "platform/paths.h"

namespace cv {
namespace {
std::mutex g_m;
ServerConf g_conf;
}  // namespace

ServerConf ServerConf::load(const std::string &dataPath) {
    // Opened once, never through a link nor blocking on a pipe, and read
    // through that descriptor: the server's start sets aside whatever else
    // an older set-up let be put there (platform/own_files.h).
    std::string text;
    // Any read failure, not only a missing file, yields a configuration with no values.
    if (!readRegularFile(resolvePath(dataPath, "Config/cvprintserver.conf"), &text, nullptr)) return {};
    return ofText(text);
}

ServerConf ServerConf::ofText(const std::string &text) { return ServerConf(parseNameValueLines(text)); }

std::string ServerConf::text(const std::string &name, const std::string &def) const {
    auto it = values_.find(name);
    return it == values_.end() ? def : it->second;
}

long ServerConf::number(const std::string &name, long def) const {
    auto it = values_.find(name);
    if (it == values_.end()) return def;
    long v = 0;
    const auto &s = it->second;
    auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    // The whole value must be the number: "30" gives 30, but "30s", " 30" or "+30" give def.
    return r.ec == std::errc() && r.ptr == s.data() + s.size() ? v : def;
}

bool ServerConf::flag(const std::string &name, bool def) const {
    auto it = values_.find(name);
    if (it == values_.end()) return def;
    const char *v = it->second.c_str();
    // Words match in any case, digits exactly; anything else, such as "on", gives def.
    if (!strcasecmp(v, "true") || !strcasecmp(v, "yes") || !strcmp(v, "1")) return true;
    if (!strcasecmp(v, "false") || !strcasecmp(v, "no") || !strcmp(v, "0")) return false;
    return def;
}

const ServerConf &serverConf() {
    std::lock_guard<std::mutex> lock(g_m);
    return g_conf;
}

void setServerConf(const ServerConf &conf) {
    std::lock_guard<std::mutex> lock(g_m);
    g_conf = conf;
}

}  // namespace cv
