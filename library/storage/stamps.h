#pragma once
// Date-time stamps: beside every table, the ports file, the user file and
// each format file a file with the extension ".dte" records the local time
// of its last change.  The start-up synchronisation of a local print server
// compares them.
//
//   offset 0   17 ASCII digits  yyyymmddhhnnsszzz (local time, ms)
//   offset 17  CR LF
// A stamp file is opened once, never through a link, never waited on (a
// pipe in its place): platform/paths.h openRegularFile.  In a folder
// another account may change (othersMayChange: the format files', which
// the operators' group writes) a stamp is written as a file of its own
// renamed over the name, replacing whatever stands there (a link itself,
// never what it leads to; a pipe; a file this account cannot read) but a
// folder; elsewhere (the tables', the server's own) it is written over
// byte 0 of the regular file there and never shortened, and writers
// serialise on a byte-range lock of bytes 0-1.
#include <string>

namespace cv {

// The stamps a request from outside may read or set, those the start-up
// synchronisation compares and sets (client/main/sync.cpp): a table's in
// "Data" (its data file ".tbl" there), a format file's in "Format" (its
// ".fmt" there: the synchronisation writes a new format file before it
// stamps it) and the users file's, "paswrd", in "Config".  folder is
// relative to the data folder home, in any case, with "\" or "/" around it
// or not; fileName a plain name, cut at its first ".".  The stamp's folder
// below home, or "" for any other folder or name (the server's own files,
// the logs, a name with no table or format file behind it).
std::string syncedStampFolder(const std::string &home, const std::string &folder, const std::string &fileName);

// Stamp-file path of a file: folder + name without extension + ".dte".
std::string stampPath(const std::string &folder, const std::string &fileName);
// Writes the current local time; 0 or 223.
// sync false: the stamp is left to the system's write-back (syncFileStamp
// later); the table engine writes it anew after a power failure.
int setFileStamp(const std::string &folder, const std::string &fileName, bool sync = true);
// Syncs a stamp written without sync; absent stamps are left alone.
void syncFileStamp(const std::string &folder, const std::string &fileName);
// Writes a given stamp (cut to 17 characters); 0 or 223.
int setFileLiteralStamp(const std::string &folder, const std::string &fileName, const std::string &stamp);
// Reads a stamp: 0 (17 digits in *stamp), 224 (none there, or an older
// stamp of this account's its group may not read, which is replaced as
// none), 225 (a link, pipe, socket, folder or device in its place, another
// private file of this account's, or no access), 227.
int getFileStamp(const std::string &folder, const std::string &fileName, std::string *stamp);
// Removes a file's stamp (used when a table is dropped).
void removeFileStamp(const std::string &folder, const std::string &fileName);

// One file's stamp kept mapped between changes, for a writer that stamps
// the same file at every change (a table kept open).  Writing it is a copy
// into a page the system already holds dirty, under the writers' lock: no
// call touches the stamp file's times, so the sync that makes a change
// durable does not carry the stamp file's inode as well.  Not synced;
// sync() before the stamp is let go.  Falls back to setFileStamp when the
// file cannot be mapped; a stamp file replaced meanwhile is mapped anew.
class MappedStamp {
public:
    MappedStamp(std::string folder, std::string fileName);
    ~MappedStamp();
    MappedStamp(const MappedStamp &) = delete;
    MappedStamp &operator=(const MappedStamp &) = delete;
    // Writes the current local time; 0 or 223.
    int set();
    void sync();

private:
    bool map();
    std::string folder_, fileName_;
    int fd_ = -1;
    char *map_ = nullptr;
};

}  // namespace cv
