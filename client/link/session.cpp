/*
 * Defines the process-wide session state declared in session.h, with each variable's starting
 * value before log-in and the print-server settings fill them. Values left unset start empty,
 * false or zero.
 */
#include "client/link/session.h"

#include "protocol/wire.h"

namespace cv::client {

// The local machine, written with three digits an octet as gRemoteIP is kept.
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
// Filled from reservedChars() at start-up, so it holds backslash, "|" and double quote in that
// order until something changes it.
TStringArray gReservedChars = reservedChars();
bool gLastBlock = false;
std::u16string gFormatHelpTopic;

int gConnectTimeoutMs = 10000;
// The reply bound starts from the wire layer's own wait, so client and protocol use one default.
int gReplyTimeoutMs = wire::kReplyWaitMs;

bool gAutologousDonor = false;
bool gNotRxOnlyPrint = false;
bool gNotRegNmbrPrint = false;
bool gNotLicNmbrPrint = false;
bool gFDAComplianceAuthority = false;
bool gUSDateTimeFormat = false;
bool gCheckExpDate = false;
bool gReversePrint = false;
bool gCheckAimSpot = false;
bool gAltRhEnabled = false;
std::u16string gAltRhNeg;
std::u16string gAltRhPos;
bool gAltPIIRSeeCircularEnabled = false;
std::u16string gAltPIIRSeeCircularLine1;
std::u16string gAltPIIRSeeCircularLine2;
std::u16string gAltPIIRSeeCircularLine3;
std::u16string gAltPIIRSeeCircularLine4;
std::u16string gAltPIIRSeeCircularLine5;
std::u16string gAltPIIRSeeCircularLine6;
std::u16string gPasswordLease;
std::u16string gPIIRRxText;
std::u16string gPIIRRxText2D;

TStringArray reservedChars() { return {u"\\", u"|", u"\""}; }

}  // namespace cv::client
