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
#include <map>
#include <memory>
#include <optional>

#include "client/link/wire.h"
#include "cv_print.h"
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
    {"PCA", 16, right::kCbAboRh, 0, "012"},
    {"LCA", 16, right::kCbAboRh, 0, "013"},
    {"CAL", 20, right::kCbAutologous, 0, "011"},
    {"PCD", 4, right::kCbDonationId, 0, "014"},
    {"PCE", 4, right::kCbExpiration, 0, "031"},
    {"PCP", 12, right::kCbProduct, 0, "016"},
    {"PIN", 14, right::kInstruction, 0, "020"},
    {"PIR", 13, right::kIntendedRecipient, 0, "028"},
    {"MUR", 12, right::kMatchUnit, 0, "004"},
    {"PUN", 6, right::kUnitIdSet, 0, "022"},
    {"PWB", 3, right::kWristband, right::kCustom, "033"},
    {"PWC", 19, right::kWalletCard, 0, "024"},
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
