#pragma once
// The print-server settings of the session ("PSS") and the statement texts
// built from them.
//
// The reply is lines of a key, "=" and a value, separated by CR; a key's
// value is that of its first line (case counts), the empty text when the key
// is missing.  Parsing is strict: a Boolean is an integer ("0" false, any
// other true) or True/False in any letter case; PasswordLease an integer.
// Anything else, a missing Boolean included, refuses the whole reply: one
// message names the key and its value and nothing is applied, so that a
// session never runs with half of its settings.
#include <optional>
#include <string>
#include <string_view>

namespace cv::client {

struct PrintServerSettings {
    bool gAutologousDonor = false;
    bool gNotRxOnlyPrint = false;
    bool gNotRegNmbrPrint = false, gNotLicNmbrPrint = false;
    bool gFDAComplianceAuthority = false;
    bool gUSDateTimeFormat = false;
    bool gCheckExpDate = false;
    bool gReversePrint = false;
    bool gCheckAimSpot = false;
    bool gAltRhEnabled = false;
    std::u16string gAltRhNeg, gAltRhPos;
    bool gAltPIIRSeeCircularEnabled = false;
    std::u16string gAltPIIRSeeCircularLine[6];
    std::u16string gPasswordLease;
};

// The value of key in a "PSS" reply ("" when missing).
std::u16string lookUpSetting(std::u16string_view reply, std::u16string_view key);

// A settings Boolean; nullopt when the text is none.
std::optional<bool> parseSettingBool(std::u16string_view text);
// A whole decimal integer with an optional sign; nullopt otherwise.
std::optional<long long> parseSettingInt(std::u16string_view text);

struct SettingsParse {
    std::optional<PrintServerSettings> settings;
    std::u16string error;  // when refused: names the key and its value
};
SettingsParse parseServerSettings(std::u16string_view reply);

// Stores settings in the session and builds gPIIRRxText and gPIIRRxText2D.
void applyServerSettings(const PrintServerSettings &settings);

// The intended-recipient statement as the linear label prints it (its
// lines, then "Rx only" under the FDA's wording unless switched off) and as
// the 2-D label prints it (the same joined by blanks, in lines of at most 45
// characters).
std::u16string statementText(const PrintServerSettings &s);
std::u16string statementText2D(const PrintServerSettings &s);

// The error box of a refused "PSS" request: the reply, CR LF, the request
// to log out and in again.
std::u16string settingsReadFailedMessage(std::u16string_view reply);

}  // namespace cv::client
