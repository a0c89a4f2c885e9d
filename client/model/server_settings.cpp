/*
 * Turns the print server's "PSS" reply into a PrintServerSettings value, stores it in the session
 * globals and builds the two intended-recipient statement texts from it. parseServerSettings pulls
 * each key through lookUpSetting, checks the Booleans with parseSettingBool and PasswordLease with
 * parseSettingInt, and returns either the settings or one refusal text. Only a parse that
 * succeeded should reach applyServerSettings. It copies every field into its global, then derives
 * gPIIRRxText and gPIIRRxText2D from the same settings through statementLines and rxOnly.
 */
#include "client/model/server_settings.h"

#include "client/link/containers.h"
#include "client/link/session.h"
#include "common/str_funcs.h"

namespace cv::client {

// Walks CR-separated lines and drops one leading LF, so CR LF endings match too. A line must start
// with the key followed directly by "=", so key "Rh" does not match "RhNeg=1". The first matching
// line wins, and "Rh=" returns empty just as a missing key does.
std::u16string lookUpSetting(std::u16string_view reply, std::u16string_view key) {
    size_t start = 0;
    while (start <= reply.size()) {
        size_t end = reply.find(u'\r', start);
        if (end == std::u16string_view::npos) end = reply.size();
        std::u16string_view line = reply.substr(start, end - start);
        if (!line.empty() && line.front() == u'\n') line.remove_prefix(1);
        if (line.size() > key.size() && line.substr(0, key.size()) == key && line[key.size()] == u'=')
            return std::u16string(line.substr(key.size() + 1));
        start = end + 1;
    }
    return {};
}

std::optional<long long> parseSettingInt(std::u16string_view text) {
    // At most 18 digits may follow the sign, which keeps the value below 10^18 so it cannot
    // overflow a long long; an empty text or a sign alone gives nullopt.
    size_t i = (!text.empty() && (text[0] == u'-' || text[0] == u'+')) ? 1 : 0;
    if (i == text.size() || text.size() - i > 18) return std::nullopt;
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        value = value * 10 + (text[i] - u'0');
    }
    return text[0] == u'-' ? -value : value;
}

std::optional<bool> parseSettingBool(std::u16string_view text) {
    // Integers are tried first, so "0" is false and "-3" is true, and then True/False in any
    // letter case. The empty text of a missing key is neither, so it refuses.
    if (auto n = parseSettingInt(text)) return *n != 0;
    std::u16string upper = upperCase(text);
    if (upper == u"TRUE") return true;
    if (upper == u"FALSE") return false;
    return std::nullopt;
}

namespace {

std::u16string refusal(std::u16string_view key, std::u16string_view value, std::u16string_view kind) {
    return u"The print server setting " + std::u16string(key) + u" holds \"" + std::u16string(value) +
           u"\", which is not " + std::u16string(kind) + u".";
}

}  // namespace

SettingsParse parseServerSettings(std::u16string_view reply) {
    PrintServerSettings s;
    struct Flag {
        std::u16string_view key;
        bool *value;
    };
    // Each entry points into s, so the loop fills s in place; the first Boolean that does not
    // parse ends the whole parse with no settings.
    const Flag flags[] = {
        {u"AutologousDonor", &s.gAutologousDonor}, {u"NotRegNmbrPrint", &s.gNotRegNmbrPrint},
        {u"NotLicNmbrPrint", &s.gNotLicNmbrPrint},            {u"NotRxOnlyPrint", &s.gNotRxOnlyPrint},
        {u"FDAComplianceAuthority", &s.gFDAComplianceAuthority},
        {u"USDateTimeFormat", &s.gUSDateTimeFormat}, {u"CheckExpDate", &s.gCheckExpDate},
        {u"ReversePrint", &s.gReversePrint},       {u"CheckAimSpot", &s.gCheckAimSpot},
        {u"AltRhEnabled", &s.gAltRhEnabled},       {u"AltPIIRSeeCircularEnabled", &s.gAltPIIRSeeCircularEnabled},
    };
    for (const Flag &f : flags) {
        std::u16string value = lookUpSetting(reply, f.key);
        std::optional<bool> b = parseSettingBool(value);
        if (!b) return {std::nullopt, refusal(f.key, value, u"a valid Boolean value")};
        *f.value = *b;
    }
    // AltRhNeg, AltRhPos and the circular lines are taken as they stand and are empty when
    // missing; among the texts only PasswordLease is checked.
    s.gAltRhNeg = lookUpSetting(reply, u"AltRhNeg");
    s.gAltRhPos = lookUpSetting(reply, u"AltRhPos");
    // The keys run from AltPIIRSeeCircularLine1 to AltPIIRSeeCircularLine6, each built from the
    // digit '1' plus i.
    for (int i = 0; i < 6; ++i)
        s.gAltPIIRSeeCircularLine[i] =
            lookUpSetting(reply, u"AltPIIRSeeCircularLine" + std::u16string(1, char16_t(u'1' + i)));
    s.gPasswordLease = lookUpSetting(reply, u"PasswordLease");
    if (!parseSettingInt(s.gPasswordLease))
        return {std::nullopt, refusal(u"PasswordLease", s.gPasswordLease, u"a valid integer value")};
    return {s, {}};
}

namespace {

// The statement lines the library prints: lines 1 to 5 of the circular's
// own up to the first empty one when they are enabled, else the four
// standard lines.
std::vector<std::u16string> statementLines(const PrintServerSettings &s) {
    if (!s.gAltPIIRSeeCircularEnabled)
        return {u"Properly identify intended recipient.", u"See circular of information for indications,",
                u"contraindications, cautions, and methods of infusion.",
                u"This product may transmit infectious agents."};
    std::vector<std::u16string> lines;
    for (int i = 0; i < 5 && !s.gAltPIIRSeeCircularLine[i].empty(); ++i) lines.push_back(s.gAltPIIRSeeCircularLine[i]);
    return lines;
}

// "Rx only" prints under the FDA's wording unless it is switched off.
bool rxOnly(const PrintServerSettings &s) { return s.gFDAComplianceAuthority && !s.gNotRxOnlyPrint; }

}  // namespace

std::u16string statementText(const PrintServerSettings &s) {
    std::vector<std::u16string> lines = statementLines(s);
    if (rxOnly(s)) lines.push_back(u"Rx only");
    std::u16string out;
    // Lines are joined with CR LF and the text does not end with one; with no lines and no Rx
    // only, the result is empty.
    for (size_t i = 0; i < lines.size(); ++i) out += (i ? u"\r\n" : u"") + lines[i];
    return out;
}

std::u16string statementText2D(const PrintServerSettings &s) {
    std::string text;
    // Each line is trimmed and followed by one blank, so all lines run together as one text before
    // wrapping.
    for (const std::u16string &line : statementLines(s)) text += trimBoth(toWire(line)) + " ";
    if (rxOnly(s)) text += "Rx only";
    text = trimBoth(text);
    std::u16string out;
    std::string line;
    // An empty text gives an empty result. Otherwise wrapLine is called with width 45 and the loop
    // repeats while it returns true, each piece going on its own CR LF line.
    for (bool more = !text.empty(); more;) {
        more = wrapLine(&text, &line, 45);
        out += (out.empty() ? u"" : u"\r\n") + fromWire(line);
    }
    return out;
}

void applyServerSettings(const PrintServerSettings &s) {
    gAutologousDonor = s.gAutologousDonor;
    gNotRxOnlyPrint = s.gNotRxOnlyPrint;
    gNotRegNmbrPrint = s.gNotRegNmbrPrint;
    gNotLicNmbrPrint = s.gNotLicNmbrPrint;
    gFDAComplianceAuthority = s.gFDAComplianceAuthority;
    gUSDateTimeFormat = s.gUSDateTimeFormat;
    gCheckExpDate = s.gCheckExpDate;
    gReversePrint = s.gReversePrint;
    gCheckAimSpot = s.gCheckAimSpot;
    gAltRhEnabled = s.gAltRhEnabled;
    gAltRhNeg = s.gAltRhNeg;
    gAltRhPos = s.gAltRhPos;
    gAltPIIRSeeCircularEnabled = s.gAltPIIRSeeCircularEnabled;
    std::u16string *lines[] = {&gAltPIIRSeeCircularLine1, &gAltPIIRSeeCircularLine2, &gAltPIIRSeeCircularLine3,
                               &gAltPIIRSeeCircularLine4, &gAltPIIRSeeCircularLine5, &gAltPIIRSeeCircularLine6};
    for (int i = 0; i < 6; ++i) *lines[i] = s.gAltPIIRSeeCircularLine[i];
    gPasswordLease = s.gPasswordLease;
    // Built last and from s rather than from the globals, so both statements match the settings
    // just stored.
    gPIIRRxText = statementText(s);
    gPIIRRxText2D = statementText2D(s);
}

std::u16string settingsReadFailedMessage(std::u16string_view reply) {
    return std::u16string(reply) +
           u"\r\nAn error occured while reading Print Server Settings file.Please log out and log back in. If the "
           u"problem persists please contact a system administrator";
}

}  // namespace cv::client
