// Verbs of the library frame: version, settings, ports, stamps, folder
// listings, the file-read service and the activity log.
#include <algorithm>
#include <cstring>
#include <optional>
#include <dirent.h>
#include <sys/stat.h>
#include <strings.h>

#include "protocol/wire.h"
#include "common/number_format.h"
#include "platform/paths.h"
#include "server/dispatcher.h"
#include "CorvantaLIB.h"
#include "cv_log.h"
#include "server/rights.h"

namespace cv::server {
namespace {

// The file-read service's codes: "FR index is full", "FR file not found"
// (also an unknown handle), "FR lock failed", "FR read closed to make room
// for another".
constexpr int kReadsFull = 157, kUnknownRead = 158, kReadLockFailed = 154, kReadClosed = 229;
// A file refused whole: larger than 4 MiB, or holding a byte no block carries.
constexpr int kTooLarge = 230, kUncarried = 231;

std::string text(const char *p, size_t size) { return std::string(p, strnlen(p, size)); }

Reply ver(Call &call) {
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
    return Reply::data(out);
}

// The printing controls as the library prints by them; the idle time and the
// password time limit as the file holds them at this log-in, never waited
// for here, under the library lock.
Reply pss(Call &call) {
    const ServerSettings &s = call.server.settings();
    const char *library = CVGetSettingsText();
    const std::string libraryText = library ? library : "";
    const std::string logInText = s.logInSettings ? s.logInSettings->text() : libraryText;
    return Reply::data(wire::settingsReply(clientSettings(libraryText, logInText)));
}

uint16_t portNumber(const Call &call) { return static_cast<uint16_t>(call.number("PortNmbr")); }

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

Reply gpt(Call &call) {
    PortStruct p{};
    p.PortNmbr = portNumber(call);
    int rc = CVGetPort(&p);
    if (rc != 0) return libraryError(rc);
    // The printer model travels before the baud rate.
    return Reply::data(wire::dataReply({std::to_string(p.PortNmbr), text(p.PortIntr, sizeof p.PortIntr),
                                        text(p.PortDescr, sizeof p.PortDescr), std::to_string(p.Prtr),
                                        std::to_string(p.BaudRate), std::to_string(p.CRC),
                                        std::to_string(p.FormCode)},
                                       true));
}

Reply gxy(Call &call) {
    PortStruct p{};
    p.PortNmbr = portNumber(call);
    int rc = CVGetPort(&p);
    if (rc != 0) return libraryError(rc);
    return Reply::data(
        wire::dataReply({std::to_string(p.PortNmbr), offsetText(p.XOffset), offsetText(p.YOffset)}, true));
}

bool copyText(char *dest, size_t size, const std::string &value) {
    if (value.size() >= size) return false;
    std::memset(dest, 0, size);
    std::memcpy(dest, value.data(), value.size());
    return true;
}

Reply spt(Call &call) {
    PortStruct p{};
    p.PortNmbr = portNumber(call);
    PortStruct old = p;
    // The offsets have their own verb and stay as they are.
    if (CVGetPort(&old) == 0) {
        p.XOffset = old.XOffset;
        p.YOffset = old.YOffset;
    }
    if (!copyText(p.PortIntr, sizeof p.PortIntr, call.field("PortIntrfc")) ||
        !copyText(p.PortDescr, sizeof p.PortDescr, call.field("PortDesc")))
        return serverError(kBadField);
    p.Prtr = static_cast<uint16_t>(call.number("Prtr"));
    p.BaudRate = static_cast<int32_t>(call.number("BaudRate"));
    p.CRC = wire::flagValue(call.field("CRC")).value_or(false) ? 1 : 0;
    p.FormCode = static_cast<uint8_t>(call.number("FormCode"));
    return libraryResult(CVSetPort(p));
}

Reply sxy(Call &call) {
    PortStruct p{};
    p.PortNmbr = portNumber(call);
    double x = 0, y = 0;
    if (!offset(call.field("XOffset"), &x) || !offset(call.field("YOffset"), &y)) return serverError(kBadField);
    int rc = CVGetPort(&p);
    if (rc != 0) return libraryError(rc);
    p.XOffset = x;
    p.YOffset = y;
    return libraryResult(CVSetPort(p));
}

Reply gdt(Call &call) {
    const std::string &folder = call.field("Folder"), &file = call.field("FileName");
    if (!isPlainName(folder) || !isPlainName(file)) return libraryError(224);
    char stamp[19] = {};
    int rc = CVGetFileDTS(folder.c_str(), file.c_str(), stamp);
    if (rc != 0) return libraryError(rc);
    return Reply::data(text(stamp, 18));
}

Reply sdt(Call &call) {
    const std::string &folder = call.field("Folder"), &file = call.field("FileName"), &stamp = call.field("Stamp");
    if (!isPlainName(folder) || !isPlainName(file) || stamp.empty() ||
        !std::all_of(stamp.begin(), stamp.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return serverError(kBadField);
    return libraryResult(CVSetFileLiteralDTS(folder.c_str(), file.c_str(), stamp.c_str()));
}

// The order of a listing: letter case aside, then byte by byte, so that
// every name has one place and a page's last name says where the next
// begins.
bool listedBefore(const std::string &a, const std::string &b) {
    const int c = strcasecmp(a.c_str(), b.c_str());
    return c != 0 ? c < 0 : a < b;
}

// Only the folders the client lists: "Data" and "Format", any case.  As
// many names as one reply holds, in listing order: those after After when
// it is given, and a mark behind a page that is not the last
// (wire::nameListReply).  A client that asks without After reads one
// reply as the whole list: its first page, the cut told in the event log.
// A file no request could name (not a plain name: a "\" or a control
// character in it) is never listed; the last page tells how many there
// are and names them, so that a reader passes over none unawares.
Reply dir(Call &call) {
    const std::string &folder = call.field("Folder");
    if (strcasecmp(folder.c_str(), "Data") != 0 && strcasecmp(folder.c_str(), "Format") != 0)
        return serverError(kBadField);
    const bool paged = call.fields.size() > call.table.minFields;
    const std::string &after = call.field("After");
    std::string path = resolvePath(call.server.settings().dataPath, folder);
    // Regular files only, as they are: a link there, symbolic or hard, or
    // a private file of the server's that outlived its own name under a
    // link's (platform/paths.h notTheFoldersOwn), is no file of the
    // folder's, whatever it leads to; a file of the folder's told so once
    // in the event log.
    const auto foldersOwn = [&](const std::string &n) {
        struct stat st;
        const std::string file = joinPath(path, n);
        if (lstat(file.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
        if (const std::string why = notTheFoldersOwn(file, st); !why.empty()) {
            call.server.formatNotices().notServed(file, st, why);
            return false;
        }
        return true;
    };
    std::vector<std::string> names, unlisted;
    if (DIR *d = opendir(path.c_str())) {
        while (dirent *e = readdir(d)) {
            if (!isPlainName(e->d_name)) unlisted.emplace_back(e->d_name);
            else if (!paged || listedBefore(after, e->d_name)) names.emplace_back(e->d_name);
        }
        closedir(d);
    }
    std::erase_if(unlisted, [&](const std::string &n) { return !foldersOwn(n); });
    std::sort(unlisted.begin(), unlisted.end(), listedBefore);
    std::sort(names.begin(), names.end(), listedBefore);
    const size_t mark = wire::nameListMarkRoom(unlisted);
    std::vector<std::string> page;
    size_t size = 2, listed = 0;  // the list's quotes
    bool more = false;
    for (const std::string &n : names) {
        if (!foldersOwn(n)) continue;
        ++listed;
        if (more) continue;
        const size_t add = wire::escapeField(n).size() + (page.empty() ? 0 : 1);
        if (size + add + mark > wire::kMaxReplyText) {
            more = true;
            // A client of one reply is told how much it missed.
            if (paged) break;
            continue;
        }
        size += add;
        page.push_back(n);
    }
    if (more && !paged) call.server.formatNotices().listingCut(call.caller.peer, folder, page.size(), listed);
    return Reply::data(wire::nameListReply(page, more, unlisted));
}

// "format\NAME.fmt": the format folder and one plain name, nothing else;
// the library takes the plain name alone.
Reply frb(Call &call) {
    const std::string path = toSlashes(call.field("FileName"));
    const size_t slash = path.find('/');
    if (slash == std::string::npos || strcasecmp(path.substr(0, slash).c_str(), "format") != 0 ||
        !isPlainName(path.substr(slash + 1)))
        return libraryError(158);
    const std::string name = path.substr(slash + 1);
    SessionTable &sessions = call.server.sessions();
    if (sessions.readCount(call.caller.user, call.caller.peer) >= SessionTable::kMaxReads)
        return libraryError(kReadsFull);
    int32_t handle = 0;
    char stamp[64] = {};
    int rc = CVFRBegin(name.c_str(), &handle, stamp, sizeof stamp - 1);
    // Full even of reads idle long enough to close: a read of an owner above
    // its share makes room for one below it (server/read_share.h).  A read
    // the library has closed already (it expired) frees no place, nor one
    // another program took meanwhile: the next is tried, a session's worth
    // at most.
    for (size_t tries = 0; rc == kReadsFull && tries < SessionTable::kMaxReads; ++tries) {
        std::optional<int32_t> closed = sessions.closeReadForRoom(call.caller.user, call.caller.peer);
        if (!closed) break;
        CVFRFinish(*closed);
        rc = CVFRBegin(name.c_str(), &handle, stamp, sizeof stamp - 1);
    }
    if (rc == kUnknownRead || rc == kTooLarge || rc == kUncarried) {
        // A file that is there is not served: the event log says why.
        const std::string file = confinedPath(resolvePath(call.server.settings().dataPath, "Format"), name);
        if (rc == kUnknownRead) call.server.formatNotices().lookAt(file);
        else call.server.formatNotices().refused(file, rc);
    }
    if (rc != 0) return libraryError(rc);
    if (!sessions.addRead(call.caller.user, call.caller.peer, handle)) {
        CVFRFinish(handle);
        return serverError(kNotLoggedIn);
    }
    return Reply::data(wire::dataReply({std::to_string(handle), text(stamp, sizeof stamp)}, false));
}

int32_t handleNumber(const Call &call) { return static_cast<int32_t>(call.number("Handle")); }
// Another session's read is answered as a handle the library does not know.
bool ownRead(const Call &call) {
    return call.server.sessions().ownsRead(call.caller.user, call.caller.peer, handleNumber(call));
}
bool closedForAnother(const Call &call) {
    return call.server.sessions().takeClosedRead(call.caller.user, call.caller.peer, handleNumber(call));
}

Reply frd(Call &call) {
    if (!ownRead(call)) return libraryError(closedForAnother(call) ? kReadClosed : kUnknownRead);
    // A block and its check digits fit one reply frame.
    constexpr int32_t kBlock = 4000;
    char piece[kBlock + 1] = {};
    int rc = CVFRData(handleNumber(call), piece, kBlock);
    // The library frees the read at its end and on every failure but its lock's.
    if (rc != 0) {
        if (rc != kReadLockFailed) call.server.sessions().dropRead(call.caller.user, call.caller.peer, handleNumber(call));
        return libraryError(rc);
    }
    return Reply::data(text(piece, kBlock));
}

Reply frf(Call &call) {
    // Finishing a read closed for another is done already, as in the library.
    if (!ownRead(call)) return closedForAnother(call) ? Reply::ack() : libraryError(kUnknownRead);
    call.server.sessions().dropRead(call.caller.user, call.caller.peer, handleNumber(call));
    return libraryResult(CVFRFinish(handleNumber(call)));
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
Reply lfr(Call &call) {
    const std::string &month = call.field("LogMonth");
    if (month.size() != 6 || !std::all_of(month.begin(), month.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return serverError(kBadField);
    const auto line = static_cast<uint32_t>(call.number("LineNmbr"));
    char user[12] = {}, date[12] = {}, time[10] = {}, code[6] = {}, msg[4097] = {};
    int rc = CVLogRead(month.c_str(), line, user, date, time, code, msg);
    if (rc != 0) return libraryError(rc);
    std::string reply = "\"" + fit(text(user, sizeof user), 10, true) + "\",\"" + fit(text(date, sizeof date), 10, false) +
                        "\",\"" + fit(text(time, sizeof time), 8, false) + "\",\"" +
                        fit(text(code, sizeof code), 4, true) + "\",\"" + wire::escapeField(text(msg, sizeof msg)) +
                        "\"";
    if (reply.size() > wire::kMaxReplyText) reply = reply.substr(0, wire::kMaxReplyText - 1) + "\"";
    return Reply::data(reply);
}

}  // namespace

void addBaseVerbs(VerbTable &t) {
    const Permission any{Permission::kAnyUser};
    t.add({.verb = "VER", .permission = any, .handler = ver, .needsSession = false});
    t.add({.verb = "PSS", .permission = any, .handler = pss});
    t.add({.verb = "GPT", .permission = any, .handler = gpt});
    t.add({.verb = "GXY", .permission = any, .handler = gxy});
    t.add({.verb = "SPT", .permission = {Permission::kRight, right::kPrintPort}, .handler = spt, .logCode = "029"});
    t.add({.verb = "SXY",
           .permission = {Permission::kRight, right::kXYOffsets, right::kPrintPort},
           .handler = sxy,
           .logCode = "030"});
    t.add({.verb = "GDT", .permission = any, .handler = gdt});
    t.add({.verb = "SDT", .permission = {Permission::kAdmin}, .handler = sdt});
    t.add({.verb = "DIR", .permission = any, .handler = dir});
    t.add({.verb = "FRB", .permission = any, .handler = frb});
    t.add({.verb = "FRD", .permission = any, .handler = frd});
    t.add({.verb = "FRF", .permission = any, .handler = frf});
    t.add({.verb = "LFR", .permission = {Permission::kRight, right::kActivityLog, right::kLabelAudit}, .handler = lfr});
}

}  // namespace cv::server
