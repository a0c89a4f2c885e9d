#pragma once
// Opening and closing the library: the data folder, the settings of
// "Config/CVPrintServer.ini", the shared maps, the built-in tables, the
// donation types of "Data/DnrTyp.txt" and the statement tables.
#include <string>

namespace cv {

// Longest data folder (with its trailing "/") the library accepts.
constexpr size_t kMaxHomeDir = 255;

// settingsText: the text of "Config/CVPrintServer.ini" the caller read
// whole (the print server reads it once at its start); null reads the file
// here.  A file there that cannot be read fails the open with
// kSettingsUnreadable, told in the event log: the library never prints by
// built-in values in place of the site's (a missing file has none).
// serverConfText: the text of "Config/cvprintserver.conf" as the print
// server's start settled it; null reads the file here.
int openLibrary(const std::string &dataPath, unsigned printServer, bool exportFiles,
                const char *settingsText = nullptr, const char *serverConfText = nullptr);
int closeLibrary();

// Reads the donation types of a DnrTyp.txt text into the library state:
// per line "description=" code, separator, ABO number [",", ABO text]
// [",", product text].  A line that does not fit ends the list.
int readDonationTypes(const std::string &text);

}  // namespace cv
