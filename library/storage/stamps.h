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

}  // namespace cv
