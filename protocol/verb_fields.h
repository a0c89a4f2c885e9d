#pragma once
// The fields of every request verb, in wire order, each with its limit:
// the one list of what a request carries.  protocol/verbs.cpp turns these
// lists into the verb tables both ends read; the client declares its print
// records from the same lists, so a record's members are the verb's fields.
//
// Each list is X(name, limit).  Limits (see protocol/verbs.h):
//   Text            any text; the library record it fills bounds its length
//   TextMax(n)      at most n bytes
//   Escaped         one value with backslash escapes
//   List            escaped items joined with "|"
//   Rest            the rest of the request text, unquoted (TCR only)
//   Optional        a text that may be left off the end of the request
//   OptionalEscaped the same, with backslash escapes
//   Num(lo, hi)     a whole number in lo..hi; empty is 0
//   NumReq(lo, hi)  a whole number in lo..hi; empty is refused
//   Digits(n, hi)   at most n digits (leading zeros allowed, nothing else)
//                   of a number in 0..hi; empty is 0
//   Port            a printer port, 1..64
//   Count           a label count, 1..9999 (the client's four-digit field);
//                   empty is one label
//   Flag            "T" or "F" (also "1"/"0", "True"/"False"); empty is "F"

// ---- Groups shared by the print verbs ----------------------------------------

#define CV_GROUP_FAC1(X) \
    X(FacilityName1, Text) X(FacCSZ1, Text) X(LicName1, Text) X(LicCSZ1, Text) X(RegNumber1, Text) X(LicNumber1, Text)
#define CV_GROUP_FAC2(X) \
    X(FacilityName2, Text) X(FacCSZ2, Text) X(LicName2, Text) X(LicCSZ2, Text) X(RegNumber2, Text) X(LicNumber2, Text)
#define CV_GROUP_COLL(X)                                                                                  \
    X(CollMonth, Num(0, 12)) X(CollDay, Num(0, 31)) X(CollYear, Num(0, 9999)) X(CollHour, Num(0, 23)) \
    X(CollMinute, Num(0, 59)) X(ERCollTimeFlag, Flag)
#define CV_GROUP_EXP(X)                                                                                       \
    X(ExpMonth, Num(0, 12)) X(ExpDay, Num(0, 31)) X(ExpYear, Num(0, 9999)) X(ExpHour, Num(0, 23)) X(ExpMinute, \
                                                                                                  Num(0, 59)) \
    X(ERExpTimeFlag, Flag)
#define CV_GROUP_PROD(X)                                                                                        \
    X(ICCBBAProdCode, Text) X(DonTypeIntUseCode, Text) X(UnitDivCode, Text) X(UnknownCode1, Text)              \
    X(UnknownVal1, Text) X(UnknownCode2, Text) X(UnknownVal2, Text) X(UnknownCode3, Text) X(UnknownVal3, Text) \
    X(UnknownCode4, Text) X(UnknownVal4, Text) X(UnknownCode5, Text) X(UnknownVal5, Text) X(UnknownCode6, Text) \
    X(UnknownVal6, Text) X(AffQuestCode, Text)
#define CV_GROUP_ABO(X)                                                                                       \
    X(BloodTypeCode, Num(0, 99)) X(DonCode, Text) X(KellTestCode, Num(0, 2)) X(AntiCcCode, Num(0, 4))       \
    X(AntiEeCode, Num(0, 4)) X(MiltTestCode, Num(0, 2))
#define CV_GROUP_TEST(X) X(TestCode, Text) X(TestMessage, Text) X(ProcMessage, Text)
// The licensee, processing message, facility, registration number and date
// bar-code flag of the Codabar ABO/Rh and autologous labels.  The flag goes
// to the library as sent.
#define CV_GROUP_CB_LICENSEE(X)                                                                          \
    X(LicName, Text) X(LicCSZ, Text) X(LicNmbr, Text) X(ProcMsg, Text) X(FacName, Text) X(FacCSZ, Text) \
    X(RegNmbr, Text) X(BarCdFlg, Text)
#define CV_GROUP_CB_TIME(X) X(ExpYear, Text) X(ExpHour, Text) X(ExpMinute, Text)

// ---- Print verbs --------------------------------------------------------------

#define CV_VERB_PAB(X) X(PortNmbr, Port) CV_GROUP_ABO(X) X(NmbrOfLbls, Count)
#define CV_VERB_PAT(X)                                                                                 \
    X(PortNmbr, Port) CV_GROUP_ABO(X) X(ICCBBAProdCode, Text) CV_GROUP_EXP(X) CV_GROUP_TEST(X) CV_GROUP_FAC2(X) \
    X(NmbrOfLbls, Count)
#define CV_VERB_PDL(X) \
    X(PortNmbr, Port) CV_GROUP_EXP(X) X(ICCBBAProdCode, Text) CV_GROUP_TEST(X) CV_GROUP_FAC2(X) X(NmbrOfLbls, Count)
#define CV_VERB_PFC(X) X(PortNmbr, Port) CV_GROUP_FAC1(X) X(NmbrOfLbls, Count)
#define CV_VERB_PFP(X) X(PortNmbr, Port) CV_GROUP_COLL(X) CV_GROUP_FAC1(X) CV_GROUP_PROD(X) X(NmbrOfLbls, Count)
// The linear full face; "PFT" (2-D transition) carries the same fields.
#define CV_VERB_PFF(X)                                                                                  \
    X(PortNmbr, Port) X(UnitNumber, Text) CV_GROUP_FAC1(X) CV_GROUP_COLL(X) CV_GROUP_PROD(X) CV_GROUP_ABO(X) \
    CV_GROUP_EXP(X) CV_GROUP_TEST(X) CV_GROUP_FAC2(X) X(NmbrOfLbls, Count)
#define CV_VERB_PF2(X)                                                                                  \
    X(PortNmbr, Port) X(UnitNumber, Text) CV_GROUP_FAC1(X) CV_GROUP_COLL(X) CV_GROUP_PROD(X) CV_GROUP_ABO(X) \
    CV_GROUP_EXP(X) CV_GROUP_TEST(X) CV_GROUP_FAC2(X) X(OthrRegStaticText, Text) X(QRCode, Text)          \
    X(NmbrOfLbls, Count)
#define CV_VERB_PPR(X) X(PortNmbr, Port) CV_GROUP_PROD(X) X(NmbrOfLbls, Count)
#define CV_VERB_PPD(X) \
    X(PortNmbr, Port) CV_GROUP_PROD(X) CV_GROUP_EXP(X) CV_GROUP_TEST(X) CV_GROUP_FAC2(X) X(NmbrOfLbls, Count)
#define CV_VERB_PCA(X)                                                                                 \
    X(PortNmbr, Port) X(BloodType, Text) X(ExpMonth, Text) X(ExpDay, Text) CV_GROUP_CB_TIME(X) \
    CV_GROUP_CB_LICENSEE(X) X(NumbLabls, Count)
// ExpMonthDay and ExpDayMonth: the month's name first for a month-first
// bar code, the day's number first for a day-first one.
#define CV_VERB_LCA(X)                                                                                        \
    X(PortNmbr, Port) X(BloodType, Text) X(ExpMonthDay, Text) X(ExpDayMonth, Text) CV_GROUP_CB_TIME(X) \
    CV_GROUP_CB_LICENSEE(X) X(NumbLabls, Count)
#define CV_VERB_CAL(X)                                                                                         \
    X(PortNmbr, Port) X(ExpMonth, Text) X(ExpDay, Text) CV_GROUP_CB_TIME(X) X(PatientName, Text)              \
    X(ABoRhText, Text) X(ColDate, Text) X(HospName, Text) X(PatientID, Text) CV_GROUP_CB_LICENSEE(X) \
    X(NumbLabls, Count)
#define CV_VERB_PCD(X) X(PortNmbr, Port) X(FormatFile, Text) X(BarCdNmbr, Text) X(DonationNmbr, Text)
#define CV_VERB_PCE(X) X(PortNmbr, Port) X(EyeRead, Text) X(BarCodedDte, Text) X(NmbrOfLbls, Count)
#define CV_VERB_PCP(X)                                                                                         \
    X(PortNumber, Port) X(Title, Text) X(Attribute1, Text) X(Attribute2, Text) X(Attribute3, Text)            \
    X(ProductCode, Text) X(InfoLine1, Text) X(InfoLine2, Text) X(InfoLine3, Text) X(InfoLine4, Text) \
    X(InfoLine5, Text) X(NmbrOfLbls, Count)
// Justify: "0" left, "1" centred, "-1" neither (printed left-aligned).
#define CV_VERB_PIN(X)                                                                                      \
    X(PortNmbr, Port) X(Title, Text) X(Line1, Text) X(Line2, Text) X(Line3, Text) X(Line4, Text)           \
    X(Line5, Text) X(Line6, Text) X(Line7, Text) X(Line8, Text) X(Line9, Text) X(Line10, Text) \
    X(Justify, Num(-1, 1)) X(NmbrOfLbls, Count)
// ProductCode 0 none or 1..6; BloodRelCode 0 not specified, 1 no, 2 yes;
// DonTypeCode 0 none or 1..4.
#define CV_VERB_PIR(X)                                                                                       \
    X(PortNmbr, Port) X(Patient, Text) X(IDNmbr, Text) X(Hospital, Text) X(BDate, Text) X(CDate, Text)      \
    X(ProductCode, Num(0, 6)) X(IrradiatedFlag, Flag) X(LeukoRedFlag, Flag) X(OtherProd, Text)           \
    X(BloodRelCode, Num(0, 2)) X(DonTypeCode, Num(0, 4)) X(NmbrOfLbls, Count)
// One label: the request has no count.
#define CV_VERB_MUR(X)                                                                                         \
    X(PortNmbr, Port) X(UnitNumber, Text) X(ProductCode, Text) X(MatchUnitLine1, Text) X(MatchUnitLine2, Text) \
    X(PatientName, Text) X(PatientBirthM, Text) X(PatientBirthD, Text) X(PatientBirthY, Text)                 \
    X(PatientID, Text) X(IntendedRec1, Text) X(IntendedRec2, Text)
// One set as its format file lays it out; each label's flag characters come
// from the file.
#define CV_VERB_PUN(X)                                                                                        \
    X(PortNmbr, Port) X(FormatFile, Text) X(FacilityCode, Text) X(CollectionYear, Text) X(SequenceNmbr, Text) \
    X(CheckDigit, Text)
// A wristband or a custom label from its template file; WBData holds the
// values separated by "|".
#define CV_VERB_PWB(X) X(PortNmbr, Port) X(FormatFile, Text) X(WBData, Text)
#define CV_VERB_PWC(X)                                                                                       \
    X(PortNmbr, Port) X(Title, Text) X(Subtitle, Text) X(FacName, Text) X(FacAddress, Text) X(FacCSZ, Text) \
    X(PhoneDesc1, Text) X(Phone1, Text) X(PhoneDesc2, Text) X(Phone2, Text) X(Footer, Text)                 \
    X(DonName, Text) X(DonAddress1, Text) X(DonAddress2, Text) X(DonCSZ, Text) X(DonPhone, Text)            \
    X(DonIDNmbr, Text) X(DonBloodType, Text) X(NmbrOfLbls, Count)

// ---- Library frame: version, settings, ports, stamps, files, log ----------------

#define CV_VERB_NONE(X)
#define CV_VERB_PORT(X) X(PortNmbr, Port)
// The printer model travels before the baud rate; the CRC flag comes as
// "T"/"F" from the port window and as "0"/"1" from older senders.
#define CV_VERB_SPT(X)                                                                                     \
    X(PortNmbr, Port) X(PortIntrfc, Text) X(PortDesc, Escaped) X(Prtr, NumReq(0, 4)) X(BaudRate, Num(0, 1000000)) \
    X(CRC, Flag) X(FormCode, Num(0, 255))
// Offsets in millimetres: -999.99 .. 999.99, at most two decimals.
#define CV_VERB_SXY(X) X(PortNmbr, Port) X(XOffset, Text) X(YOffset, Text)
#define CV_VERB_GDT(X) X(Folder, Text) X(FileName, Text)
#define CV_VERB_SDT(X) X(Folder, Text) X(FileName, Text) X(Stamp, TextMax(17))
// After: the last name of the page before, to list the names that follow
// it (left off: the first page, as a client of one reply asks).
#define CV_VERB_DIR(X) X(Folder, Text) X(After, OptionalEscaped)
#define CV_VERB_FRB(X) X(FileName, Text)
#define CV_VERB_FILE_HANDLE(X) X(Handle, NumReq(INT32_MIN, INT32_MAX))
// The month "YYYYMM" and the line number from 1.
#define CV_VERB_LFR(X) X(LogMonth, TextMax(6)) X(LineNmbr, NumReq(1, UINT32_MAX))

// ---- Users -------------------------------------------------------------------------

#define CV_VERB_LGI(X) X(UserID, Text) X(UserPassword, Text)
// Without a user: the acting user logs out.
#define CV_VERB_LGO(X) X(UserID, Optional)
#define CV_VERB_USER_ID(X) X(UserID, Text)
#define CV_VERB_UFR(X) X(RecordNmbr, NumReq(1, INT32_MAX))
#define CV_VERB_USER_RECORD(X)                                                                             \
    X(UserID, Text) X(UserPassword, Text) X(LastName, Escaped) X(FirstName, Escaped) X(MiddleInit, Escaped) \
    X(UniqueID, Escaped) X(SecurityLvl, Text) X(MenuSet, Text)
// A user of the central server copied to a "Client" installation's own
// server by the synchronisation: every field of the record but the
// password and its history (dates YYYYMMDD).
#define CV_VERB_USY(X)                                                                                    \
    X(UserID, Text) X(LastName, Escaped) X(FirstName, Escaped) X(MiddleInit, Escaped) X(UniqueID, Escaped) \
    X(SecurityLvl, Text) X(StartDate, TextMax(8)) X(ChangeDate, TextMax(8)) X(Memo, Escaped)             \
    X(PassChgDate, TextMax(8)) X(MenuSet, Text)
// The password of a log-in that the central server has just accepted,
// handed to the workstation's own server (its verifier is kept there).
#define CV_VERB_UPC(X) X(UserID, Text) X(UserPassword, Text)

// ---- Tables and rows -----------------------------------------------------------------

#define CV_VERB_TCR(X) X(TableName, Text) X(Definition, Rest)
#define CV_VERB_TABLE(X) X(TableName, Text)
#define CV_VERB_ROW(X) X(TableName, Text) X(ColumnNames, List) X(Values, List)
// Puts the side table (protocol/table_copy.h), which must hold exactly
// RowCount rows, in the place of TableName in one step.
#define CV_VERB_TRP(X) X(TableName, Text) X(RowCount, NumReq(0, INT32_MAX))

// ---- Products --------------------------------------------------------------------------

#define CV_VERB_PRODUCT_CODE(X) X(ProductCode, Text)
// The 12-character search key; "?" matches any character.
#define CV_VERB_FPM(X) X(SearchKey, Text)
// The columns of the product table "AltPCode", in order.  ProdLife is
// stored as a number: the product editor's digits, or a stored value padded
// with "0" to 11 characters; the print side reads it as a 32-bit number.
#define CV_VERB_SPD(X)                                                                                         \
    X(ICCBBAProdCode, Text) X(CorvProdCode, Text) X(ProdDescription, Text) X(Modifier, Text)                  \
    X(ComponentClass, Text) X(AdditiveSolution, Text) X(Attributes, Text) X(MfrCaution, Text)                 \
    X(AddAttributes, Text) X(TestMessage, Text) X(PrintReverseTM, Text) X(VolCode1, Text) X(VolPrompt1, Text) \
    X(VolRngLow1, Text) X(VolRngHigh1, Text) X(VolCode2, Text) X(VolPrompt2, Text) X(VolRngLow2, Text)        \
    X(VolRngHigh2, Text) X(VolCode3, Text) X(VolPrompt3, Text) X(VolRngLow3, Text) X(VolRngHigh3, Text)       \
    X(VolCode4, Text) X(VolPrompt4, Text) X(VolRngLow4, Text) X(VolRngHigh4, Text) X(VolCode5, Text)          \
    X(VolPrompt5, Text) X(VolRngLow5, Text) X(VolRngHigh5, Text) X(VolCode6, Text) X(VolPrompt6, Text)        \
    X(VolRngLow6, Text) X(VolRngHigh6, Text) X(ProdLife, Digits(11, INT32_MAX)) X(ProdLifeUnit, Text)  \
    X(RequiredDateCode, Text)

// ---- Every verb and its list -----------------------------------------------------------

#define CV_EVERY_VERB(V)                                                                                  \
    V(VER, CV_VERB_NONE) V(PSS, CV_VERB_NONE) V(GPT, CV_VERB_PORT) V(GXY, CV_VERB_PORT)                     \
    V(SPT, CV_VERB_SPT) V(SXY, CV_VERB_SXY) V(GDT, CV_VERB_GDT) V(SDT, CV_VERB_SDT) V(DIR, CV_VERB_DIR)     \
    V(FRB, CV_VERB_FRB) V(FRD, CV_VERB_FILE_HANDLE) V(FRF, CV_VERB_FILE_HANDLE) V(LFR, CV_VERB_LFR)       \
    V(LGI, CV_VERB_LGI) V(LGO, CV_VERB_LGO) V(UGT, CV_VERB_USER_ID) V(UFR, CV_VERB_UFR)                     \
    V(UAD, CV_VERB_USER_RECORD) V(UCH, CV_VERB_USER_RECORD) V(UDE, CV_VERB_USER_ID) V(URE, CV_VERB_USER_ID) \
    V(TCR, CV_VERB_TCR) V(TDF, CV_VERB_TABLE) V(TRM, CV_VERB_TABLE) V(RAD, CV_VERB_ROW) V(RCH, CV_VERB_ROW) \
    V(RDE, CV_VERB_ROW) V(RGE, CV_VERB_ROW) V(RNX, CV_VERB_ROW) V(GPD, CV_VERB_PRODUCT_CODE)               \
    V(FPM, CV_VERB_FPM) V(SPD, CV_VERB_SPD) V(DPR, CV_VERB_PRODUCT_CODE) V(PAB, CV_VERB_PAB)               \
    V(PAT, CV_VERB_PAT) V(PDL, CV_VERB_PDL) V(PFC, CV_VERB_PFC) V(PFP, CV_VERB_PFP) V(PFF, CV_VERB_PFF)     \
    V(PF2, CV_VERB_PF2) V(PFT, CV_VERB_PFF) V(PPR, CV_VERB_PPR) V(PPD, CV_VERB_PPD) V(PCA, CV_VERB_PCA)     \
    V(LCA, CV_VERB_LCA) V(CAL, CV_VERB_CAL) V(PCD, CV_VERB_PCD) V(PCE, CV_VERB_PCE) V(PCP, CV_VERB_PCP)     \
    V(PIN, CV_VERB_PIN) V(PIR, CV_VERB_PIR) V(MUR, CV_VERB_MUR) V(PUN, CV_VERB_PUN) V(PWB, CV_VERB_PWB)     \
    V(PWC, CV_VERB_PWC) V(TRP, CV_VERB_TRP) V(USY, CV_VERB_USY) V(UPC, CV_VERB_UPC)
