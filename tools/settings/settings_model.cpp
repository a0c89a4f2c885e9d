/*
 * Reads, checks and saves the print server's settings, and explains where its listening port comes
 * from. readSettings fills a PrintServerSettings from the ini, using the boolKeys defaults for
 * missing entries. checkSettings validates the two numeric texts before saveSettings runs.
 * saveSettings makes a one-time backup and then writes the entries the user changed against what
 * the window showed, through a FileWriter such as atomicWriter. listeningPort returns the port and
 * a wrapped explanation for the window.
 */
#include "tools/settings/settings_model.h"

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstring>

#include "common/prot_ini.h"
#include "common/str_funcs.h"
#include "common/settings_file.h"
#include "platform/paths.h"
#include "server/settings.h"

namespace cv::settings {

const std::array<BoolKey, kBoolKeys> &boolKeys() {
    // Entry i describes flags[i]. settingsEntries depends on this order around kAltRhEnabled and
    // kAltPIIRSeeCircularEnabled, so entries must not be reordered alone.
    static const std::array<BoolKey, kBoolKeys> keys = {{
        {"AutologousDonor", false, "Add \"AUTOLOGOUS DONOR\" as valid donor type on the full face label."},
        {"FDACompliance", true, "FDA is the label compliance authority."},
        {"NotRegNmbrPrint", false, "Do not print Registration Numbers"},
        {"NotLicNmbrPrint", false, "Do not print License Numbers"},
        {"NotRxPrint", false, "Do not print the \"Rx only\" line"},
        {"USDateTimeFormat", true, "Use the U.S. Date && Time bar code format."},
        {"CheckExpDate", false,
         "Do NOT allow printing of expiration dates on labels which have already expired."},
        {"ReversePrint", false, "Reverse print c, k, && s in Red Blood Cell antigen test results"},
        {"CheckAimSpot", false, "Print Aim Spot in the ABO-Rh quadrant."},
        {"AltRhEnabled", false, "Use alternative text for Rhesus factor text on ABO-Rh labels"},
        {"AltPIIRSeeCircularEnabled", false,
         "Use the text below in place of the intrinsic \"Properly Identify..\" and \"See circular\" text."},
    }};
    return keys;
}

PrintServerSettings::PrintServerSettings() {
    for (int i = 0; i < kBoolKeys; ++i) flags[i] = boolKeys()[i].def;
}

PrintServerSettings readSettings(const std::string &iniPath, std::string *error) {
    TProtIniFile ini(iniPath);
    // A load error still yields settings, with defaults for whatever could not be read; the
    // message tells the caller that saving is not possible here.
    if (error) {
        *error = ini.LoadError().empty()
                     ? std::string()
                     : "The settings file " + ini.LoadError() + "; it was left as it is and cannot be saved here.";
    }
    PrintServerSettings s;
    for (int i = 0; i < kBoolKeys; ++i) s.flags[i] = ini.ReadBool(kSection, boolKeys()[i].name, boolKeys()[i].def);
    s.altRhNeg = ini.ReadString(kSection, "AltRhNeg", "");
    s.altRhPos = ini.ReadString(kSection, "AltRhPos", "");
    // Memo lines are keys Line1 through Line<kMemoLines>, each empty when absent.
    for (int i = 1; i <= kMemoLines; ++i) s.memo.push_back(ini.ReadString(kSection, "Line" + std::to_string(i), ""));
    s.maxIdle = ini.ReadString(kSection, "MaxIdle", "0");
    s.passwordLease = ini.ReadString(kSection, "PasswordLease", "0");
    return s;
}

// Accepts one optional sign followed by at least one digit. "", "+" and "-" are refused; "007" and
// "-0" pass.
bool isIntegerText(std::string_view text) {
    if (!text.empty() && (text[0] == '+' || text[0] == '-')) text.remove_prefix(1);
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

// The sign is removed before from_chars, which does not take '+'. Digits are parsed into int32_t,
// so "2147483648" or "-2147483648" overflow and give nullopt.
std::optional<long> integerValue(std::string_view text) {
    if (!isIntegerText(text)) return std::nullopt;
    bool negative = text[0] == '-';
    if (text[0] == '+' || text[0] == '-') text.remove_prefix(1);
    int32_t v = 0;
    auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (r.ec != std::errc()) return std::nullopt;
    return negative ? -static_cast<long>(v) : static_cast<long>(v);
}

namespace {
struct RangeCheck {
    Field field;
    const std::string PrintServerSettings::*text;
    long low, high;
    const char *notInteger;
    const char *outOfRange;
};
// Each check names its field, the text member it reads, the inclusive range and its two messages.
const RangeCheck kChecks[] = {
    {Field::kMaxIdle, &PrintServerSettings::maxIdle, 0, 60, "Idle time must be an integer",
     "The idle time must be in the range 0 to 60"},
    {Field::kPasswordLease, &PrintServerSettings::passwordLease, 0, 365, "Password lease time must be an integer",
     "The password lease time must be in the range 0 to 365"},
};
}  // namespace

// Checks run in table order and return the first failure. "abc" in MaxIdle gives the integer
// message, and "61" or a text too large for int32_t gives the range message.
std::optional<CheckFailure> checkSettings(const PrintServerSettings &s) {
    for (const RangeCheck &c : kChecks) {
        const std::string &text = s.*(c.text);
        if (!isIntegerText(text)) return CheckFailure{c.field, c.notInteger};
        auto v = integerValue(text);
        if (!v || *v < c.low || *v > c.high) return CheckFailure{c.field, c.outOfRange};
    }
    return std::nullopt;
}

// Entries come out in a fixed order: flags up to AltRhEnabled, then AltRhNeg, AltRhPos,
// AltPIIRSeeCircularEnabled, the memo lines padded with empty text, MaxIdle and PasswordLease.
// saveSettings compares two such lists index by index.
std::vector<std::pair<std::string, std::string>> settingsEntries(const PrintServerSettings &s) {
    std::vector<std::pair<std::string, std::string>> e;
    auto flag = [&](int i) { e.emplace_back(boolKeys()[i].name, s.flags[i] ? "True" : "False"); };
    for (int i = 0; i <= kAltRhEnabled; ++i) flag(i);
    e.emplace_back("AltRhNeg", s.altRhNeg);
    e.emplace_back("AltRhPos", s.altRhPos);
    flag(kAltPIIRSeeCircularEnabled);
    for (int i = 0; i < kMemoLines; ++i)
        e.emplace_back("Line" + std::to_string(i + 1), i < static_cast<int>(s.memo.size()) ? s.memo[i] : "");
    e.emplace_back("MaxIdle", s.maxIdle);
    e.emplace_back("PasswordLease", s.passwordLease);
    return e;
}

FileWriter atomicWriter() {
    // Writes by updateSettingsFile with default FileSharing; the change callback gets the file's
    // current text and whether it exists.
    return [](const std::string &path, const SettingsChange &change, std::string *why) {
        return updateSettingsFile(path, FileSharing{}, change, why);
    };
}

bool saveSettings(const std::string &folder, const PrintServerSettings &shown, const PrintServerSettings &s,
                  const FileWriter &write, std::string *error) {
    std::string ini = iniPath(folder), bak = backupPath(folder);
    std::string why;
    // The backup is made only when the ini exists and no backup does yet, so it keeps the first
    // contents ever replaced.
    if (fileExists(ini) && !fileExists(bak)) {
        std::string old;
        if (readSettingsFile(ini, &old, &why) != SettingsRead::kRead) {
            *error = "The settings file " + ini + " " + why + "; the settings were not saved.";
            return false;
        }
        // The backup's change ignores what is there and returns the old text whole.
        if (!write(bak, [&](const std::string &, bool) { return std::optional<std::string>(old); }, &why)) {
            *error = "The backup " + bak + " could not be written; the settings were not saved.";
            return false;
        }
    }
    const auto before = settingsEntries(shown);
    const auto after = settingsEntries(s);
    TProtIniFile edits("");
    // A value that differs from what was shown is always written. An unchanged one goes through
    // WriteStringWhereMissing instead, so only the user's edits are set outright.
    for (size_t i = 0; i < after.size(); ++i) {
        const auto &[name, value] = after[i];
        if (value != before[i].second) edits.WriteString(kSection, name, value);
        else edits.WriteStringWhereMissing(kSection, name, value);
    }
    // The edits are applied to the file's text as found at write time, not to the text read when
    // the window opened.
    if (!write(ini, [&](const std::string &current, bool exists) { return edits.ApplyTo(current, exists); }, &why)) {
        *error = "The settings file " + ini + " could not be written (it " + why + "); it keeps its previous settings.";
        return false;
    }
    return true;
}

// The longest line of where the port comes from, as the window's other
// lines there.
constexpr int kPortLineWidth = 90;

ListeningPort listeningPort(const std::string &dataPath, const Installation &installation,
                            const std::string &installationFile) {
    const std::string conf = server::serverConfPath(dataPath);
    std::string confText, why;
    int error = 0;
    // No file: no Port there, as the server's first start finds it.
    if (!readRegularFile(conf, &confText, &why, &error, kMaxSettingsFileBytes) && error != ENOENT)
        return {"", "Where the print server listens cannot be told here: its own settings\n" + conf + " " + why +
                        "\n(its account and root read them)."};
    const server::ListenPort listen =
        server::listenPort(dataPath, confText, std::nullopt, std::optional<Installation>(installation),
                           installationFile);
    if (!listen.error.empty()) {
        // In lines the window shows as they are.
        std::string rest = "The print server does not start on it: " + listen.error + ".", lines;
        while (!rest.empty()) {
            bool noBreak = false;
            // wordWrap takes 0.9 of a character's width per character.
            std::string line = wordWrap(&rest, 1.0, kPortLineWidth * 0.9, &noBreak);
            if (noBreak) {  // a word longer than a line keeps one of its own
                // The unbreakable word runs up to the next blank. With no blank left, it takes the
                // whole rest and the loop ends.
                const size_t blank = rest.find(' ');
                line = rest.substr(0, blank);
                rest = blank == std::string::npos ? std::string() : rest.substr(blank + 1);
            }
            lines += (lines.empty() ? "" : "\n") + line;
        }
        return {"", lines};
    }
    // "ServerPort of FILE", "Port of FILE" or "the default port: ...", in
    // lines the window shows as they are.
    std::string from = listen.source;
    // A source starting "the " is capitalized, and its first " nor " loses its leading space to a
    // line break: "the default port: A nor B" becomes "The default port: A\nnor B".
    if (from.starts_with("the ")) {
        from[0] = 'T';
        if (const size_t nor = from.find(" nor "); nor != std::string::npos) from.replace(nor, 1, "\n");
    } else {
        from = "From " + from;
    }
    // The port goes back as decimal text, together with the explanation of where it comes from and
    // where it is changed.
    return {std::to_string(listen.port),
            from + ".\nIt is changed in " + installationFile +
                " (ServerPort),\nwhere this machine's clients look for it; Port of " + conf +
                "\nand --port on the print server's command line may name no other port; not in this window.\nA "
                "change holds from the service's next start."};
}

// Config lies under the data path, with its separators turned to slashes first.
std::string configFolder(const std::string &dataPath) { return resolvePath(toSlashes(dataPath), "Config"); }
std::string iniPath(const std::string &folder) { return joinPath(folder, resolveName(folder, kIniName)); }
std::string backupPath(const std::string &folder) { return joinPath(folder, resolveName(folder, kBackupName)); }

}  // namespace cv::settings
