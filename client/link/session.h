#pragma once
// The client's request records and its session state.
//
// Request records are the text forms of what a request carries: every field
// is a text, numbers and flags included.  The print records are declared
// from the verb tables (protocol/verb_fields.h), so their members are the
// verb's fields in wire order; fieldsOf() gives a record's fields in
// declaration order and namedFieldsOf() by name, as makeRequest takes them.
//
// Session state is process-wide and lives on the GUI thread only: where the
// print server is, who is logged in, the installation's and the print
// server's settings.  The request layer reads the connection and user
// variables on every request and writes gLastBlock.
#include <string>

#include <string_view>
#include <utility>
#include <vector>

#include "client/link/containers.h"
#include "protocol/verb_fields.h"

namespace cv::client {

#define CV_FIELD_DECLARE(name, ...) std::u16string name;
#define CV_FIELD_VALUE(name, ...) r.name,
#define CV_FIELD_NAMED(name, ...) {#name, r.name},

// Records of the client's own: a port definition (sent by "SPT" and "SXY")
// and a user (sent by the user verbs); each verb sends the fields its table
// names.  A unit-ID set keeps its flag characters, which "PUN" does not send.
#define CV_REC_PORT(X) X(PortNmbr) X(PortIntrfc) X(PortDesc) X(BaudRate) X(Prtr) X(CRC) X(XOffset) X(YOffset) X(FormCode)
#define CV_REC_USER(X) X(UserID) X(UserPassword) X(LastName) X(FirstName) X(MiddleInit) X(UniqueID) X(SecurityLvl) X(MenuSet)
#define CV_REC_UNIT_ID(X) CV_VERB_PUN(X) X(FlagCharacters)

// The print records: exactly the fields of their verbs' tables.
#define CV_REC_ABORH CV_VERB_PAB
#define CV_REC_ABORH_DATETIME CV_VERB_PAT
#define CV_REC_DATE CV_VERB_PDL
#define CV_REC_FACILITY CV_VERB_PFC
#define CV_REC_FACILITY_PROD CV_VERB_PFP
#define CV_REC_FULL_FACE CV_VERB_PFF
#define CV_REC_2D_FULL_FACE CV_VERB_PF2
#define CV_REC_PRODUCT CV_VERB_PPR
#define CV_REC_PRODUCT_DATE CV_VERB_PPD
#define CV_REC_CB_ABORH CV_VERB_PCA
#define CV_REC_CB_ABORH_DATE CV_VERB_LCA
#define CV_REC_CB_AUTOLOGOUS CV_VERB_CAL
#define CV_REC_CB_DONATION_ID CV_VERB_PCD
#define CV_REC_CB_EXPIRATION CV_VERB_PCE
#define CV_REC_CB_PRODUCT CV_VERB_PCP
#define CV_REC_INSTRUCTION CV_VERB_PIN
#define CV_REC_INTENDED_REC CV_VERB_PIR
#define CV_REC_MATCH_UNIT CV_VERB_MUR
#define CV_REC_WB CV_VERB_PWB
#define CV_REC_WALLET CV_VERB_PWC

#define CV_DECLARE_RECORD(Type, LIST)                                              \
    struct Type {                                                                  \
        LIST(CV_FIELD_DECLARE)                                                     \
    };                                                                             \
    inline TStringArray fieldsOf(const Type &r) { return TStringArray{LIST(CV_FIELD_VALUE)}; } \
    inline std::vector<std::pair<std::string_view, std::u16string>> namedFieldsOf(const Type &r) { \
        return {LIST(CV_FIELD_NAMED)};                                             \
    }

CV_DECLARE_RECORD(PortStruct, CV_REC_PORT)
CV_DECLARE_RECORD(UserRecStruct, CV_REC_USER)
// A central user as the synchronisation copies it ("USY"): no password.
CV_DECLARE_RECORD(UserCopyStruct, CV_VERB_USY)
CV_DECLARE_RECORD(PrintABORhStruct, CV_REC_ABORH)
CV_DECLARE_RECORD(PrintABORhDateTimeStruct, CV_REC_ABORH_DATETIME)
CV_DECLARE_RECORD(PrintDateStruct, CV_REC_DATE)
CV_DECLARE_RECORD(PrintFacilityStruct, CV_REC_FACILITY)
CV_DECLARE_RECORD(PrintFacilityProdStruct, CV_REC_FACILITY_PROD)
CV_DECLARE_RECORD(PrintFullFaceStruct, CV_REC_FULL_FACE)
CV_DECLARE_RECORD(Print2DFullFaceStruct, CV_REC_2D_FULL_FACE)
CV_DECLARE_RECORD(PrintProductStruct, CV_REC_PRODUCT)
CV_DECLARE_RECORD(PrintProductDateStruct, CV_REC_PRODUCT_DATE)
CV_DECLARE_RECORD(PrintCBABORhStruct, CV_REC_CB_ABORH)
CV_DECLARE_RECORD(PrintCBABORhDateStruct, CV_REC_CB_ABORH_DATE)
CV_DECLARE_RECORD(PrintCBAutologousStruct, CV_REC_CB_AUTOLOGOUS)
CV_DECLARE_RECORD(PrintCBDonationIDStruct, CV_REC_CB_DONATION_ID)
CV_DECLARE_RECORD(PrintCBExpirationDateStruct, CV_REC_CB_EXPIRATION)
CV_DECLARE_RECORD(PrintCBProductStruct, CV_REC_CB_PRODUCT)
CV_DECLARE_RECORD(PrintInstrctLblStruct, CV_REC_INSTRUCTION)
CV_DECLARE_RECORD(PrintIntendedRecStruct, CV_REC_INTENDED_REC)
CV_DECLARE_RECORD(PrintMatchUnitIntendedRecStruct, CV_REC_MATCH_UNIT)
CV_DECLARE_RECORD(PrintUnitIDStruct, CV_REC_UNIT_ID)
CV_DECLARE_RECORD(PrintWBStruct, CV_REC_WB)
CV_DECLARE_RECORD(PrintCustLblStruct, CV_REC_WB)
CV_DECLARE_RECORD(PrintWalletIDStruct, CV_REC_WALLET)

#undef CV_DECLARE_RECORD

// ---- Session state ----------------------------------------------------------

extern std::u16string gRemoteIP;    // print server in use, dotted (3 digits an octet)
extern std::u16string gRemotePort;  // its TCP port, decimal
extern std::u16string gPort;        // the print server on this machine
extern std::u16string gServerType;  // "Client", "Server", "Standalone", "Nonproduction"
extern std::u16string gDataPath;
extern std::u16string gPath;
extern std::u16string gPatchNumber;
extern std::u16string gBuildNumber;
extern std::u16string gClientDir;     // base of the "Data" lookup lists
extern std::u16string gUserID;        // goes into every request frame
extern std::u16string gUserPassword;  // kept for the automatic re-log-in
extern std::u16string gSecurityLvl;   // "0" to "3"
extern std::u16string gMenuSet;       // rights, one character a right, "0" allows
extern bool gLocalMode;
extern bool gMainFormCreated;
extern int gMaxIdle;  // idle minutes before log-out; 0 = never
extern bool gPasswordExpired;
extern TStringArray gReservedChars;  // backslash, "|", double quote
extern bool gLastBlock;              // the file block just read ended a line
extern std::u16string gFormatHelpTopic;

// Transport bounds (settings of this client; the defaults are long enough for
// a loaded server and short enough that an operator is not left waiting).
extern int gConnectTimeoutMs;  // connect, 10 s
extern int gReplyTimeoutMs;    // whole reply, 20 s

// Print-server settings of the session, set from the "PSS" reply by the
// main window's session set-up; the statement texts built from them.
extern bool gAutologousDonor;
extern bool gNotRxOnlyPrint;
extern bool gNotRegNmbrPrint;  // the facility blocks leave the registration number out
extern bool gNotLicNmbrPrint;  // and the licence number
extern bool gFDAComplianceAuthority;
extern bool gUSDateTimeFormat;
extern bool gCheckExpDate;
extern bool gReversePrint;
extern bool gCheckAimSpot;
extern bool gAltRhEnabled;
extern std::u16string gAltRhNeg;
extern std::u16string gAltRhPos;
extern bool gAltPIIRSeeCircularEnabled;
extern std::u16string gAltPIIRSeeCircularLine1;
extern std::u16string gAltPIIRSeeCircularLine2;
extern std::u16string gAltPIIRSeeCircularLine3;
extern std::u16string gAltPIIRSeeCircularLine4;
extern std::u16string gAltPIIRSeeCircularLine5;
extern std::u16string gAltPIIRSeeCircularLine6;
extern std::u16string gPasswordLease;
extern std::u16string gPIIRRxText;
extern std::u16string gPIIRRxText2D;

// The three reserved characters of the protocol, in their order.
TStringArray reservedChars();

}  // namespace cv::client
