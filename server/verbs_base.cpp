// Verbs of the library frame: version, settings, ports, stamps, folder
// listings, the file-read service and the activity log.
#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <sys/stat.h>
#include <strings.h>

#include "protocol/wire.h"
#include "common/number_format.h"
#include "platform/paths.h"
#include "server/dispatcher.h"
#include "server/library_api.h"
#include "server/rights.h"

namespace cv::server {
namespace {

std::string text(const char *p, size_t size) { return std::string(p, strnlen(p, size)); }

std::string ver(Call &call) {
    std::string build = call.server.settings().buildNumber;
    if (build.empty()) build = "0";
    char stamp[19] = {};
    std::string release = "NA";
    if (CVGetFileDTS("Data", "AltPCode", stamp) == 0) release = text(stamp, 18);
    const char *lib = CVLibVersion();
    const char *engine = CVGetPliSAMVersion();
    std::string out;
    out += "Corvanta Print Server: Version " + std::string(lib ? lib : "") + "[" + build + "]\r\n";
    out += "Print Server Build: " + build + "\r\n";
    out += "Table Engine: " + std::string(engine ? engine : "") + "\r\n";
    out += "Product Code Table Release: " + release + "\r\n";
    return out;
}

std::string pss(Call &call) { return wire::settingsReply(clientSettings(call.server.settings().dataPath)); }

bool portNumber(const std::string &f, uint16_t *n) {
    long v = 0;
    if (!parseNumber(f, 1, 64, &v)) return false;
    *n = static_cast<uint16_t>(v);
    return true;
}

// An offset in millimetres: -999.99 .. 999.99, at most two decimals.
bool offset(const std::string &f, double *v) {
    if (f.empty()) {
        *v = 0;
        return true;
    }
    size_t dot = f.find('.');
    if (dot != std::string::npos && f.size() - dot - 1 > 2) return false;
    if (!cv::parseNumber(f, v)) return false;
    return *v > -1000 && *v < 1000;
}

std::string offsetText(double v) { return formatGeneral(v); }

std::string gpt(Call &call) {
    PortStruct p{};
    if (!portNumber(call.fields[0], &p.PortNmbr)) return serverError(kBadField);
    int rc = CVGetPort(&p);
    if (rc != 0) return libraryError(rc);
    // The printer model travels before the baud rate.
    return wire::dataReply({std::to_string(p.PortNmbr), text(p.PortIntr, sizeof p.PortIntr),
                            text(p.PortDescr, sizeof p.PortDescr), std::to_string(p.Prtr),
                            std::to_string(p.BaudRate), std::to_string(p.CRC), std::to_string(p.FormCode)},
                           true);
}

std::string gxy(Call &call) {
    PortStruct p{};
    if (!portNumber(call.fields[0], &p.PortNmbr)) return serverError(kBadField);
    int rc = CVGetPort(&p);
    if (rc != 0) return libraryError(rc);
    return wire::dataReply({std::to_string(p.PortNmbr), offsetText(p.XOffset), offsetText(p.YOffset)}, true);
}

bool copyText(char *dest, size_t size, const std::string &value) {
    if (value.size() >= size) return false;
    std::memset(dest, 0, size);
    std::memcpy(dest, value.data(), value.size());
    return true;
}

std::string spt(Call &call) {
    const auto &f = call.fields;
    PortStruct p{};
    long model = 0, baud = 0, crc = 0, form = 0;
    if (!portNumber(f[0], &p.PortNmbr)) return serverError(kBadField);
    PortStruct old = p;
    // The offsets have their own verb and stay as they are.
    if (CVGetPort(&old) == 0) {
        p.XOffset = old.XOffset;
        p.YOffset = old.YOffset;
    }
    if (!copyText(p.PortIntr, sizeof p.PortIntr, f[1]) || !copyText(p.PortDescr, sizeof p.PortDescr, f[2]) ||
        !parseNumber(f[3], 0, 4, &model) || !parseNumber(f[4].empty() ? "0" : f[4], 0, 1000000, &baud) ||
        !parseNumber(f[5].empty() ? "0" : f[5], 0, 1, &crc) || !parseNumber(f[6].empty() ? "0" : f[6], 0, 255, &form))
        return serverError(kBadField);
    p.Prtr = static_cast<uint16_t>(model);
    p.BaudRate = static_cast<int32_t>(baud);
    p.CRC = static_cast<uint8_t>(crc);
    p.FormCode = static_cast<uint8_t>(form);
    int rc = CVSetPort(p);
    return rc == 0 ? wire::ackReply() : libraryError(rc);
}

std::string sxy(Call &call) {
    const auto &f = call.fields;
    PortStruct p{};
    if (!portNumber(f[0], &p.PortNmbr)) return serverError(kBadField);
    double x = 0, y = 0;
    if (!offset(f[1], &x) || !offset(f[2], &y)) return serverError(kBadField);
    int rc = CVGetPort(&p);
    if (rc != 0) return libraryError(rc);
    p.XOffset = x;
    p.YOffset = y;
    rc = CVSetPort(p);
    return rc == 0 ? wire::ackReply() : libraryError(rc);
}

std::string gdt(Call &call) {
    const auto &f = call.fields;
    if (!isPlainName(f[0]) || !isPlainName(f[1])) return libraryError(224);
    char stamp[19] = {};
    int rc = CVGetFileDTS(f[0].c_str(), f[1].c_str(), stamp);
    if (rc != 0) return libraryError(rc);
    return text(stamp, 18);
}

std::string sdt(Call &call) {
    const auto &f = call.fields;
    if (!isPlainName(f[0]) || !isPlainName(f[1]) || f[2].empty() || f[2].size() > 17 ||
        !std::all_of(f[2].begin(), f[2].end(), [](char c) { return c >= '0' && c <= '9'; }))
        return serverError(kBadField);
    int rc = CVSetFileLiteralDTS(f[0].c_str(), f[1].c_str(), f[2].c_str());
    return rc == 0 ? wire::ackReply() : libraryError(rc);
}

// Only the folders the client lists: "Data" and "Format", any case.
std::string dir(Call &call) {
    const std::string &folder = call.fields[0];
    if (strcasecmp(folder.c_str(), "Data") != 0 && strcasecmp(folder.c_str(), "Format") != 0)
        return serverError(kBadField);
    std::string path = resolvePath(call.server.settings().dataPath, folder);
    std::vector<std::string> names;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d)) {
            std::string n = e->d_name;
            if (!isPlainName(n)) continue;
            struct stat st;
            if (stat(joinPath(path, n).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(n);
        }
        closedir(d);
    }
    std::sort(names.begin(), names.end(),
              [](const std::string &a, const std::string &b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    std::string reply = wire::nameListReply(names);
    if (reply.size() > wire::kMaxReplyText) return serverError(kBadField);
    return reply;
}

// "format\NAME.fmt": the format folder and one plain name, nothing else.
std::string frb(Call &call) {
    std::string name = toSlashes(call.fields[0]);
    size_t slash = name.find('/');
    if (slash == std::string::npos || strcasecmp(name.substr(0, slash).c_str(), "format") != 0 ||
        !isPlainName(name.substr(slash + 1)))
        return libraryError(158);
    int32_t handle = 0;
    char stamp[64] = {};
    int rc = CVFRBegin(name.c_str(), &handle, stamp, sizeof stamp - 1);
    if (rc != 0) return libraryError(rc);
    return wire::dataReply({std::to_string(handle), text(stamp, sizeof stamp)}, false);
}

bool handleNumber(const std::string &f, int32_t *h) {
    long v = 0;
    if (!parseNumber(f, INT32_MIN, INT32_MAX, &v)) return false;
    *h = static_cast<int32_t>(v);
    return true;
}

std::string frd(Call &call) {
    int32_t h = 0;
    if (!handleNumber(call.fields[0], &h)) return serverError(kBadField);
    // A block and its check digits fit one reply frame.
    constexpr int32_t kBlock = 4000;
    char piece[kBlock + 1] = {};
    int rc = CVFRData(h, piece, kBlock);
    if (rc != 0) return libraryError(rc);
    return text(piece, kBlock);
}

std::string frf(Call &call) {
    int32_t h = 0;
    if (!handleNumber(call.fields[0], &h)) return serverError(kBadField);
    int rc = CVFRFinish(h);
    return rc == 0 ? wire::ackReply() : libraryError(rc);
}

std::string fit(std::string s, size_t width, bool right) {
    if (s.size() > width) s.resize(width);
    if (s.size() < width) {
        if (right)
            s.insert(0, width - s.size(), ' ');
        else
            s.append(width - s.size(), ' ');
    }
    return s;
}

// One log line in the fixed columns the client cuts:
//   "uuuuuuuuuu","YYYY/MM/DD","hh:mm:ss","cccc","text"
std::string lfr(Call &call) {
    const auto &f = call.fields;
    long line = 0;
    if (f[0].size() != 6 || !std::all_of(f[0].begin(), f[0].end(), [](char c) { return c >= '0' && c <= '9'; }) ||
        !parseNumber(f[1], 1, UINT32_MAX, &line))
        return serverError(kBadField);
    char user[12] = {}, date[12] = {}, time[10] = {}, code[6] = {}, msg[4097] = {};
    int rc = libraryApi().logRead(f[0].c_str(), static_cast<uint32_t>(line), user, date, time, code, msg);
    if (rc != 0) return libraryError(rc);
    std::string reply = "\"" + fit(text(user, sizeof user), 10, true) + "\",\"" + fit(text(date, sizeof date), 10, false) +
                        "\",\"" + fit(text(time, sizeof time), 8, false) + "\",\"" +
                        fit(text(code, sizeof code), 4, true) + "\",\"" + wire::escapeField(text(msg, sizeof msg)) +
                        "\"";
    if (reply.size() > wire::kMaxReplyText) reply = reply.substr(0, wire::kMaxReplyText - 1) + "\"";
    return reply;
}

VerbSpec spec(const char *verb, size_t fields, Permission perm, Handler h, const char *logCode = nullptr) {
    return verbSpec(verb, fields, fields, perm, h, logCode);
}

}  // namespace

void addBaseVerbs(VerbTable &t) {
    const Permission any{Permission::kAnyUser};
    VerbSpec v = spec("VER", 0, any, ver);
    v.needsSession = false;
    t.add(v);
    t.add(spec("PSS", 0, any, pss));
    t.add(spec("GPT", 1, any, gpt));
    t.add(spec("GXY", 1, any, gxy));
    t.add(spec("SPT", 7, {Permission::kRight, right::kPrintPort}, spt, "029"));
    t.add(spec("SXY", 3, {Permission::kRight, right::kXYOffsets, right::kPrintPort}, sxy, "030"));
    t.add(spec("GDT", 2, any, gdt));
    t.add(spec("SDT", 3, {Permission::kAdmin}, sdt));
    t.add(spec("DIR", 1, any, dir));
    t.add(spec("FRB", 1, any, frb));
    t.add(spec("FRD", 1, any, frd));
    t.add(spec("FRF", 1, any, frf));
    VerbSpec l = spec("LFR", 2, {Permission::kRight, right::kActivityLog, right::kLabelAudit}, lfr);
    l.available = libraryApi().logRead != nullptr;
    t.add(l);
}

}  // namespace cv::server
