#pragma once
// The client's request records and its session state.
//
// Request records are the text forms of what a request carries: every field
// is a text, numbers and flags included.  The field lists below are the
// declaration order, which is also the order on the wire; fieldsOf() gives
// a record's fields in that order (the senders decide what they send).
//
// Session state is process-wide and lives on the GUI thread only: where the
// print server is, who is logged in, the installation's and the print
// server's settings.  The request layer reads the connection and user
// variables on every request and writes gLastBlock.
#include <string>

#include "client/link/containers.h"

namespace cv::client {

#define CV_FIELD_DECLARE(name) std::u16string name;
#define CV_FIELD_VALUE(name) r.name,

// Field groups of the print records.
#define CV_GROUP_FAC1(X) X(FacilityName1) X(FacCSZ1) X(LicName1) X(LicCSZ1) X(RegNumber1) X(LicNumber1)
#define CV_GROUP_FAC2(X) X(FacilityName2) X(FacCSZ2) X(LicName2) X(LicCSZ2) X(RegNumber2) X(LicNumber2)
#define CV_GROUP_COLL(X) X(CollMonth) X(CollDay) X(CollYear) X(CollHour) X(CollMinute) X(ERCollTimeFlag)
#define CV_GROUP_EXP(X) X(ExpMonth) X(ExpDay) X(ExpYear) X(ExpHour) X(ExpMinute) X(ERExpTimeFlag)
#define CV_GROUP_PROD(X)                                                                   \
    X(ICCBBAProdCode) X(DonTypeIntUseCode) X(UnitDivCode) X(UnknownCode1) X(UnknownVal1)   \
    X(UnknownCode2) X(UnknownVal2) X(UnknownCode3) X(UnknownVal3) X(UnknownCode4)          \
    X(UnknownVal4) X(UnknownCode5) X(UnknownVal5) X(UnknownCode6) X(UnknownVal6) X(AffQuestCode)
#define CV_GROUP_ABO(X) X(BloodTypeCode) X(DonCode) X(KellTestCode) X(AntiCcCode) X(AntiEeCode) X(MiltTestCode)
#define CV_GROUP_TEST(X) X(TestCode) X(TestMessage) X(ProcMessage)

#define CV_REC_PORT(X) X(PortNmbr) X(PortIntrfc) X(PortDesc) X(BaudRate) X(Prtr) X(CRC) X(XOffset) X(YOffset) X(FormCode)
#define CV_REC_USER(X) X(UserID) X(UserPassword) X(LastName) X(FirstName) X(MiddleInit) X(UniqueID) X(SecurityLvl) X(MenuSet)

#define CV_REC_ABORH(X) X(PortNmbr) CV_GROUP_ABO(X) X(NmbrOfLbls)
#define CV_REC_ABORH_DATETIME(X) \
    X(PortNmbr) CV_GROUP_ABO(X) X(ICCBBAProdCode) CV_GROUP_EXP(X) CV_GROUP_TEST(X) CV_GROUP_FAC2(X) X(NmbrOfLbls)
#define CV_REC_DATE(X) \
    X(PortNmbr) CV_GROUP_EXP(X) X(ICCBBAProdCode) CV_GROUP_TEST(X) CV_GROUP_FAC2(X) X(NmbrOfLbls)
#define CV_REC_FACILITY(X) X(PortNmbr) CV_GROUP_FAC1(X) X(NmbrOfLbls)
#define CV_REC_FACILITY_PROD(X) X(PortNmbr) CV_GROUP_COLL(X) CV_GROUP_FAC1(X) CV_GROUP_PROD(X) X(NmbrOfLbls)
#define CV_REC_FULL_FACE(X)                                                                     \
    X(PortNmbr) X(UnitNumber) CV_GROUP_FAC1(X) CV_GROUP_COLL(X) CV_GROUP_PROD(X) CV_GROUP_ABO(X) \
    CV_GROUP_EXP(X) CV_GROUP_TEST(X) CV_GROUP_FAC2(X) X(NmbrOfLbls)
#define CV_REC_2D_FULL_FACE(X)                                                                  \
    X(PortNmbr) X(UnitNumber) CV_GROUP_FAC1(X) CV_GROUP_COLL(X) CV_GROUP_PROD(X) CV_GROUP_ABO(X) \
    CV_GROUP_EXP(X) CV_GROUP_TEST(X) CV_GROUP_FAC2(X) X(OthrRegStaticText) X(QRCode) X(NmbrOfLbls)
#define CV_REC_PRODUCT(X) X(PortNmbr) CV_GROUP_PROD(X) X(NmbrOfLbls)
#define CV_REC_PRODUCT_DATE(X) \
    X(PortNmbr) CV_GROUP_PROD(X) CV_GROUP_EXP(X) CV_GROUP_TEST(X) CV_GROUP_FAC2(X) X(NmbrOfLbls)
#define CV_REC_CB_ABORH(X)                                                                    \
    X(PortNmbr) X(BloodType) X(ExpMonth) X(ExpDay) X(ExpYear) X(ExpHour) X(ExpMinute) X(LicName) \
    X(LicCSZ) X(LicNmbr) X(ProcMsg) X(FacName) X(FacCSZ) X(RegNmbr) X(BarCdFlg) X(NumbLabls)
#define CV_REC_CB_ABORH_DATE(X)                                                              \
    X(PortNmbr) X(BloodType) X(ExpMonthDay) X(ExpDayMonth) X(ExpYear) X(ExpHour) X(ExpMinute) \
    X(LicName) X(LicCSZ) X(LicNmbr) X(ProcMsg) X(FacName) X(FacCSZ) X(RegNmbr) X(BarCdFlg)   \
    X(NumbLabls)
#define CV_REC_CB_AUTOLOGOUS(X)                                                                \
    X(PortNmbr) X(ExpMonth) X(ExpDay) X(ExpYear) X(ExpHour) X(ExpMinute) X(PatientName)         \
    X(ABoRhText) X(ColDate) X(HospName) X(PatientID) X(LicName) X(LicCSZ) X(LicNmbr) X(ProcMsg) \
    X(FacName) X(FacCSZ) X(RegNmbr) X(BarCdFlg) X(NumbLabls)
#define CV_REC_CB_DONATION_ID(X) X(PortNmbr) X(FormatFile) X(BarCdNmbr) X(DonationNmbr)
#define CV_REC_CB_EXPIRATION(X) X(PortNmbr) X(EyeRead) X(BarCodedDte) X(NmbrOfLbls)
#define CV_REC_CB_PRODUCT(X)                                                                  \
    X(PortNumber) X(Title) X(Attribute1) X(Attribute2) X(Attribute3) X(ProductCode) X(InfoLine1) \
    X(InfoLine2) X(InfoLine3) X(InfoLine4) X(InfoLine5) X(NmbrOfLbls)
#define CV_REC_INSTRUCTION(X)                                                                    \
    X(PortNmbr) X(Title) X(Line1) X(Line2) X(Line3) X(Line4) X(Line5) X(Line6) X(Line7) X(Line8) \
    X(Line9) X(Line10) X(Justify) X(NmbrOfLbls)
#define CV_REC_INTENDED_REC(X)                                                                  \
    X(PortNmbr) X(Patient) X(IDNmbr) X(Hospital) X(BDate) X(CDate) X(ProductCode)               \
    X(IrradiatedFlag) X(LeukoRedFlag) X(OtherProd) X(BloodRelCode) X(DonTypeCode) X(NmbrOfLbls)
#define CV_REC_MATCH_UNIT(X)                                                                  \
    X(PortNmbr) X(UnitNumber) X(ProductCode) X(MatchUnitLine1) X(MatchUnitLine2) X(PatientName) \
    X(PatientBirthM) X(PatientBirthD) X(PatientBirthY) X(PatientID) X(IntendedRec1) X(IntendedRec2)
#define CV_REC_UNIT_ID(X) \
    X(PortNmbr) X(FormatFile) X(FacilityCode) X(CollectionYear) X(SequenceNmbr) X(FlagCharacters) X(CheckDigit)
#define CV_REC_WB(X) X(PortNmbr) X(FormatFile) X(WBData)
#define CV_REC_WALLET(X)                                                                         \
    X(PortNmbr) X(Title) X(Subtitle) X(FacName) X(FacAddress) X(FacCSZ) X(PhoneDesc1) X(Phone1)   \
    X(PhoneDesc2) X(Phone2) X(Footer) X(DonName) X(DonAddress1) X(DonAddress2) X(DonCSZ) X(DonPhone) \
    X(DonIDNmbr) X(DonBloodType) X(NmbrOfLbls)

#define CV_DECLARE_RECORD(Type, LIST)                                              \
    struct Type {                                                                  \
        LIST(CV_FIELD_DECLARE)                                                     \
    };                                                                             \
    inline TStringArray fieldsOf(const Type &r) { return TStringArray{LIST(CV_FIELD_VALUE)}; }

CV_DECLARE_RECORD(PortStruct, CV_REC_PORT)
CV_DECLARE_RECORD(UserRecStruct, CV_REC_USER)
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

// Transport bounds (settings of this client; the defaults are the design's).
extern int gConnectTimeoutMs;  // connect, 10 s
extern int gReplyTimeoutMs;    // whole reply, 20 s

// Print-server settings of the session, set from the "PSS" reply by the
// main window's session set-up; the statement texts built from them.
extern bool gAutologousDonor;
extern bool gNotRxOnlyPrint;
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
