/*
 * Builds and writes the per-print export line. exportAfterPrint looks up the port record, gathers
 * seven fields from the global data structures through exportFields, quotes and joins them with
 * exportLine, empties the additional attributes and passes the line to writeExportFile under a
 * name made by exportFileName. writeExportFile writes into a hidden ".part" file in the export
 * folder and renames it onto the target only after a complete write and close, removing the
 * temporary file on any failure.
 */
#include "library/formatting/export_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>

#include "library/formatting/pilf_text.h"
#include "library/storage/ports.h"
#include "platform/event_log.h"
#include "platform/paths.h"

namespace cv {
namespace {

// A string of n characters or fewer gives an empty key; the length test also keeps substr from
// throwing on a string shorter than n.
std::string dropPrefix(const std::string &s, size_t n) { return s.size() > n ? s.substr(n) : std::string(); }

// write may take fewer bytes than asked, so the rest is sent again until none is left. An
// interrupted call is retried; any other error returns false and may leave part of the data
// written, which the caller then unlinks.
bool writeAll(int fd, std::string_view data) {
    while (!data.empty()) {
        ssize_t n = ::write(fd, data.data(), data.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        data.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

}  // namespace

// Each CR or LF becomes one blank and each double quote is doubled, e.g. a"b gives "a""b" and x CR
// LF y gives "x  y" with two blanks.
std::string exportField(std::string_view text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '\r' || c == '\n') {
            out.push_back(' ');
        } else {
            if (c == '"') out.push_back('"');
            out.push_back(c);
        }
    }
    out.push_back('"');
    return out;
}

std::string exportLine(const ExportFields &fields) {
    std::string line;
    // A comma goes before every field but the first, so seven empty fields give
    // "","","","","","","" followed by CR LF.
    for (size_t i = 0; i < fields.size(); ++i) {
        if (i) line.push_back(',');
        line += exportField(fields[i]);
    }
    return line + "\r\n";
}

std::string exportFileName(std::string_view key, const LocalTime &t) {
    std::string name;
    for (char c : key) {
        // isalnum can accept bytes above 0x7F in some locales, so the second test keeps the name
        // to ASCII letters and digits.
        if (std::isalnum(static_cast<unsigned char>(c)) && static_cast<unsigned char>(c) < 0x80) name.push_back(c);
    }
    char stamp[40];
    // Each part is zero-padded to its width, e.g. month 3 gives "03" and 7 ms gives "007";
    // snprintf never writes past the buffer.
    std::snprintf(stamp, sizeof stamp, "_%04d%02d%02d_%02d%02d%02d%03d.txt", t.year, t.month, t.day, t.hour, t.minute,
                  t.second, t.ms);
    return name + stamp;
}

ExportFields exportFields(ExportKind kind, const PortStruct *port, const GlobalStruct &g) {
    ExportFields f;
    if (port != nullptr) {
        const std::string intr = recordText(port->PortIntr);
        // Only an interface text that is a valid IP address fills fields 0 and 1; a serial port or
        // a null port leaves both empty.
        if (validIpAddress(intr)) {
            f[0] = intr;
            f[1] = recordText(port->PortDescr);
        }
    }
    const bool fullFace = kind == ExportKind::kFullFace;
    f[2] = fullFace ? g.gDINBC : std::string();
    f[3] = g.gProductBC;
    f[4] = fullFace ? g.gABOBC : std::string();
    f[5] = g.gExpDateTimeBC;
    f[6] = g.gQuenmarAddAttributes;
    return f;
}

bool writeExportFile(const std::string &homeDir, const std::string &name, std::string_view line) {
    std::string folder = confinedPath(homeDir, kExportFolder);
    if (folder.empty()) return false;
    if (!dirExists(folder) && !makeDirs(folder)) return false;
    // The folder may exist as a link that leads elsewhere: confinedPath has
    // followed it, so test again now that it exists.
    if (!isBelow(homeDir, folder)) return false;
    const std::string target = confinedPath(folder, name);
    if (target.empty()) return false;

    // The temporary file sits in the same folder as the target, so the rename happens inside one
    // folder; O_EXCL with O_NOFOLLOW fails the open when anything, a link included, already has
    // that name.
    const std::string temp = joinPath(folder, "." + name + ".part");
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = writeAll(fd, line);
    // A failed close also counts as a failed write, since the data may not have reached the file.
    ok = (::close(fd) == 0) && ok;
    // rename() replaces a link at the target instead of following it.
    if (ok) ok = ::rename(temp.c_str(), target.c_str()) == 0;
    if (!ok) ::unlink(temp.c_str());
    return ok;
}

void exportAfterPrint(ExportKind kind, uint16_t portNumber, GlobalStruct &g) {
    if (!g.gQuenmar) return;
    PortStruct port{};
    port.PortNmbr = portNumber;
    // When the port lookup fails, the line is still written, with empty interface and description.
    const bool havePort = getPort(&port) == 0;
    const std::string line = exportLine(exportFields(kind, havePort ? &port : nullptr, g));
    // The attributes are emptied after the line is built and before the write, so they go into one
    // export only, even when that write then fails.
    g.gQuenmarAddAttributes.clear();
    const std::string key = kind == ExportKind::kFullFace ? dropPrefix(g.gDINBC, 1) : dropPrefix(g.gProductBC, 2);
    if (!writeExportFile(g.gHomeDir, exportFileName(key, localNow()), line)) logWarning(kExportWarning);
}

}  // namespace cv
