#pragma once
// The print server's settings file "Config/CVPrintServer.ini" (section
// "CVPrtSrvr") as the settings program edits it: every key with its default,
// the checks of "Save", and the save itself.  Widget-free.
//
// Save changes only what the administrator changed in the window: those
// keys are made on the text the file holds at that moment (as
// TProtIniFile::UpdateFile does), so that a synchronisation or another
// writer since the window read the file keeps its values, and keys the
// window does not show stay.  A key the file lacks is written with the
// value shown.  The file is rewritten in place under its lock with its
// journal (common/settings_file.h), so a reader never sees it half written,
// and the old file is copied to "CVPrintServer.bak" first when no backup
// exists (an existing backup is never replaced).
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/settings_file.h"
#include "platform/installation.h"

namespace cv::settings {

constexpr const char *kSection = "CVPrtSrvr";
constexpr const char *kIniName = "CVPrintServer.ini";
constexpr const char *kBackupName = "CVPrintServer.bak";
// Lines of the statement memo, read and written (Line1 to Line6).
constexpr int kMemoLines = 6;

// The Boolean keys, in the order they are written.  The first ten come
// before the Rh texts, the last after them.
struct BoolKey {
    const char *name;
    bool def;
    const char *caption;  // "&&" shows as one "&"
};
constexpr int kBoolKeys = 11;
constexpr int kAltRhEnabled = 9;
constexpr int kAltPIIRSeeCircularEnabled = 10;
const std::array<BoolKey, kBoolKeys> &boolKeys();

// The settings as the window shows them; texts are Windows-1252 bytes.
// Port of the file is no setting the window shows or writes: no program
// takes its port from it (listeningPort).
struct PrintServerSettings {
    std::array<bool, kBoolKeys> flags{};
    std::string altRhNeg, altRhPos;
    std::vector<std::string> memo;  // as edited: any number of lines
    std::string maxIdle = "0";
    std::string passwordLease = "0";

    PrintServerSettings();  // every key at its default
};

// The file's keys, each at its default when missing; a missing file gives
// every default.  A file there that cannot be read gives every default and
// *error (when given) naming it and why: it must not be saved over, for
// its settings were never seen.
PrintServerSettings readSettings(const std::string &iniPath, std::string *error = nullptr);

enum class Field { kMaxIdle, kPasswordLease };
struct CheckFailure {
    Field field;
    std::string message;
};
// The checks of "Save" in their order; nullopt when all pass.
std::optional<CheckFailure> checkSettings(const PrintServerSettings &s);

// "+" or "-" at most once, then at least one digit and nothing else.
bool isIntegerText(std::string_view text);
// The value of an integer text; nullopt when it does not fit 32 bits (such a
// value is outside every range).
std::optional<long> integerValue(std::string_view text);

// The keys and values written, in order (MaxIdle and PasswordLease as
// typed, Line1-Line6 from the first six memo lines); never Port, which the
// file keeps as it holds it.
std::vector<std::pair<std::string, std::string>> settingsEntries(const PrintServerSettings &s);

// Rewrites a settings file with what change makes of the text it holds:
// in place under its lock, with its journal (updateSettingsFile), so that a
// reader never sees it half written.  False with *why (without the file's
// name).
using FileWriter = std::function<bool(const std::string &path, const SettingsChange &change, std::string *why)>;
FileWriter atomicWriter();

// Saves checked settings into configFolder: the keys whose values differ
// between shown (as the window read them) and s (as it holds them now), and
// those the file lacks.  False with *error set when the backup or the file
// cannot be written; the old file is then unchanged.
bool saveSettings(const std::string &configFolder, const PrintServerSettings &shown, const PrintServerSettings &s,
                  const FileWriter &write, std::string *error);

// Where the print server of a data folder listens, as the window shows it:
// by the server's own rule (listenPort, server/settings.h) on its settings
// "Config/cvprintserver.conf" and the installation file that names the
// data folder, the port and where it comes from, or why it cannot be told.
// The window only shows it: the port is ServerPort of the installation
// file, which Port and the server's --port (which this program cannot see)
// may only repeat.
struct ListeningPort {
    std::string port;  // "5500"; empty where it cannot be told
    std::string from;  // where it comes from, or why it is not known, in lines
};
ListeningPort listeningPort(const std::string &dataPath, const Installation &installation,
                            const std::string &installationFile);

// The settings folder of a data folder ("Config" below it).
std::string configFolder(const std::string &dataPath);
std::string iniPath(const std::string &configFolder);
std::string backupPath(const std::string &configFolder);

}  // namespace cv::settings
