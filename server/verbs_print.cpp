// Print verbs: each fills the library's label record from the request's
// text fields, read by the names of the verb's table, and calls its print
// function.  Before any of this runs the dispatcher has refused "~" in any
// field and every field outside its table limits (the port 1..64, numbers in
// their ranges, flags "T" or "F"); here texts must fit their record fields
// (702 otherwise) and an empty label count prints one label.  Product
// records come from the product's row of "AltPCode" in the current layout,
// completed by the request's donation type, divisions, volume answers and
// statement answer.
//
// A donation number must pass CVValidDINCode and a special-testing code may
// hold no parenthesis (702).  Every print the library refuses is logged to
// the event log with the port, the printer's address and the cause.
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <map>
#include <memory>
#include <optional>
#include <sys/stat.h>

#include "CorvantaLIB.h"
#include "cv_print.h"
#include "cv_print_ancillary.h"
#include "cv_print_fullface.h"
#include "cv_print_product.h"
#include "cv_products.h"
#include "common/set_format.h"
#include "platform/event_log.h"
#include "platform/paths.h"
#include "protocol/wire.h"
#include "server/dispatcher.h"
#include "server/print_fields.h"
#include "server/rights.h"

namespace cv::server {

// A job dropped unsent for want of a turn at its printer within the print's
// wait is "printer busy", naming the port and its printer.  A label that
// went to its LPD queue, which then never confirmed it (its data file or
// zero byte did not go whole, no answer came in time, or the connection
// ended instead of the answer), may well be in the printer: that is no
// failure the operator may print again after, but a reply of its own.  A
// queue that refuses the job at its job number is most often full (LPRng
// holds 1,000 jobs): the operator is told that rather than the step's name,
// which stays in the text for whoever reads the log.
Reply printReply(uint16_t port, const std::string &printer, int rc, const std::string &cause) {
    if (rc == 0) return Reply::ack();
    const std::string where = "port " + std::to_string(port) + " (" + printer + ")";
    if (rc == CV_PRINT_NO_TIME) return Reply::error(kPrinterBusy, serverError(kPrinterBusy).text + ": " + where);
    // The LPD steps once the label's data has begun to go.
    constexpr int kDataNotWhole = 124, kNoAnswerToData = 125, kNoWordOnData = 126;
    if (rc == kDataNotWhole || rc == kNoAnswerToData || rc == kNoWordOnData) {
        return Reply::error(kMayHavePrinted, serverError(kMayHavePrinted).text + ": " + where +
                                                 " took the label without confirming it; look at the printer "
                                                 "before printing it again");
    }
    constexpr int kQueueRefusedJobNumber = 113, kQueueRefusedControlFile = 118;  // the LPD steps
    if (rc == kQueueRefusedJobNumber || rc == kQueueRefusedControlFile) {
        return Reply::error(rc, "The printer's queue refused the label; it may be full: print again once its "
                                "waiting labels have printed (" + cause + ")");
    }
    return Reply::error(rc, cause);
}

namespace {

// The printer of a port as its interface names it ("unknown" when the port
// cannot be read).
std::string printerOf(uint16_t port) {
    PortStruct p{};
    p.PortNmbr = port;
    if (CVGetPort(&p) != 0) return "unknown";
    return std::string(p.PortIntr, strnlen(p.PortIntr, sizeof p.PortIntr));
}

// The event-log line of a print that failed.
void logPrintFailure(const Call &call, uint16_t port, const std::string &printer, int code,
                     const std::string &cause) {
    cv::logWarning("Print " + std::string(call.verb()) + " for " + call.caller.user + " failed on port " +
                   std::to_string(port) + " (printer " + printer + "): " + std::to_string(code) + " " + cause);
}

// The reply to a print function's result; a failure is logged to the event
// log (the activity log is the dispatcher's).
Reply printed(const Call &call, uint16_t port, int rc) {
    if (rc == 0) return Reply::ack();
    const std::string printer = printerOf(port);
    const char *described = CVGetErrDesc(static_cast<uint16_t>(rc));
    const std::string cause = described ? described : "";
    Reply reply = printReply(port, printer, rc, cause);
    if (reply.code == kMayHavePrinted) {
        cv::logWarning("Print " + std::string(call.verb()) + " for " + call.caller.user + " on port " +
                       std::to_string(port) + " (printer " + printer +
                       ") may have printed: the printer did not confirm the label, " + std::to_string(rc) + " " + cause);
    } else {
        logPrintFailure(call, port, printer, reply.code, reply.code == kPrinterBusy ? reply.text : cause);
    }
    return reply;
}

// A print by a format file that was refused it (not served: 066; refused
// whole: 230, 231): the event log says why, of the file that is there.
int toldOfFormatFile(Call &call, const char *name, size_t size, int rc) {
    if (rc != 66 && rc != 230 && rc != 231) return rc;
    const std::string folder = resolvePath(call.server.settings().dataPath, "Format");
    for (const std::string &file : formatFileNames(std::string(name, strnlen(name, size)))) {
        const std::string path = confinedPath(folder, file);
        struct stat st;
        if (path.empty() || lstat(path.c_str(), &st) != 0) continue;
        if (rc == 66) call.server.formatNotices().lookAt(path);
        else call.server.formatNotices().refused(path, rc);
        break;
    }
    return rc;
}

// The printer port: "PortNmbr", or "PortNumber" of the Codabar product label.
uint16_t portOf(FieldReader &r) { return r.u16(r.has("PortNumber") ? "PortNumber" : "PortNmbr"); }

// ABO: BloodTypeCode, DonCode, KellTestCode, AntiCcCode, AntiEeCode,
// MiltTestCode.
void readAbo(FieldReader &r, ABOStruct *abo) {
    abo->BloodType = r.u16("BloodTypeCode");
    r.text("DonCode", abo->DonationCode);
    abo->Kell = r.u16("KellTestCode");
    abo->AntiCc = r.u16("AntiCcCode");
    abo->AntiEe = r.u16("AntiEeCode");
    abo->Miltenberger = r.u16("MiltTestCode");
}

// FAC1 or FAC2 by the digit that ends their names.
void readFacility(FieldReader &r, char which, FacilityStruct *f) {
    const std::string n(1, which);
    r.text("FacilityName" + n, f->Name);
    r.text("FacCSZ" + n, f->CityStateZip);
    r.text("LicName" + n, f->LicenseeName);
    r.text("LicCSZ" + n, f->LicenseeCityStateZip);
    r.text("RegNumber" + n, f->RegNo);
    r.text("LicNumber" + n, f->LicNo);
}

// COLL or EXP by the prefix of their names ("Coll", "Exp"); empty numbers
// are 0 (no date, no time).
void readDate(FieldReader &r, const std::string &prefix, DateTimeStruct *d) {
    d->Month = r.u16(prefix + "Month");
    d->Day = r.u16(prefix + "Day");
    d->Year = r.u16(prefix + "Year");
    d->Hour = r.u16(prefix + "Hour");
    d->Minute = r.u16(prefix + "Minute");
    d->TimeFlag = r.flag("ER" + prefix + "TimeFlag") ? 1 : 0;
}

// TEST: test code and message into the expiration record, the processing
// legend into the processing facility.  A parenthesis in the test code
// would end the label language's text early: refused.
void readTest(FieldReader &r, DateTimeStruct *expiration, FacilityStruct *processing) {
    if (r.at("TestCode").find_first_of("()") != std::string::npos) r.fail();
    r.text("TestCode", expiration->TestCode);
    r.text("TestMessage", expiration->TestMsg);
    r.text("ProcMessage", processing->ProcessMsg);
}

// True when din is empty or a donation number CVValidDINCode accepts.
bool validDonationNumber(const std::string &din) { return din.empty() || CVValidDINCode(din.c_str()) == 0; }

// UnitNumber: facility code (5), year (2), sequence (6), optional flag
// characters (2) and the check character (1), joined; empty for none.
void readUnitNumber(FieldReader &r, UnitNumberStruct *u, FacilityStruct *collection) {
    const std::string &din = r.at("UnitNumber");
    if (din.empty()) return;
    if ((din.size() != 14 && din.size() != 16) || !validDonationNumber(din)) {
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

// The product's own fields from its row in "AltPCode" (current layout); 0,
// or the library's code when the row cannot be read.
int readProductRow(const std::string &code, NewProdStruct *p) {
    std::vector<char> names(4097, 0), values(4097, 0);
    int rc = CVGetProdInfo("", code.c_str(), names.data(), values.data());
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
    return 0;
}

// PROD: the product's row (an empty code reads none), then the request's
// donation type, divisions, volume answers and the answer to the statement
// question.  0, or the library's code when the product cannot be read.
int readProduct(FieldReader &r, NewProdStruct *p) {
    const std::string &code = r.at("ICCBBAProdCode");
    if (!code.empty()) {
        if (!fitsRowText({code})) {
            r.fail();
            return 0;
        }
        if (int rc = readProductRow(code, p)) return rc;
    }
    r.cText("DonTypeIntUseCode", p->DonationCode);
    const std::string &div = r.at("UnitDivCode");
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
        const std::string n = std::to_string(g + 1);
        if (!r.at("UnknownCode" + n).empty()) {
            r.cText("UnknownCode" + n, vp.VolCode);
            if (!vp.VolPrompt[0] && r.at("UnknownCode" + n) == "2") putCut(vp.VolPrompt, "Split volume in mLs");
        }
        r.cText("UnknownVal" + n, vp.Response);
    }
    r.cText("AffQuestCode", p->Qstn);
    return 0;
}

Reply pab(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    ABOStruct abo{};
    readAbo(r, &abo);
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    return printed(call, port, CVPrintABO(&abo, quantity, port));
}

// The records of the quadrant labels that carry an expiration: the
// expiration date, the special testing and the processing facility.
struct Expiration {
    DateTimeStruct date{};
    FacilityStruct processing{};
};
void readExpiration(FieldReader &r, Expiration *e) {
    readDate(r, "Exp", &e->date);
    readTest(r, &e->date, &e->processing);
    readFacility(r, '2', &e->processing);
}

Reply pat(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    ABOStruct abo{};
    Expiration exp;
    char code[6] = {};
    readAbo(r, &abo);
    r.cText("ICCBBAProdCode", code);
    readExpiration(r, &exp);
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    return printed(call, port, CVPrintABONewDateTime(&abo, &exp.date, &exp.processing, code, quantity, port));
}

Reply pdl(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    Expiration exp;
    char code[6] = {};
    r.cText("ICCBBAProdCode", code);
    readExpiration(r, &exp);
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    return printed(call, port, CVPrintNewDateTime(&exp.date, &exp.processing, code, quantity, port));
}

Reply pfc(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    FacilityStruct fac{};
    readFacility(r, '1', &fac);
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    return printed(call, port, CVPrintFacility(&fac, quantity, port));
}

Reply pfp(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    DateTimeStruct coll{};
    FacilityStruct fac{};
    auto prod = std::make_unique<NewProdStruct>();
    readDate(r, "Coll", &coll);
    readFacility(r, '1', &fac);
    int rc = readProduct(r, prod.get());
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    if (rc != 0) return libraryError(rc);
    return printed(call, port, CVPrintNewFacProd(&coll, &fac, prod.get(), quantity, port));
}

Reply ppr(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    auto prod = std::make_unique<NewProdStruct>();
    int rc = readProduct(r, prod.get());
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    if (rc != 0) return libraryError(rc);
    return printed(call, port, CVPrintNewProduct(prod.get(), quantity, port));
}

Reply ppd(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    auto prod = std::make_unique<NewProdStruct>();
    Expiration exp;
    int rc = readProduct(r, prod.get());
    readExpiration(r, &exp);
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    if (rc != 0) return libraryError(rc);
    return printed(call, port, CVPrintNewProductDateTime(prod.get(), &exp.date, &exp.processing, quantity, port));
}

// The records of the full faces (the 2-D one adds its other regulatory text
// and QR code).
struct FullFace {
    UnitNumberStruct unit{};
    FacilityStruct collectionFacility{};
    DateTimeStruct collection{};
    ABOStruct abo{};
    NewProdStruct product{};
    Expiration expiration;
    New2DFullFaceStruct twoD{};
    uint16_t port = 0, quantity = 1;
};
// Nothing, or the reply to send instead of printing.
std::optional<Reply> readFullFace(const Call &call, bool twoD, FullFace *f) {
    FieldReader r(call);
    f->port = portOf(r);
    readUnitNumber(r, &f->unit, &f->collectionFacility);
    readFacility(r, '1', &f->collectionFacility);
    readDate(r, "Coll", &f->collection);
    int rc = readProduct(r, &f->product);
    readAbo(r, &f->abo);
    readExpiration(r, &f->expiration);
    if (twoD) {
        r.cText("OthrRegStaticText", f->twoD.OthrRegTxt);
        r.cText("QRCode", f->twoD.QRCode);
    }
    f->quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    if (rc != 0) return libraryError(rc);
    return std::nullopt;
}

template <typename Print>
Reply linearFullFace(Call &call, Print print) {
    auto f = std::make_unique<FullFace>();
    if (auto reply = readFullFace(call, false, f.get())) return *reply;
    return printed(call, f->port,
                   print(&f->unit, &f->collectionFacility, &f->collection, &f->abo, &f->product,
                         &f->expiration.date, &f->expiration.processing, f->quantity, f->port));
}
Reply pff(Call &call) { return linearFullFace(call, CVPrintNewFullFace); }
Reply pft(Call &call) { return linearFullFace(call, CVPrint2DTransFullFace); }

Reply pf2(Call &call) {
    auto f = std::make_unique<FullFace>();
    if (auto reply = readFullFace(call, true, f.get())) return *reply;
    // Logged as the activity key lists it: the label count before the other
    // regulatory text and the QR code, the port last.
    std::vector<std::string> logged;
    for (const wire::FieldSpec &spec : call.table.fields) {
        if (spec.name == "PortNmbr" || spec.name == "OthrRegStaticText" || spec.name == "QRCode" ||
            spec.name == "NmbrOfLbls")
            continue;
        logged.push_back(call.field(spec.name));
    }
    for (const std::string &f : call.fieldsNamed({"NmbrOfLbls", "OthrRegStaticText", "QRCode", "PortNmbr"}))
        logged.push_back(f);
    call.setLogText(joinFields(logged));
    return printed(call, f->port,
                   CVPrint2DFullFace(&f->unit, &f->collectionFacility, &f->collection, &f->abo, &f->product,
                                     &f->expiration.date, &f->expiration.processing, &f->twoD, f->quantity, f->port));
}

// ---- Codabar, format-file, wallet-card and ancillary labels ----------------
//
// Their records hold texts only where the label prints them; each text must
// fit its array (a text that fills it exactly carries no NUL, which these
// records allow).  The library checks what its bar codes may carry.

// The logged text in the order of the activity key: the request's fields
// by name (the port among them where the key names it).  Set before the
// library's print call, whatever its result: the dispatcher writes it when
// the print is logged, maybe from within that call (activity_log.h).
void logFields(Call &call, std::initializer_list<std::string_view> order) {
    call.setLogText(joinFields(call.fieldsNamed(order)));
}

// The licensee group of the Codabar ABO/Rh and autologous labels.  The
// date bar-code flag goes to the library as sent: it reads "", "T", "Y" and
// "1" as "bar-code the date" and any other value as "do not".
template <typename Rec>
void readCodabarLicensee(FieldReader &r, Rec *rec) {
    r.text("LicName", rec->LicName);
    r.text("LicCSZ", rec->LicLoc);
    r.text("LicNmbr", rec->LicNmbr);
    r.text("ProcMsg", rec->ProcMsg);
    r.text("FacName", rec->FacName);
    r.text("FacCSZ", rec->FacLoc);
    r.text("RegNmbr", rec->RegNmbr);
    r.text("BarCdFlg", rec->DateBarCodeFlag);
}

// Expiration year, hour and minute of the Codabar labels.
template <typename Rec>
void readCodabarTime(FieldReader &r, Rec *rec) {
    r.text("ExpYear", rec->Year);
    r.text("ExpHour", rec->Hour);
    r.text("ExpMinute", rec->Minute);
}

bool allDigits(const std::string &s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

Reply pca(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    CodabarABOStruct rec{};
    r.text("BloodType", rec.ABO_Rh);
    r.text("ExpMonth", rec.Month);
    r.text("ExpDay", rec.Day);
    readCodabarTime(r, &rec);
    readCodabarLicensee(r, &rec);
    uint16_t quantity = r.u16("NumbLabls");
    if (!r.ok()) return serverError(kBadField);
    return printed(call, port, CVPrintCodabarABO(&rec, quantity, port));
}

// As PCA, with ExpMonthDay and ExpDayMonth in place of the month and day:
// the order is read from the fields themselves.  Two numbers say nothing
// about the order: 702.
Reply lca(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    CodabarABOStruct rec{};
    r.text("BloodType", rec.ABO_Rh);
    const bool dayFirst = allDigits(r.at("ExpMonthDay"));
    if (dayFirst && allDigits(r.at("ExpDayMonth"))) r.fail();
    r.text(dayFirst ? "ExpDayMonth" : "ExpMonthDay", rec.Month);
    r.text(dayFirst ? "ExpMonthDay" : "ExpDayMonth", rec.Day);
    readCodabarTime(r, &rec);
    readCodabarLicensee(r, &rec);
    uint16_t quantity = r.u16("NumbLabls");
    if (!r.ok()) return serverError(kBadField);
    // The activity key names the month before the day.
    if (dayFirst)
        logFields(call, {"BloodType", "ExpDayMonth", "ExpMonthDay", "ExpYear", "ExpHour", "ExpMinute", "LicName",
                         "LicCSZ", "LicNmbr", "ProcMsg", "FacName", "FacCSZ", "RegNmbr", "BarCdFlg", "NumbLabls",
                         "PortNmbr"});
    return printed(call, port, CVPrintLCodabarABO(&rec, quantity, port, dayFirst ? 1 : 0));
}

Reply cal(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    CodabarAutABOStruct rec{};
    r.text("ExpMonth", rec.Month);
    r.text("ExpDay", rec.Day);
    readCodabarTime(r, &rec);
    r.text("PatientName", rec.PatName);
    r.text("ABoRhText", rec.ABORh);
    r.text("ColDate", rec.CollDate);
    r.text("HospName", rec.Hospital);
    r.text("PatientID", rec.PatID);
    readCodabarLicensee(r, &rec);
    uint16_t quantity = r.u16("NumbLabls");
    if (!r.ok()) return serverError(kBadField);
    return printed(call, port, CVPrintCodabarAutABO(&rec, quantity, port));
}

// One set as its format file lays it out (no label count).  The library
// confines the file name to the format folder.
Reply pcd(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    CodabarDINStruct rec{};
    r.text("FormatFile", rec.FormatFile);
    r.text("BarCdNmbr", rec.BarCodeNmbr);
    r.text("DonationNmbr", rec.InterpLine);
    if (!r.ok()) return serverError(kBadField);
    double height = 0;
    return printed(call, port,
                   toldOfFormatFile(call, rec.FormatFile, sizeof rec.FormatFile, CVPrintCodabarDINSet(&rec, port, &height)));
}

Reply pce(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    CodabarExpDateStruct rec{};
    r.text("EyeRead", rec.EyeReadDateTime);
    r.text("BarCodedDte", rec.BarCodeDateTime);
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    return printed(call, port, CVPrintCodabarExpDate(&rec, quantity, port));
}

Reply pcp(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    CodabarProdStruct rec{};
    r.text("Title", rec.Title);
    r.text("Attribute1", rec.Attr1);
    r.text("Attribute2", rec.Attr2);
    r.text("Attribute3", rec.Attr3);
    r.text("ProductCode", rec.PCode);
    char(*info[])[31] = {&rec.Info1, &rec.Info2, &rec.Info3, &rec.Info4, &rec.Info5};
    for (size_t k = 0; k < 5; ++k) r.text("InfoLine" + std::to_string(k + 1), *info[k]);
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    return printed(call, port, CVPrintCodabarProduct(&rec, quantity, port));
}

// The title is the label's heading (line 0); Justify "1" centres, anything
// else prints left-aligned like a fresh dialog.
Reply pin(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    InstructionStruct rec{};
    r.text("Title", rec.Title);
    r.text("Title", rec.Inst[0].Value);
    for (size_t k = 1; k < 11; ++k) r.text("Line" + std::to_string(k), rec.Inst[k].Value);
    rec.Just = r.number("Justify") == 1 ? 1 : 0;
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    // The activity key has no place for the justification.
    logFields(call, {"Title", "Line1", "Line2", "Line3", "Line4", "Line5", "Line6", "Line7", "Line8", "Line9",
                     "Line10", "NmbrOfLbls", "PortNmbr"});
    return printed(call, port, CVPrintInstruction(&rec, quantity, port));
}

Reply pir(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    IntndRcpntInfoStruct rec{};
    r.text("Patient", rec.Patient);
    r.text("IDNmbr", rec.IdNumber);
    r.text("Hospital", rec.Hospital);
    r.text("BDate", rec.Birthdate);
    r.text("CDate", rec.Collection);
    rec.ProductCode = r.u16("ProductCode");
    rec.Irradiated = r.flag("IrradiatedFlag") ? 1 : 0;
    rec.LeukoRed = r.flag("LeukoRedFlag") ? 1 : 0;
    r.text("OtherProd", rec.Other);
    rec.BloodRelCode = r.u16("BloodRelCode");
    rec.DonTypeCode = r.u16("DonTypeCode");
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    // The activity key's order: birth date before the hospital, product
    // before the collection date, leukocyte reduction before irradiation.
    logFields(call, {"Patient", "IDNmbr", "BDate", "Hospital", "ProductCode", "CDate", "LeukoRedFlag",
                     "IrradiatedFlag", "OtherProd", "BloodRelCode", "DonTypeCode", "NmbrOfLbls", "PortNmbr"});
    return printed(call, port, CVPrintIntdRcptInfo(&rec, quantity, port));
}

// One label: the request has no count.
Reply mur(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    MURStruct rec{};
    r.text("UnitNumber", rec.UnitIDNumber);
    r.text("ProductCode", rec.ProductCode);
    r.text("MatchUnitLine1", rec.MULine1);
    r.text("MatchUnitLine2", rec.MULine2);
    r.text("PatientName", rec.Recipient);
    r.text("PatientBirthM", rec.BirthMonth);
    r.text("PatientBirthD", rec.BirthDay);
    r.text("PatientBirthY", rec.BirthYear);
    r.text("PatientID", rec.PatientID);
    r.text("IntendedRec1", rec.IRLine1);
    r.text("IntendedRec2", rec.IRLine2);
    if (!r.ok()) return serverError(kBadField);
    return printed(call, port, CVPrintMatchUnitRcpnt(&rec, 1, port));
}

// One set, no label count; its donation number (without flags) must pass
// CVValidDINCode.
Reply pun(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    UnitIDSetStruct rec{};
    r.text("FormatFile", rec.FormatFile);
    r.text("FacilityCode", rec.FacilityCode);
    r.text("CollectionYear", rec.CollYear);
    r.text("SequenceNmbr", rec.SeqNmbr);
    r.text("CheckDigit", rec.ISOChkDgt);
    const std::string din = r.at("FacilityCode") + r.at("CollectionYear") + r.at("SequenceNmbr") + r.at("CheckDigit");
    if (!validDonationNumber(din)) r.fail();
    if (!r.ok()) return serverError(kBadField);
    double height = 0;
    return printed(call, port,
                   toldOfFormatFile(call, rec.FormatFile, sizeof rec.FormatFile, CVPrintUnitIDSet(&rec, port, &height)));
}

Reply pwb(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    auto rec = std::make_unique<WristbandStruct>();
    r.text("FormatFile", rec->FormatFile);
    r.text("WBData", rec->BandData);
    if (!r.ok()) return serverError(kBadField);
    double height = 0;
    return printed(call, port,
                   toldOfFormatFile(call, rec->FormatFile, sizeof rec->FormatFile,
                                    CVPrintWristband(rec.get(), port, &height)));
}

Reply pwc(Call &call) {
    FieldReader r(call);
    uint16_t port = portOf(r);
    WalletCardStruct card{};
    DonorInfoStruct donor{};
    r.text("Title", card.Title);
    r.text("Subtitle", card.SubTitle);
    r.text("FacName", card.FacNm);
    r.text("FacAddress", card.FacAdrs);
    r.text("FacCSZ", card.FacCSZ);
    r.text("PhoneDesc1", card.TelDsc1);
    r.text("Phone1", card.TelNbr1);
    r.text("PhoneDesc2", card.TelDsc2);
    r.text("Phone2", card.TelNbr2);
    r.text("Footer", card.Footing);
    r.text("DonName", donor.Name);
    r.text("DonAddress1", donor.Adrs1);
    r.text("DonAddress2", donor.Adrs2);
    r.text("DonCSZ", donor.CityStZip);
    r.text("DonPhone", donor.Phone);
    r.text("DonIDNmbr", donor.IDNbr);
    r.text("DonBloodType", donor.BldTyp);
    uint16_t quantity = r.u16("NmbrOfLbls");
    if (!r.ok()) return serverError(kBadField);
    return printed(call, port, CVPrintWalletCard(&card, &donor, quantity, port));
}

}  // namespace

// Rights positions of the label kinds; activity codes of the activity key.
void addPrintVerbs(VerbTable &t) {
    struct Entry {
        const char *verb;
        int right, orRight;
        const char *logCode;
        Handler handler;
    };
    static const Entry kPrintVerbs[] = {
        {"PAB", right::kAboRh, 0, "009", pab},
        {"PAT", right::kAboRhDateTime, 0, "040", pat},
        {"PDL", right::kDateTime, 0, "041", pdl},
        {"PFC", right::kFacility, 0, "018", pfc},
        {"PFP", right::kFacilityProduct, 0, "035", pfp},
        {"PFF", right::kFullFace, 0, "019", pff},
        {"PF2", right::kFullFace2D, 0, "045", pf2},
        {"PFT", right::kFullFace2DTrans, 0, "044", pft},
        {"PPR", right::kProduct, 0, "037", ppr},
        {"PPD", right::kProductDateTime, 0, "036", ppd},
        {"PCA", right::kCbAboRh, 0, "012", pca},
        {"LCA", right::kCbAboRh, 0, "013", lca},
        {"CAL", right::kCbAutologous, 0, "011", cal},
        {"PCD", right::kCbDonationId, 0, "014", pcd},
        {"PCE", right::kCbExpiration, 0, "031", pce},
        {"PCP", right::kCbProduct, 0, "016", pcp},
        {"PIN", right::kInstruction, 0, "020", pin},
        {"PIR", right::kIntendedRecipient, 0, "028", pir},
        {"MUR", right::kMatchUnit, 0, "004", mur},
        {"PUN", right::kUnitIdSet, 0, "022", pun},
        {"PWB", right::kWristband, right::kCustom, "033", pwb},
        {"PWC", right::kWalletCard, 0, "024", pwc},
    };
    for (const Entry &e : kPrintVerbs)
        t.add({.verb = e.verb,
               .permission = {Permission::kRight, e.right, e.orRight},
               .handler = e.handler,
               .logCode = e.logCode,
               .printVerb = true});
}

}  // namespace cv::server
