#include "client/link/session.h"

#include "protocol/wire.h"

namespace cv::client {

std::u16string gRemoteIP = u"127.000.000.001";
std::u16string gRemotePort;
std::u16string gPort;
std::u16string gServerType;
std::u16string gDataPath;
std::u16string gPath;
std::u16string gPatchNumber;
std::u16string gBuildNumber;
std::u16string gClientDir;
std::u16string gUserID;
std::u16string gUserPassword;
std::u16string gSecurityLvl;
std::u16string gMenuSet;
bool gLocalMode = false;
bool gMainFormCreated = false;
int gMaxIdle = 0;
bool gPasswordExpired = false;
TStringArray gReservedChars = reservedChars();
bool gLastBlock = false;
std::u16string gFormatHelpTopic;

int gConnectTimeoutMs = 10000;
int gReplyTimeoutMs = 20000;

bool gPssAutologousDonor = false;
bool gPssNotRegNmbrPrint = false;
bool gPssNotLicNmbrPrint = false;
bool gPssNotRxOnlyPrint = false;
bool gPssFDAComplianceAuthority = false;
bool gUSDateTimeFormat = false;
bool gCheckExpDate = false;
bool gPssReversePrint = false;
bool gPssCheckAimSpot = false;
bool gPssAltRhEnabled = false;
std::u16string gPssAltRhNeg;
std::u16string gPssAltRhPos;
bool gPssAltPIIRSeeCircularEnabled = false;
std::u16string gPssAltPIIRSeeCircularLine1;
std::u16string gPssAltPIIRSeeCircularLine2;
std::u16string gPssAltPIIRSeeCircularLine3;
std::u16string gPssAltPIIRSeeCircularLine4;
std::u16string gPssAltPIIRSeeCircularLine5;
std::u16string gPssAltPIIRSeeCircularLine6;
std::u16string gPssPasswordLease;

TStringArray reservedChars() { return {u"\\", u"|", u"\""}; }

namespace {
bool truth(std::u16string_view v) {
    auto u = upperCase(v);
    return u == u"1" || u == u"-1" || u == u"TRUE" || u == u"YES";
}
}  // namespace

int applyServerSettings(std::u16string_view reply) {
    struct Flag {
        const char *key;
        bool *var;
    };
    struct Text {
        const char *key;
        std::u16string *var;
    };
    static const Flag kFlags[] = {
        {"AutologousDonor", &gPssAutologousDonor},
        {"NotRegNmbrPrint", &gPssNotRegNmbrPrint},
        {"NotLicNmbrPrint", &gPssNotLicNmbrPrint},
        {"NotRxOnlyPrint", &gPssNotRxOnlyPrint},
        {"FDAComplianceAuthority", &gPssFDAComplianceAuthority},
        {"USDateTimeFormat", &gUSDateTimeFormat},
        {"CheckExpDate", &gCheckExpDate},
        {"ReversePrint", &gPssReversePrint},
        {"CheckAimSpot", &gPssCheckAimSpot},
        {"AltRhEnabled", &gPssAltRhEnabled},
        {"AltPIIRSeeCircularEnabled", &gPssAltPIIRSeeCircularEnabled},
    };
    static const Text kTexts[] = {
        {"AltRhNeg", &gPssAltRhNeg},
        {"AltRhPos", &gPssAltRhPos},
        {"AltPIIRSeeCircularLine1", &gPssAltPIIRSeeCircularLine1},
        {"AltPIIRSeeCircularLine2", &gPssAltPIIRSeeCircularLine2},
        {"AltPIIRSeeCircularLine3", &gPssAltPIIRSeeCircularLine3},
        {"AltPIIRSeeCircularLine4", &gPssAltPIIRSeeCircularLine4},
        {"AltPIIRSeeCircularLine5", &gPssAltPIIRSeeCircularLine5},
        {"AltPIIRSeeCircularLine6", &gPssAltPIIRSeeCircularLine6},
        {"PasswordLease", &gPssPasswordLease},
    };
    int stored = 0;
    for (const auto &[key, value] : wire::parseSettingsReply(toWire(reply))) {
        for (const auto &f : kFlags)
            if (key == f.key) *f.var = truth(fromWire(value)), ++stored;
        for (const auto &t : kTexts)
            if (key == t.key) *t.var = fromWire(value), ++stored;
    }
    return stored;
}

}  // namespace cv::client
