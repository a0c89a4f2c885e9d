#pragma once
// Date-time stamps: beside every table, the ports file, the user file and
// each format file a file with the extension ".dte" records the local time
// of its last change.  The start-up synchronisation of a local print server
// compares them.
//
//   offset 0   17 ASCII digits  yyyymmddhhnnsszzz (local time, ms)
//   offset 17  CR LF
// Stamps are written over byte 0 and never shortened; writers serialise on
// a byte-range lock of bytes 0-1.
#include <string>

namespace cv {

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
// Reads a stamp: 0 (17 digits in *stamp), 224, 225, 226, 227.
int getFileStamp(const std::string &folder, const std::string &fileName, std::string *stamp);
// Removes a file's stamp (used when a table is dropped).
void removeFileStamp(const std::string &folder, const std::string &fileName);

// One file's stamp kept mapped between changes, for a writer that stamps
// the same file at every change (a table kept open).  Writing it is a copy
// into a page the system already holds dirty, under the writers' lock: no
// call touches the stamp file's times, so the sync that makes a change
// durable does not carry the stamp file's inode as well.  Not synced;
// sync() before the stamp is let go.  Falls back to setFileStamp when the
// file cannot be mapped.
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
