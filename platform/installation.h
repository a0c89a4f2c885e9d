#pragma once
// The installation settings, the one place the programs read at start to
// find their data folder and set-up: a text file of Name=Value lines, named by
// $CORVANTA_INSTALLATION, else /etc/corvanta/installation.ini.  Programs only
// read it.  A missing file means the installation cannot be opened.
//
// It says where log-ins go (common/server_addresses.h), which data folder a
// print server serves and whether it is a "Client" workstation's, so it is
// taken only as the administrator wrote it.  Every program reads it through
// readInstallation, which opens it once, never following a link, and checks
// what it opened (a regular file), the folder it lies in and the file:
//
//   owner        root, or the account the program runs as (a test's, a
//                user's own trial installation): any other account could
//                send the log-ins elsewhere or move the data folder
//   file mode    written by no group and no other account
//   folder       owned by root or that same account, written by no group and
//                no other account (else the file could be replaced)
//
// A file that fails any of these gives nothing at all, and the reason names
// the file and the command that mends it (chown root:root, chmod 644).
#include <sys/types.h>

#include <map>
#include <optional>
#include <string>

namespace cv {

std::string installationFile();

struct Installation {
    std::map<std::string, std::string> values;  // exact names as written
    // The file it was read from (the one installationFile() names when it
    // was made otherwise, as a test makes one).
    std::string file = installationFile();
    // Its owner (root, or the account the program runs as); -1 where it was
    // not read from a file.
    uid_t owner = static_cast<uid_t>(-1);

    // The value of name, or nullopt when it is not present.
    std::optional<std::string> get(const std::string &name) const;
    std::string value(const std::string &name, const std::string &def = {}) const;
    bool has(const std::string &name) const { return get(name).has_value(); }

    std::string dataPath() const { return value("DataPath"); }
    std::string serverType() const { return value("ServerType"); }
    // Why it names no data folder, naming the file ("... is empty", "...
    // names no DataPath", "DataPath=... is no absolute path": a relative
    // one would be taken from each program's working folder), or "" when
    // it names one.
    std::string noDataPathBecause() const;
};

// The installation file as every program reads it (above); nullopt when
// there is none or it is refused, with *why naming the file and why (and,
// for a refused one, the mend) and *missing telling that there is no file
// at all (nothing refused).
std::optional<Installation> readInstallation(std::string *why = nullptr, bool *missing = nullptr);
std::optional<Installation> readInstallation(const std::string &file, std::string *why = nullptr,
                                             bool *missing = nullptr);

// Plain Name=Value lines of a settings file of our own (blank lines and lines
// starting with "#" or ";" are skipped; names and values are trimmed).
std::map<std::string, std::string> parseNameValueLines(const std::string &text);

}  // namespace cv
