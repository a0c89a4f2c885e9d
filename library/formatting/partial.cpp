/*
 * Composes the one- and two-quadrant labels on partial stock by handing each block to its
 * formatter (FmtABO, FmtExp, FmtFac, FmtColl, FmtNewProd and others) at an origin given in mm.
 * Every formatter appends to the same line list and advances the same running index. A composition
 * stops at the first nonzero formatter result and returns it. The print functions at the end run a
 * composition through runPrintFunction: one adds a second label, and the other writes an export
 * line after a good print.
 */
#include "library/formatting/partial.h"

#include <cstdio>

#include "library/formatting/abo.h"
#include "library/formatting/expiration.h"
#include "library/formatting/export_file.h"
#include "library/formatting/facility.h"
#include "library/formatting/full_face.h"
#include "library/formatting/pilf_text.h"
#include "library/formatting/product.h"
#include "library/storage/result_codes.h"
#include "library/storage/wait_gate.h"
#include "library/storage/statements.h"
#include "common/str_funcs.h"

namespace cv {
namespace {

// Where the facility block begins on the labels it heads (mm below the
// label's top): its first line then stands 1.1 mm down, clear of the
// edge by the printers' margin of 1 mm.
constexpr double kFacilityBlockTop = 1;

// A collection date counts only when month, day and year are all nonzero; a record with any of
// them 0 gets the manufacturer face text instead (see composeNewFacProd).
bool completeDate(const DateTimeStruct &d) { return d.Month != 0 && d.Day != 0 && d.Year != 0; }

// The four product-code fields, each read up to its NUL, must join to exactly 8 characters: a
// 5-character ICCBBACode with three 1-character parts gives 5+1+1+1 = 8, while an empty
// Division2Code gives 7 and the caller returns kProductCodeUndefined.
template <typename Product>
bool productCodeComplete(const Product &p) {
    return (recordText(p.ICCBBACode) + recordText(p.DonationCode) + recordText(p.Division1Code) +
            recordText(p.Division2Code))
               .size() == 8;
}

// Closes a label that has no product block: the "~PN<quantity>~FE" line is written for any nonzero
// quantity, so with quantity 0 the label ends without one. Returns 98 when the line did not fit.
int endOfLabel(PilfLineList &lines, int &index, int quantity) {
    LineWriter out(lines, index);
    if (quantity != 0) out.put("~PN" + std::to_string(quantity) + "~FE");
    return out.result();
}

}  // namespace

// ABO/Rh at the label's origin and the expiration block 50.8 mm to the right on the 101.6 mm wide
// stock; the expiration block, written last, is the one given the quantity.
int composeABODateTime(PilfLineList &lines, int &index, ABOStruct &abo, const DateTimeStruct &expiration,
                       const FacilityStruct &facility, int quantity, const PortStruct &port, GlobalStruct &g) {
    if (int e = FmtABO(0, 0, 90, 0, lines, index, abo, g, port.XOffset, port.YOffset)) return e;
    return FmtExp(port.Prtr, 0, 50.8, 90, quantity, lines, index, expiration, facility, g);
}

int composeABONewDateTime(PilfLineList &lines, int &index, ABOStruct &abo, const DateTimeStruct &expiration,
                          const FacilityStruct &facility, const std::string &productCode, int quantity,
                          const PortStruct &port, GlobalStruct &g) {
    // Only the ABO formatter sees the "PAT" label type: it is cleared before the result is
    // checked, so a failing FmtABO also leaves gLabelType empty for later formatters.
    g.gLabelType = "PAT";
    int e = FmtABO(0, 0, 90, 0, lines, index, abo, g, port.XOffset, port.YOffset);
    g.gLabelType.clear();
    if (e) return e;
    if (productCode.empty()) return FmtExp(port.Prtr, 0, 50.8, 90, quantity, lines, index, expiration, facility, g);
    return FmtNewExp(port.Prtr, 0, 50.8, 90, quantity, lines, index, expiration, facility, productCode, g);
}

int composeDateTime(PilfLineList &lines, int &index, const DateTimeStruct &expiration, const FacilityStruct &facility,
                    int quantity, const PortStruct &port, GlobalStruct &g) {
    return FmtExp(port.Prtr, 0, 0, 0, quantity, lines, index, expiration, facility, g);
}

int composeNewDateTime(PilfLineList &lines, int &index, const DateTimeStruct &expiration,
                       const FacilityStruct &facility, const std::string &productCode, int quantity,
                       const PortStruct &port, GlobalStruct &g) {
    return FmtNewExp(port.Prtr, 0, 0, 0, quantity, lines, index, expiration, facility, productCode, g);
}

int composeFacility(PilfLineList &lines, int &index, const FacilityStruct &facility, int quantity,
                    const PortStruct &port, GlobalStruct &g) {
    return FmtFac(0, kFacilityBlockTop, 0, quantity, lines, index, facility, g, port.Prtr);
}

int composeNewFacProd(PilfLineList &lines, int &index, DateTimeStruct &collection, const FacilityStruct &facility,
                      NewProdStruct &product, int quantity, const PortStruct &port, GlobalStruct &g) {
    // The facility block is skipped when the facility has no name; like the other blocks before
    // the product, it is passed quantity 0.
    if (!recordText(facility.Name).empty())
        if (int e = FmtFac(0, kFacilityBlockTop, 0, 0, lines, index, facility, g, port.Prtr)) return e;
    // A complete collection date prints 15 mm down unless the product's RequiredDateCode is "2".
    // In that case, or with an incomplete date, the MfrUseCode face text prints at 13 mm instead.
    if (completeDate(collection) && recordText(product.RequiredDateCode) != "2") {
        if (int e = FmtColl(0, 15, 0, 0, lines, index, collection, g)) return e;
    } else {
        if (int e = FmtNewFace(0, 13, 0, 0, lines, index, product.MfrUseCode, g)) return e;
    }
    // The donor-type line at 27.5 mm appears only when there is no manufacturer use code; both of
    // its code arguments are the first character of DonationCode.
    if (recordText(product.MfrUseCode).empty())
        if (int e = FmtDnrType(0.1, 27.5, 0, 0, lines, index, product.DonationCode[0], product.DonationCode[0], g))
            return e;
    // Without an ICCBBA code the label ends after these blocks. With one, an incomplete code is
    // refused before any product text is built, and the product block at 32 mm carries the
    // quantity.
    if (recordText(product.ICCBBACode).empty()) return endOfLabel(lines, index, quantity);
    if (!productCodeComplete(product)) return kProductCodeUndefined;
    const std::string text = CVNewProdLblTxt(product, g);
    return FmtNewProd(0, 32, 0, quantity, lines, index, product, text, g, port.Prtr);
}

int composeOldFacProd(PilfLineList &lines, int &index, DateTimeStruct &collection, const FacilityStruct &facility,
                      OldProdStruct &product, int quantity, const PortStruct &port, GlobalStruct &g) {
    // Compliance authority 0 selects the "FDA" and "US" prefixes for the registration and licence
    // lines below.
    const bool us = g.gLabelComplianceAuthority == 0;
    {
        // Rotation 0 and origin 0,0 are written first; the donor line below sets only its row
        // (~RY) and no origin of its own.
        LineWriter out(lines, index);
        out.origin(0, 0, 0);
        if (int e = out.result()) return e;
    }
    // With CollDateFlag set, the collection date takes the top and the facility block is laid out
    // here from 19 mm down. y steps by 2.2 after the name, 2.7 after the place and 1.9 after the
    // registration: with all four lines present they stand at 19, 21.2, 23.9 and 25.8 mm; without
    // a place, the registration is at 21.2 and the licence at 23.1.
    if (collection.CollDateFlag != 0) {
        if (int e = FmtColl(0, 0, 0, 0, lines, index, collection, g)) return e;
        if (!recordText(facility.Name).empty()) {
            LineWriter out(lines, index);
            FacilityBlockWriter block(out, port.Prtr, facilityRoom(true));
            double y = 19.0;
            block.put({FacilityLineKind::kName, recordText(facility.Name)}, y, 1.6, 1.6);
            y += 2.2;
            const std::string csz = recordText(facility.CityStateZip);
            if (!csz.empty()) {
                block.put({FacilityLineKind::kPlace, csz}, y, 1.6, 1.6);
                y += 2.7;
            }
            const std::string reg = recordText(facility.RegNo), lic = recordText(facility.LicNo);
            if (!reg.empty()) {
                // Only a numeric number gets a prefix: "1234" under authority 0 reads "FDA
                // Registration Number 1234". Any other text prints as it stands.
                std::string text = isNumeric(reg) ? (us ? "FDA Registration Number " : "Registration Number ") + reg : reg;
                block.put({FacilityLineKind::kRegistration, text}, y, 1.5, 1.5);
                y += 1.9;
            }
            if (!lic.empty()) {
                std::string text = isNumeric(lic) ? (us ? "US License Number " : "License Number ") + lic : lic;
                block.put({FacilityLineKind::kLicence, text}, y, 1.5, 1.5);
            }
            if (int e = out.result()) return e;
        }
    } else {
        // Without the collection-date flag, the facility comes through FmtFac at 2 mm and the
        // older face text (MfrCaution) at 15 mm.
        if (!recordText(facility.Name).empty())
            if (int e = FmtFac(0, 2, 0, 0, lines, index, facility, g, port.Prtr)) return e;
        if (int e = FmtOldFace(0, 15, 0, 0, lines, index, product.MfrCaution, g)) return e;
    }
    if (recordText(product.MfrCaution).empty()) {
        // A code no loaded type carries reads VOLUNTEER, as on the donor-type
        // formatter's line.
        const int type = donationTypeIndex(g, product.DonationCode[0]);
        std::string word = type >= 0 ? g.gDnrTypText[static_cast<size_t>(type)] : "VOLUNTEER";
        // With autologous donation turned off, any type word containing AUTOLOGOUS also falls back
        // to VOLUNTEER.
        if (!g.gAutologousDonorEnabled && word.find("AUTOLOGOUS") != std::string::npos) word = "VOLUNTEER";
        LineWriter out(lines, index);
        // The type word comes from a loaded table, so it is escaped before it goes into the
        // "{...}" text; the line prints "<word> DONOR" at row 12.5 mm.
        out.put("~CW2.0~CH2.2~CP.2~CB50~RY" + fmtF(12.5) + "{" + pilfText(word) + " DONOR}~CE");
        if (int e = out.result()) return e;
    }
    // Same ending as composeNewFacProd, with the older product text and formatter.
    if (recordText(product.ICCBBACode).empty()) return endOfLabel(lines, index, quantity);
    if (!productCodeComplete(product)) return kProductCodeUndefined;
    const std::string text = CVOldProdLblTxt(product, g);
    return FmtOldProd(0, 32, 0, quantity, lines, index, product, text, g, port.Prtr);
}

// The product alone at the origin, carrying the quantity; composeOldProduct below does the same
// for the older record.
int composeNewProduct(PilfLineList &lines, int &index, NewProdStruct &product, int quantity, const PortStruct &port,
                      GlobalStruct &g) {
    const std::string text = CVNewProdLblTxt(product, g);
    return FmtNewProd(0, 0, 0, quantity, lines, index, product, text, g, port.Prtr);
}

int composeOldProduct(PilfLineList &lines, int &index, OldProdStruct &product, int quantity, const PortStruct &port,
                      GlobalStruct &g) {
    const std::string text = CVOldProdLblTxt(product, g);
    return FmtOldProd(0, 0, 0, quantity, lines, index, product, text, g, port.Prtr);
}

// A second label is due only when the product has CollDateFlag set and a non-empty OtherInfo.
bool oldProductSecondLabel(const OldProdStruct &product) {
    return product.CollDateFlag != 0 && !recordText(product.OtherInfo).empty();
}

int composeOldPlasmaLabel(PilfLineList &lines, int &index, const OldProdStruct &product, int quantity) {
    return FmtOldPlasmaProduct(0, 0, 0, quantity, lines, index, product);
}

int composeNewProductDateTime(PilfLineList &lines, int &index, NewProdStruct &product, DateTimeStruct &expiration,
                              const FacilityStruct &facility, int quantity, const PortStruct &port, GlobalStruct &g) {
    clearLabelStructures(g);
    const std::string code = recordText(product.ICCBBACode);
    // The product block is written only for a 5-character ICCBBA code, with quantity 0. Any other
    // code leaves just the expiration block, which still receives that code.
    if (code.size() == 5) {
        const std::string text = CVNewProdLblTxt(product, g);
        if (int e = FmtNewProd(0, 0, 0, 0, lines, index, product, text, g, port.Prtr)) return e;
    }
    std::string statement, other;
    // Without loaded statements both texts stay empty, so OtherStmt is emptied. snprintf cuts a
    // longer statement to the field's size and always ends it with a NUL.
    if (g.gStatements)
        chooseStatements(g.gStatements.get(), recordText(product.MfrUseCode), recordText(product.Qstn), &statement,
                         &other);
    std::snprintf(expiration.OtherStmt, sizeof expiration.OtherStmt, "%s", other.c_str());
    // The expiration block sits 50.8 mm to the right and is the one that writes the quantity.
    return FmtNewExp(port.Prtr, 50.8, 0, 0, quantity, lines, index, expiration, facility, code, g);
}

int composeOldProductDateTime(PilfLineList &lines, int &index, OldProdStruct &product,
                              const DateTimeStruct &expiration, const FacilityStruct &facility, int quantity,
                              const PortStruct &port, GlobalStruct &g) {
    // As in the current layout, only a 5-character code gets a product block, written with
    // quantity 0.
    if (recordText(product.ICCBBACode).size() == 5) {
        const std::string text = CVOldProdLblTxt(product, g);
        if (int e = FmtOldProd(0, 0, 0, 0, lines, index, product, text, g, port.Prtr)) return e;
    }
    // When CollDateFlag is set and the other info, test message and facility name are all empty,
    // the expiration block is left out. The composition then returns kOk after the product block,
    // if there was one.
    const bool nothingBelow = product.CollDateFlag != 0 && recordText(product.OtherInfo).empty() &&
                              recordText(expiration.TestMsg).empty() && recordText(facility.Name).empty();
    if (nothingBelow) return kOk;
    return FmtExp(port.Prtr, 50.8, 0, 0, quantity, lines, index, expiration, facility, g);
}

int printOldProduct(uint16_t port, OldProdStruct &product, int quantity, GlobalStruct &g, const SendLabel &send) {
    // Whether a second label follows is decided before printing, from the product as passed.
    const bool second = oldProductSecondLabel(product);
    // JobFollows lives only inside this lambda, so it covers the first print alone and ends before
    // the second label is composed.
    const int first = [&] {
        // The host hears the function's result from the second label.
        const JobFollows follows(second);
        return runPrintFunction(
            port, kProductLabel, quantity,
            [&](PilfLineList &l, int &i, const PortStruct &rec) { return composeOldProduct(l, i, product, quantity, rec, g); },
            send);
    }();
    // A failed first label, or a product without a second label, returns the first result;
    // otherwise the result is the second label's.
    if (first != kOk || !second) return first;
    // The second label uses the same frame and quantity and does not use the port record.
    return runPrintFunction(
        port, kProductLabel, quantity,
        [&](PilfLineList &l, int &i, const PortStruct &) { return composeOldPlasmaLabel(l, i, product, quantity); },
        send);
}

int printNewProductDateTime(uint16_t port, NewProdStruct &product, DateTimeStruct &expiration,
                            const FacilityStruct &facility, int quantity, GlobalStruct &g, const SendLabel &send) {
    const int r = runPrintFunction(
        port, kProductDateTimeLabel, quantity,
        [&](PilfLineList &l, int &i, const PortStruct &rec) {
            return composeNewProductDateTime(l, i, product, expiration, facility, quantity, rec, g);
        },
        send);
    // A nonzero result, whether from composition or from the printer, skips the export.
    if (r == kOk) exportAfterPrint(ExportKind::kProductAndDate, port, g);
    return r;
}

}  // namespace cv
