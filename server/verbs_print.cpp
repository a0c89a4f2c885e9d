// Print verbs: each fills the library's label record from the request's
// text fields and calls its print function.  "~" is refused in every field
// before any of this runs (the dispatcher), the port must be 1..64, numbers
// must be numbers in their range, flags "T" or "F" and texts must fit their
// fields (702 otherwise); an empty label count prints one label.  Product
// records come from the product's row of "AltPCode" in the current layout,
// completed by the request's donation type, divisions, volume answers and
// statement answer.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>

#include "protocol/wire.h"
#include "cv_print.h"
#include "cv_print_ancillary.h"
#include "cv_print_fullface.h"
#include "cv_print_product.h"
#include "cv_products.h"
#include "server/dispatcher.h"
#include "server/library_api.h"
#include "server/print_fields.h"
#include "server/rights.h"

namespace cv::server {
namespace {

template <typename F>
F exportOf(const char *name) {
    return reinterpret_cast<F>(findExport(name));
}

std::string result(int rc) { return rc == 0 ? wire::ackReply() : libraryError(rc); }

// Field groups of the print requests, read from their first field on.

// ABO: BloodTypeCode, DonCode, KellTestCode, AntiCcCode, AntiEeCode,
// MiltTestCode
void readAbo(FieldReader &r, size_t i, ABOStruct *abo) {
    abo->BloodType = r.u16(i, 0, 99);
    r.text(i + 1, abo->DonationCode);
    abo->Kell = r.u16(i + 2, 0, 2);
    abo->AntiCc = r.u16(i + 3, 0, 4);
    abo->AntiEe = r.u16(i + 4, 0, 4);
    abo->Miltenberger = r.u16(i + 5, 0, 2);
}

// FAC: name, city-state-ZIP, licensee name and city-state-ZIP,
// registration number, licence number
void readFacility(FieldReader &r, size_t i, FacilityStruct *f) {
    r.text(i, f->Name);
    r.text(i + 1, f->CityStateZip);
    r.text(i + 2, f->LicenseeName);
    r.text(i + 3, f->LicenseeCityStateZip);
    r.text(i + 4, f->RegNo);
    r.text(i + 5, f->LicNo);
}

// COLL, EXP: month, day, year, hour, minute, time flag; empty numbers are
// 0 (no date, no time).
void readDate(FieldReader &r, size_t i, DateTimeStruct *d) {
    d->Month = r.u16(i, 0, 12);
    d->Day = r.u16(i + 1, 0, 31);
    d->Year = r.u16(i + 2, 0, 9999);
    d->Hour = r.u16(i + 3, 0, 23);
    d->Minute = r.u16(i + 4, 0, 59);
    d->TimeFlag = r.flag(i + 5) ? 1 : 0;
}

// TEST: test code and message into the expiration record, the processing
// legend into the processing facility.
void readTest(FieldReader &r, size_t i, DateTimeStruct *expiration, FacilityStruct *processing) {
    r.text(i, expiration->TestCode);
    r.text(i + 1, expiration->TestMsg);
    r.text(i + 2, processing->ProcessMsg);
}

// UnitNumber: facility code (5), year (2), sequence (6), optional flag
// characters (2) and the check character (1), joined; empty for none.
void readUnitNumber(FieldReader &r, size_t i, UnitNumberStruct *u, FacilityStruct *collection) {
    const std::string &din = r.at(i);
    if (din.empty()) return;
    if (din.size() != 14 && din.size() != 16) {
        r.fail();
        return;
    }
    auto put = [](char *dest, size_t size, std::string_view text) {
        std::memcpy(dest, text.data(), std::min(size - 1, text.size()));
    };
    put(u->FacilityCode, sizeof u->FacilityCode, din.substr(0, 5));
    put(u->CollYear, sizeof u->CollYear, din.substr(5, 2));
    put(u->SeqNmbr, sizeof u->SeqNmbr, din.substr(7, 6));
    if (din.size() == 16) put(u->FlagDgts, sizeof u->FlagDgts, din.substr(13, 2));
    put(u->ISOChkDgt, sizeof u->ISOChkDgt, din.substr(din.size() - 1));
    // The collection facility is the one the number names.
    put(collection->WorldCode, sizeof collection->WorldCode, din.substr(0, 5));
}

// A product row value into a character field that keeps its NUL; a value
// longer than the field (a table defined wider than the record) is cut.
template <size_t N>
void putCut(char (&dest)[N], const std::string &value) {
    std::memset(dest, 0, N);
    std::memcpy(dest, value.data(), std::min(N - 1, value.size()));
}

// PROD: ICCBBAProdCode, DonTypeIntUseCode, UnitDivCode, UnknownCode1,
// UnknownVal1 ... UnknownCode6, UnknownVal6, AffQuestCode.  The product's
// own fields come from its row in "AltPCode" (current layout); the request
// adds the donation type, the divisions, the volume answers and the answer
// to the statement question.  0, or the library's code when the product
// cannot be read (an empty code reads none).
int readProduct(FieldReader &r, size_t i, NewProdStruct *p) {
    const std::string &code = r.at(i);
    if (!code.empty()) {
        if (!fitsRowText({code})) {
            r.fail();
            return 0;
        }
        std::vector<char> names(4097, 0), values(4097, 0);
        int rc = exportOf<decltype(&CVGetProdInfo)>("CVGetProdInfo")("", code.c_str(), names.data(),
                                                                     values.data());
        if (rc != 0) return rc;
        std::vector<std::string> n = splitRowText(names.data()), v = splitRowText(values.data());
        std::map<std::string, std::string> row;
        for (size_t k = 0; k < n.size() && k < v.size(); ++k) row[n[k]] = v[k];
        putCut(p->ICCBBACode, row["ICCBBAProdCode"]);
        putCut(p->CorvProdCode, row["CorvProdCode"]);
        putCut(p->ProdDesc, row["ProdDescription"]);
        putCut(p->Modifier, row["Modifier"]);
        putCut(p->ComponentClass, row["ComponentClass"]);
        putCut(p->AdditiveSol, row["AdditiveSolution"]);
        putCut(p->Attributes, row["Attributes"]);
        putCut(p->MfrUseCode, row["MfrCaution"]);
        putCut(p->AddAttributes, row["AddAttributes"]);
        putCut(p->TestMessage, row["TestMessage"]);
        putCut(p->PrintReverseTM, row["PrintReverseTM"]);
        for (int g = 0; g < 6; ++g) {
            std::string n1 = std::to_string(g + 1);
            VolPromptStruct &vp = p->VolPrompts[g];
            putCut(vp.VolCode, row["VolCode" + n1]);
            putCut(vp.VolPrompt, row["VolPrompt" + n1]);
            putCut(vp.RngLow, row["VolRngLow" + n1]);
            putCut(vp.RngHigh, row["VolRngHigh" + n1]);
        }
        long life = 0;
        parseNumber(row["ProdLife"], 0, 2147483647L, &life);
        p->ProdLife = static_cast<int32_t>(life);
        putCut(p->ProdLifeUnit, row["ProdLifeUnit"]);
        putCut(p->RequiredDateCode, row["RequiredDateCode"]);
    }
    r.cText(i + 1, p->DonationCode);
    const std::string &div = r.at(i + 2);
    if (div.size() == 2) {
        p->Division1Code[0] = div[0];
        p->Division2Code[0] = div[1];
    } else if (!div.empty()) {
        r.fail();
    }
    // A volume group the request names (the split volume "2" among them)
    // takes the request's code; its answer is the request's value.
    for (int g = 0; g < 6; ++g) {
        VolPromptStruct &vp = p->VolPrompts[g];
        const size_t at = i + 3 + 2 * static_cast<size_t>(g);
        if (!r.at(at).empty()) {
            r.cText(at, vp.VolCode);
            if (!vp.VolPrompt[0] && r.at(at) == "2") putCut(vp.VolPrompt, "Split volume in mLs");
        }
        r.cText(at + 1, vp.Response);
    }
    r.cText(i + 15, p->Qstn);
    return 0;
}

// PortNmbr, BloodTypeCode, DonCode, KellTestCode, AntiCcCode, AntiEeCode,
// MiltTestCode, NmbrOfLbls
std::string pab(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    ABOStruct abo{};
    readAbo(r, 1, &abo);
    uint16_t quantity = r.count(7);
    if (!r.ok()) return serverError(kBadField);
    return result(exportOf<decltype(&CVPrintABO)>("CVPrintABO")(&abo, quantity, port));
}

// PortNmbr, ABO, ICCBBAProdCode, EXP, TEST, FAC2, NmbrOfLbls
std::string pat(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    ABOStruct abo{};
    DateTimeStruct exp{};
    FacilityStruct proc{};
    char code[6] = {};
    readAbo(r, 1, &abo);
    r.cText(7, code);
    readDate(r, 8, &exp);
    readTest(r, 14, &exp, &proc);
    readFacility(r, 17, &proc);
    uint16_t quantity = r.count(23);
    if (!r.ok()) return serverError(kBadField);
    return result(exportOf<decltype(&CVPrintABONewDateTime)>("CVPrintABONewDateTime")(&abo, &exp, &proc, code,
                                                                                       quantity, port));
}

// PortNmbr, EXP, ICCBBAProdCode, TEST, FAC2, NmbrOfLbls
std::string pdl(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    DateTimeStruct exp{};
    FacilityStruct proc{};
    char code[6] = {};
    readDate(r, 1, &exp);
    r.cText(7, code);
    readTest(r, 8, &exp, &proc);
    readFacility(r, 11, &proc);
    uint16_t quantity = r.count(17);
    if (!r.ok()) return serverError(kBadField);
    return result(exportOf<decltype(&CVPrintNewDateTime)>("CVPrintNewDateTime")(&exp, &proc, code, quantity, port));
}

// PortNmbr, FAC1, NmbrOfLbls
std::string pfc(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    FacilityStruct fac{};
    readFacility(r, 1, &fac);
    uint16_t quantity = r.count(7);
    if (!r.ok()) return serverError(kBadField);
    return result(exportOf<decltype(&CVPrintFacility)>("CVPrintFacility")(&fac, quantity, port));
}

// PortNmbr, COLL, FAC1, PROD, NmbrOfLbls
std::string pfp(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    DateTimeStruct coll{};
    FacilityStruct fac{};
    auto prod = std::make_unique<NewProdStruct>();
    readDate(r, 1, &coll);
    readFacility(r, 7, &fac);
    int rc = readProduct(r, 13, prod.get());
    uint16_t quantity = r.count(29);
    if (!r.ok()) return serverError(kBadField);
    if (rc != 0) return libraryError(rc);
    return result(exportOf<decltype(&CVPrintNewFacProd)>("CVPrintNewFacProd")(&coll, &fac, prod.get(), quantity,
                                                                               port));
}

// PortNmbr, PROD, NmbrOfLbls
std::string ppr(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    auto prod = std::make_unique<NewProdStruct>();
    int rc = readProduct(r, 1, prod.get());
    uint16_t quantity = r.count(17);
    if (!r.ok()) return serverError(kBadField);
    if (rc != 0) return libraryError(rc);
    return result(exportOf<decltype(&CVPrintNewProduct)>("CVPrintNewProduct")(prod.get(), quantity, port));
}

// PortNmbr, PROD, EXP, TEST, FAC2, NmbrOfLbls
std::string ppd(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    auto prod = std::make_unique<NewProdStruct>();
    DateTimeStruct exp{};
    FacilityStruct proc{};
    int rc = readProduct(r, 1, prod.get());
    readDate(r, 17, &exp);
    readTest(r, 23, &exp, &proc);
    readFacility(r, 26, &proc);
    uint16_t quantity = r.count(32);
    if (!r.ok()) return serverError(kBadField);
    if (rc != 0) return libraryError(rc);
    return result(exportOf<decltype(&CVPrintNewProductDateTime)>("CVPrintNewProductDateTime")(
        prod.get(), &exp, &proc, quantity, port));
}

// The records of the full faces: PortNmbr, UnitNumber, FAC1, COLL, PROD,
// ABO, EXP, TEST, FAC2, then (2-D) OthrRegStaticText, QRCode, and
// NmbrOfLbls last.
struct FullFace {
    UnitNumberStruct unit{};
    FacilityStruct collectionFacility{}, processingFacility{};
    DateTimeStruct collection{}, expiration{};
    ABOStruct abo{};
    NewProdStruct product{};
    New2DFullFaceStruct twoD{};
    uint16_t port = 0, quantity = 1;
};
// 0 and the records, or the reply to send.
std::optional<std::string> readFullFace(const Call &call, bool twoD, FullFace *f) {
    FieldReader r(call.fields);
    f->port = r.port(0);
    readUnitNumber(r, 1, &f->unit, &f->collectionFacility);
    readFacility(r, 2, &f->collectionFacility);
    readDate(r, 8, &f->collection);
    int rc = readProduct(r, 14, &f->product);
    readAbo(r, 30, &f->abo);
    readDate(r, 36, &f->expiration);
    readTest(r, 42, &f->expiration, &f->processingFacility);
    readFacility(r, 45, &f->processingFacility);
    if (twoD) {
        r.cText(51, f->twoD.OthrRegTxt);
        r.cText(52, f->twoD.QRCode);
    }
    f->quantity = r.count(twoD ? 53 : 51);
    if (!r.ok()) return serverError(kBadField);
    if (rc != 0) return libraryError(rc);
    return std::nullopt;
}

template <typename Print>
std::string linearFullFace(Call &call, const char *exportName) {
    auto f = std::make_unique<FullFace>();
    if (auto reply = readFullFace(call, false, f.get())) return *reply;
    return result(exportOf<Print>(exportName)(&f->unit, &f->collectionFacility, &f->collection, &f->abo,
                                              &f->product, &f->expiration, &f->processingFacility, f->quantity,
                                              f->port));
}
std::string pff(Call &call) { return linearFullFace<decltype(&CVPrintNewFullFace)>(call, "CVPrintNewFullFace"); }
std::string pft(Call &call) {
    return linearFullFace<decltype(&CVPrint2DTransFullFace)>(call, "CVPrint2DTransFullFace");
}

std::string pf2(Call &call) {
    auto f = std::make_unique<FullFace>();
    if (auto reply = readFullFace(call, true, f.get())) return *reply;
    int rc = exportOf<decltype(&CVPrint2DFullFace)>("CVPrint2DFullFace")(
        &f->unit, &f->collectionFacility, &f->collection, &f->abo, &f->product, &f->expiration,
        &f->processingFacility, &f->twoD, f->quantity, f->port);
    if (rc == 0) {
        // Logged as the activity key lists it: the label count before the
        // other regulatory text and the QR code, the port last.
        const auto &v = call.fields;
        std::vector<std::string> logged(v.begin() + 1, v.begin() + 51);
        logged.insert(logged.end(), {v[53], v[51], v[52], v[0]});
        call.setLogText(joinFields(logged));
    }
    return result(rc);
}

// ---- Codabar, format-file, wallet-card and ancillary labels ----------------
//
// Their records hold texts only where the label prints them; each text must
// fit its array (a text that fills it exactly carries no NUL, which these
// records allow).  The library checks what its bar codes may carry.

// The logged text in the order of the activity key: the request's fields
// picked by index (the port, field 0, among them where the key names it).
void logFields(Call &call, std::initializer_list<size_t> order) {
    std::vector<std::string> logged;
    for (size_t i : order) logged.push_back(call.fields.at(i));
    call.setLogText(joinFields(logged));
}

// Licensee, processing message, facility, registration number and the
// date bar-code flag of the Codabar ABO/Rh and autologous labels: LicName,
// LicCSZ, LicNmbr, ProcMsg, FacName, FacCSZ, RegNmbr, BarCdFlg.  The flag
// goes to the library as sent: it reads "", "T", "Y" and "1" as "bar-code
// the date" and any other value as "do not".
template <typename Rec>
void readCodabarLicensee(FieldReader &r, size_t i, Rec *rec) {
    r.text(i, rec->LicName);
    r.text(i + 1, rec->LicLoc);
    r.text(i + 2, rec->LicNmbr);
    r.text(i + 3, rec->ProcMsg);
    r.text(i + 4, rec->FacName);
    r.text(i + 5, rec->FacLoc);
    r.text(i + 6, rec->RegNmbr);
    r.text(i + 7, rec->DateBarCodeFlag);
}

// Expiration year, hour and minute of the Codabar labels (ExpYear, ExpHour,
// ExpMinute).
template <typename Rec>
void readCodabarTime(FieldReader &r, size_t i, Rec *rec) {
    r.text(i, rec->Year);
    r.text(i + 1, rec->Hour);
    r.text(i + 2, rec->Minute);
}

bool allDigits(const std::string &s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// PortNmbr, BloodType, ExpMonth, ExpDay, ExpYear, ExpHour, ExpMinute,
// LicName, LicCSZ, LicNmbr, ProcMsg, FacName, FacCSZ, RegNmbr, BarCdFlg,
// NumbLabls
std::string pca(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    CodabarABOStruct rec{};
    r.text(1, rec.ABO_Rh);
    r.text(2, rec.Month);
    r.text(3, rec.Day);
    readCodabarTime(r, 4, &rec);
    readCodabarLicensee(r, 7, &rec);
    uint16_t quantity = r.count(15);
    if (!r.ok()) return serverError(kBadField);
    return result(exportOf<decltype(&CVPrintCodabarABO)>("CVPrintCodabarABO")(&rec, quantity, port));
}

// As PCA, with ExpMonthDay and ExpDayMonth in place of the month and day:
// the client sends the month's name first for a month-first bar code and the
// day's number first for a day-first one, so the order is read from the
// fields themselves.  Two numbers say nothing about the order: 702.
std::string lca(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    CodabarABOStruct rec{};
    r.text(1, rec.ABO_Rh);
    const bool dayFirst = allDigits(r.at(2));
    if (dayFirst && allDigits(r.at(3))) r.fail();
    r.text(dayFirst ? 3 : 2, rec.Month);
    r.text(dayFirst ? 2 : 3, rec.Day);
    readCodabarTime(r, 4, &rec);
    readCodabarLicensee(r, 7, &rec);
    uint16_t quantity = r.count(15);
    if (!r.ok()) return serverError(kBadField);
    int rc = exportOf<decltype(&CVPrintLCodabarABO)>("CVPrintLCodabarABO")(&rec, quantity, port, dayFirst ? 1 : 0);
    // The activity key names the month before the day.
    if (rc == 0 && dayFirst) logFields(call, {1, 3, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0});
    return result(rc);
}

// PortNmbr, ExpMonth, ExpDay, ExpYear, ExpHour, ExpMinute, PatientName,
// ABoRhText, ColDate, HospName, PatientID, LicName, LicCSZ, LicNmbr,
// ProcMsg, FacName, FacCSZ, RegNmbr, BarCdFlg, NumbLabls
std::string cal(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    CodabarAutABOStruct rec{};
    r.text(1, rec.Month);
    r.text(2, rec.Day);
    readCodabarTime(r, 3, &rec);
    r.text(6, rec.PatName);
    r.text(7, rec.ABORh);
    r.text(8, rec.CollDate);
    r.text(9, rec.Hospital);
    r.text(10, rec.PatID);
    readCodabarLicensee(r, 11, &rec);
    uint16_t quantity = r.count(19);
    if (!r.ok()) return serverError(kBadField);
    return result(exportOf<decltype(&CVPrintCodabarAutABO)>("CVPrintCodabarAutABO")(&rec, quantity, port));
}

// PortNmbr, FormatFile, BarCdNmbr, DonationNmbr: one set as its format file
// lays it out (no label count).  The library confines the file name to the
// format folder.
std::string pcd(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    CodabarDINStruct rec{};
    r.text(1, rec.FormatFile);
    r.text(2, rec.BarCodeNmbr);
    r.text(3, rec.InterpLine);
    if (!r.ok()) return serverError(kBadField);
    double height = 0;
    return result(exportOf<decltype(&CVPrintCodabarDINSet)>("CVPrintCodabarDINSet")(&rec, port, &height));
}

// PortNmbr, EyeRead, BarCodedDte, NmbrOfLbls
std::string pce(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    CodabarExpDateStruct rec{};
    r.text(1, rec.EyeReadDateTime);
    r.text(2, rec.BarCodeDateTime);
    uint16_t quantity = r.count(3);
    if (!r.ok()) return serverError(kBadField);
    return result(exportOf<decltype(&CVPrintCodabarExpDate)>("CVPrintCodabarExpDate")(&rec, quantity, port));
}

// PortNumber, Title, Attribute1..3, ProductCode, InfoLine1..5, NmbrOfLbls
std::string pcp(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    CodabarProdStruct rec{};
    r.text(1, rec.Title);
    r.text(2, rec.Attr1);
    r.text(3, rec.Attr2);
    r.text(4, rec.Attr3);
    r.text(5, rec.PCode);
    char(*info[])[31] = {&rec.Info1, &rec.Info2, &rec.Info3, &rec.Info4, &rec.Info5};
    for (size_t k = 0; k < 5; ++k) r.text(6 + k, *info[k]);
    uint16_t quantity = r.count(11);
    if (!r.ok()) return serverError(kBadField);
    return result(exportOf<decltype(&CVPrintCodabarProduct)>("CVPrintCodabarProduct")(&rec, quantity, port));
}

// PortNmbr, Title, Line1..Line10, Justify, NmbrOfLbls.  The title is the
// label's heading (line 0); Justify is "0" left, "1" centred, "-1" when the
// operator chose neither, which prints left-aligned like a fresh dialog.
std::string pin(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    InstructionStruct rec{};
    r.text(1, rec.Title);
    for (size_t k = 0; k < 11; ++k) r.text(1 + k, rec.Inst[k].Value);
    rec.Just = r.number(12, -1, 1, 0) == 1 ? 1 : 0;
    uint16_t quantity = r.count(13);
    if (!r.ok()) return serverError(kBadField);
    int rc = exportOf<decltype(&CVPrintInstruction)>("CVPrintInstruction")(&rec, quantity, port);
    // The activity key has no place for the justification.
    if (rc == 0) logFields(call, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 0});
    return result(rc);
}

// PortNmbr, Patient, IDNmbr, Hospital, BDate, CDate, ProductCode (0 none,
// 1..6), IrradiatedFlag, LeukoRedFlag, OtherProd, BloodRelCode (0 not
// specified, 1 no, 2 yes), DonTypeCode (0 none, 1..4), NmbrOfLbls
std::string pir(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    IntndRcpntInfoStruct rec{};
    r.text(1, rec.Patient);
    r.text(2, rec.IdNumber);
    r.text(3, rec.Hospital);
    r.text(4, rec.Birthdate);
    r.text(5, rec.Collection);
    rec.ProductCode = r.u16(6, 0, 6);
    rec.Irradiated = r.flag(7) ? 1 : 0;
    rec.LeukoRed = r.flag(8) ? 1 : 0;
    r.text(9, rec.Other);
    rec.BloodRelCode = r.u16(10, 0, 2);
    rec.DonTypeCode = r.u16(11, 0, 4);
    uint16_t quantity = r.count(12);
    if (!r.ok()) return serverError(kBadField);
    int rc = exportOf<decltype(&CVPrintIntdRcptInfo)>("CVPrintIntdRcptInfo")(&rec, quantity, port);
    // The activity key's order: birth date before the hospital, product
    // before the collection date, leukocyte reduction before irradiation.
    if (rc == 0) logFields(call, {1, 2, 4, 3, 6, 5, 8, 7, 9, 10, 11, 12, 0});
    return result(rc);
}

// PortNmbr, UnitNumber, ProductCode, MatchUnitLine1, MatchUnitLine2,
// PatientName, PatientBirthM, PatientBirthD, PatientBirthY, PatientID,
// IntendedRec1, IntendedRec2: one label (the request has no count).
std::string mur(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    MURStruct rec{};
    r.text(1, rec.UnitIDNumber);
    r.text(2, rec.ProductCode);
    r.text(3, rec.MULine1);
    r.text(4, rec.MULine2);
    r.text(5, rec.Recipient);
    r.text(6, rec.BirthMonth);
    r.text(7, rec.BirthDay);
    r.text(8, rec.BirthYear);
    r.text(9, rec.PatientID);
    r.text(10, rec.IRLine1);
    r.text(11, rec.IRLine2);
    if (!r.ok()) return serverError(kBadField);
    return result(exportOf<decltype(&CVPrintMatchUnitRcpnt)>("CVPrintMatchUnitRcpnt")(&rec, 1, port));
}

// PortNmbr, FormatFile, FacilityCode, CollectionYear, SequenceNmbr,
// CheckDigit: the client leaves the flag characters out (each label's flag
// comes from the format file).  One set, no label count.
std::string pun(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    UnitIDSetStruct rec{};
    r.text(1, rec.FormatFile);
    r.text(2, rec.FacilityCode);
    r.text(3, rec.CollYear);
    r.text(4, rec.SeqNmbr);
    r.text(5, rec.ISOChkDgt);
    if (!r.ok()) return serverError(kBadField);
    double height = 0;
    return result(exportOf<decltype(&CVPrintUnitIDSet)>("CVPrintUnitIDSet")(&rec, port, &height));
}

// PortNmbr, FormatFile, WBData: a wristband or a custom label from its
// template file; the values are separated by "|".
std::string pwb(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    auto rec = std::make_unique<WristbandStruct>();
    r.text(1, rec->FormatFile);
    r.text(2, rec->BandData);
    if (!r.ok()) return serverError(kBadField);
    double height = 0;
    return result(exportOf<decltype(&CVPrintWristband)>("CVPrintWristband")(rec.get(), port, &height));
}

// PortNmbr, Title, Subtitle, FacName, FacAddress, FacCSZ, PhoneDesc1,
// Phone1, PhoneDesc2, Phone2, Footer, DonName, DonAddress1, DonAddress2,
// DonCSZ, DonPhone, DonIDNmbr, DonBloodType, NmbrOfLbls
std::string pwc(Call &call) {
    FieldReader r(call.fields);
    uint16_t port = r.port(0);
    WalletCardStruct card{};
    DonorInfoStruct donor{};
    r.text(1, card.Title);
    r.text(2, card.SubTitle);
    r.text(3, card.FacNm);
    r.text(4, card.FacAdrs);
    r.text(5, card.FacCSZ);
    r.text(6, card.TelDsc1);
    r.text(7, card.TelNbr1);
    r.text(8, card.TelDsc2);
    r.text(9, card.TelNbr2);
    r.text(10, card.Footing);
    r.text(11, donor.Name);
    r.text(12, donor.Adrs1);
    r.text(13, donor.Adrs2);
    r.text(14, donor.CityStZip);
    r.text(15, donor.Phone);
    r.text(16, donor.IDNbr);
    r.text(17, donor.BldTyp);
    uint16_t quantity = r.count(18);
    if (!r.ok()) return serverError(kBadField);
    return result(exportOf<decltype(&CVPrintWalletCard)>("CVPrintWalletCard")(&card, &donor, quantity, port));
}

struct PrintVerb {
    const char *verb;
    size_t fields;
    int right, orRight;
    const char *logCode;
    const char *exportName = nullptr;  // the print function it calls
    Handler handler = nullptr;
};
// Field counts as the client sends them; rights positions of the label
// kinds; activity codes of the activity key.
constexpr PrintVerb kPrintVerbs[] = {
    {"PAB", 8, right::kAboRh, 0, "009", "CVPrintABO", pab},
    {"PAT", 24, right::kAboRhDateTime, 0, "040", "CVPrintABONewDateTime", pat},
    {"PDL", 18, right::kDateTime, 0, "041", "CVPrintNewDateTime", pdl},
    {"PFC", 8, right::kFacility, 0, "018", "CVPrintFacility", pfc},
    {"PFP", 30, right::kFacilityProduct, 0, "035", "CVPrintNewFacProd", pfp},
    {"PFF", 52, right::kFullFace, 0, "019", "CVPrintNewFullFace", pff},
    {"PF2", 54, right::kFullFace2D, 0, "045", "CVPrint2DFullFace", pf2},
    {"PFT", 52, right::kFullFace2DTrans, 0, "044", "CVPrint2DTransFullFace", pft},
    {"PPR", 18, right::kProduct, 0, "037", "CVPrintNewProduct", ppr},
    {"PPD", 33, right::kProductDateTime, 0, "036", "CVPrintNewProductDateTime", ppd},
    {"PCA", 16, right::kCbAboRh, 0, "012", "CVPrintCodabarABO", pca},
    {"LCA", 16, right::kCbAboRh, 0, "013", "CVPrintLCodabarABO", lca},
    {"CAL", 20, right::kCbAutologous, 0, "011", "CVPrintCodabarAutABO", cal},
    {"PCD", 4, right::kCbDonationId, 0, "014", "CVPrintCodabarDINSet", pcd},
    {"PCE", 4, right::kCbExpiration, 0, "031", "CVPrintCodabarExpDate", pce},
    {"PCP", 12, right::kCbProduct, 0, "016", "CVPrintCodabarProduct", pcp},
    {"PIN", 14, right::kInstruction, 0, "020", "CVPrintInstruction", pin},
    {"PIR", 13, right::kIntendedRecipient, 0, "028", "CVPrintIntdRcptInfo", pir},
    {"MUR", 12, right::kMatchUnit, 0, "004", "CVPrintMatchUnitRcpnt", mur},
    {"PUN", 6, right::kUnitIdSet, 0, "022", "CVPrintUnitIDSet", pun},
    {"PWB", 3, right::kWristband, right::kCustom, "033", "CVPrintWristband", pwb},
    {"PWC", 19, right::kWalletCard, 0, "024", "CVPrintWalletCard", pwc},
};

}  // namespace

void addPrintVerbs(VerbTable &t) {
    for (const PrintVerb &p : kPrintVerbs) {
        VerbSpec s;
        s.verb = p.verb;
        s.minFields = s.maxFields = p.fields;
        s.permission = {Permission::kRight, p.right, p.orRight};
        s.logCode = p.logCode;
        s.printVerb = true;
        s.handler = p.handler;
        s.available = p.handler && p.exportName && findExport(p.exportName);
        t.add(s);
    }
}

}  // namespace cv::server
