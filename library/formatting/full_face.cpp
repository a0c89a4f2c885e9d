/*
 * Composes full-face labels (new linear, transition, older linear and 2D) as PILF lines and sends
 * them through the print frame. Each compose function first empties the label fields of
 * GlobalStruct. It then copies the product record, defaults the donation codes, and calls the
 * section formatters in a fixed order: facility, statements or collection date, donor type,
 * product, ABO, expiration, then the donation number. The transition and 2D faces write their
 * compound symbol last, built from g after every other section. runFullFace wraps a compose
 * callback so that the frame's checks run first and the quantity is appended after the face.
 */
#include "library/formatting/full_face.h"

#include <cstdio>
#include <string>

#include "library/formatting/abo.h"
#include "library/formatting/donation_number.h"
#include "library/formatting/expiration.h"
#include "library/formatting/export_file.h"
#include "library/formatting/facility.h"
#include "library/formatting/pilf_text.h"
#include "library/formatting/product.h"
#include "library/formatting/two_d.h"
#include "common/date_proc.h"
#include "library/storage/result_codes.h"
#include "common/str_funcs.h"
#include "platform/clock.h"

namespace cv {
namespace {

// An empty code becomes "0" and a filled one is kept. The ABO record is changed in the caller's
// record through the pointer, while the product code is changed only in the local copy.
void defaultDonationCode(char (&code)[2]) {
    if (code[0] == 0) {
        code[0] = '0';
        code[1] = 0;
    }
}

// snprintf truncates to N-1 characters and always ends the field with a NUL; for example, N of 4
// with "101.6" stores "101".
template <size_t N>
void setText(char (&field)[N], const char *text) {
    std::snprintf(field, N, "%s", text);
}

// The donation number block at the top of a full face, when all three
// parts of the number are complete; otherwise the label has no number.
int writeDonationNumber(PilfLineList &lines, int &index, UnitNumberStruct &unit, GlobalStruct &g) {
    // All three parts must have exactly these lengths. A sequence number of 5 characters leaves
    // the label without a number block and returns kOk, not an error.
    if (recordText(unit.FacilityCode).size() != 5 || recordText(unit.CollYear).size() != 2 ||
        recordText(unit.SeqNmbr).size() != 6)
        return kOk;
    // Overwrites the caller's unit record: LabelType 2 and a fixed place at 7.5,0.5 mm in a 101.6
    // mm square.
    unit.LabelType = 2;
    setText(unit.XCoord, "7.5");
    setText(unit.YCoord, "0.5");
    setText(unit.LblSetWidth, "101.6");
    setText(unit.LblSetHeight, "101.6");
    return FmtUnit(0, 0, lines, index, unit, g);
}

// The collection date in the place of the statements when the product has
// no caution code: three lines, no bar code, no data structure.  The date
// is checked as FmtColl checks it, so no impossible or future date prints.
int writeCompactCollectionDate(LineWriter &out, const DateTimeStruct &date, const GlobalStruct &g, bool olderFace) {
    const int m = date.Month, d = date.Day, y = date.Year;
    // The range tests come before valIntDate, and the year must have four digits.
    if (m > 12 || d > 31 || y < 1000 || y > 9999 || !valIntDate(m, d, y)) return kInvalidDate;
    const bool timed = date.TimeFlag != 0;
    if (timed && (date.Hour > 23 || date.Minute > 59)) return kInvalidTime;
    const LocalTime now = localNow();
    // Compares the dates as YYYYMMDD numbers: 5 March 2024 becomes 20240305, so today passes and
    // tomorrow fails.
    if (y * 10000L + m * 100L + d > now.year * 10000L + now.month * 100L + now.day) return kCollectionInFuture;

    out.put(olderFace ? "~RX1.5~RY10.5~CH1.5~CW1.5~CP.2{Collection}" : "~Rx1.5~RY10.5~CH1.5~CW1.5~CP.2{Collection}");
    // "Date/Time" appears only for a timed date when gEDTFmt is 0. With another format the heading
    // reads "Date", yet the time is still appended below.
    if (timed && g.gEDTFmt == 0)
        out.put(olderFace ? "~RX1.6~RY12.2~CH1.5~CP.2{Date/Time}" : "~RX1.6~RY12.2~CH1.5~CW1.5~CP.2{Date/Time}");
    else
        out.put("~RX3.6~RY12.2~CH1.5~CW1.5~CP.2{Date}");
    std::string text;
    intToDateStr(m, d, y, &text);
    if (timed) {
        char buf[16];
        // A time of 9:05 prints as " 09:05".
        std::snprintf(buf, sizeof buf, " %2.2d:%2.2d", date.Hour % 100, date.Minute % 100);
        text += buf;
    }
    out.put("~RY11~RX14~CW1.9~CH1.9~CP.2{" + pilfText(text) + "}");
    // Returns the writer's collected result, not the result of each put.
    return out.result();
}

// Any zero part means no collection date is printed, which is not an error.
bool completeDate(const DateTimeStruct &d) { return d.Month != 0 && d.Day != 0 && d.Year != 0; }

}  // namespace

// Called at the start of every face so that no field keeps values from an earlier label.
void clearLabelStructures(GlobalStruct &g) {
    g.gDINBC.clear();
    g.gABOBC.clear();
    g.gProductBC.clear();
    g.gExpDateTimeBC.clear();
    g.gCollDateTimeBC.clear();
    g.gTestMessageBC.clear();
    g.gQuenmarAddAttributes.clear();
}

int writeCompoundSymbol(PilfLineList &lines, int &index, double x, const std::string &y, const PortStruct &port,
                        GlobalStruct &g) {
    const std::string message = compoundMessage(g);
    // The message is checked before anything is written. The refusal code depends on the printer
    // type: 3 gives the Zebra code, and any other type gives the Sato code.
    if (!compoundDataSafe(message)) return port.Prtr == 3 ? kPilfZebraError : kPilfSatoError;
    LineWriter out(lines, index);
    // The donation number's flag characters may have left the rotation at
    // 90 degrees: the symbol always stands upright.
    out.put("~RT0~AO" + fmtG(x) + ",0~BSDataMatrix~BH0.25~BW0.25");
    // `y` arrives as text and is placed into the line unchanged.
    out.put("~RX0~RY" + y + "(" + message + ")");
    return out.result();
}

namespace {

// The opening of both linear faces: the label origin and the collection
// facility, when it has a name.
int openLinearFace(LineWriter &out, PilfLineList &lines, int &index, const FacilityStruct &collectionFacility,
                   const PortStruct &port, GlobalStruct &g) {
    out.origin(0, 0, 0);
    // The origin must have been written before the facility is placed under it.
    if (int e = out.result()) return e;
    // A facility without a name is skipped without error.
    if (recordText(collectionFacility.Name).empty()) return kOk;
    return FmtFac(0, 19.5, 0, 0, lines, index, collectionFacility, g, port.Prtr);
}

}  // namespace

int composeNewFullFace(LinearFace kind, PilfLineList &lines, int &index, const FullFaceRecords &r,
                       const PortStruct &port, GlobalStruct &g) {
    clearLabelStructures(g);
    NewProdStruct product = *r.product;
    defaultDonationCode(r.abo->DonationCode);
    defaultDonationCode(product.DonationCode);
    // A non-blank manufacturer use code selects the full collection section (FmtColl) and drops
    // the face statements and donor type. A blank code gives the statements, the compact date and
    // the donor type instead.
    const bool caution = !trimBoth(recordText(product.MfrUseCode)).empty();

    LineWriter out(lines, index);
    if (int e = openLinearFace(out, lines, index, *r.collectionFacility, port, g)) return e;
    if (!caution)
        if (int e = FmtNewFace(0, 34, 0, 0, lines, index, product.MfrUseCode, g)) return e;
    // A required-date code of "2" prints no collection date.
    if (completeDate(*r.collection) && recordText(product.RequiredDateCode) != "2") {
        if (caution) {
            if (int e = FmtColl(0, 34, 0, 0, lines, index, *r.collection, g)) return e;
        } else {
            if (int e = writeCompactCollectionDate(out, *r.collection, g, false)) return e;
        }
    }
    if (!caution)
        if (int e = FmtDnrType(0.1, 48, 0, 0, lines, index, r.abo->DonationCode[0], product.DonationCode[0], g))
            return e;
    const std::string code = recordText(product.ICCBBACode);
    // The product block needs a 5-character code. `code` still reaches FmtNewExp whatever its
    // length.
    if (code.size() == 5) {
        const std::string text = CVNewProdLblTxt(product, g);
        if (int e = FmtNewProd(0, 51, 0, 0, lines, index, product, text, g, port.Prtr)) return e;
    }
    int e;
    if (kind == LinearFace::kTransition) {
        g.gLabelType = "PTF";
        e = FmtABO2DT(51, 0, 0, 0, lines, index, *r.abo, g, port.XOffset, port.YOffset);
    } else {
        g.gLabelType = "PFF";
        e = FmtABO(51, 0, 0, 0, lines, index, *r.abo, g, port.XOffset, port.YOffset);
    }
    // Cleared before `e` is checked, so a failed ABO section does not leave gLabelType set.
    g.gLabelType.clear();
    if (e) return e;
    if ((e = FmtNewExp(port.Prtr, 51, 51, 0, 0, lines, index, *r.expiration, *r.processingFacility, code, g)))
        return e;
    if ((e = writeDonationNumber(lines, index, *r.unit, g))) return e;
    // Only the transition face carries the compound symbol, at x 51.
    if (kind == LinearFace::kTransition)
        if ((e = writeCompoundSymbol(lines, index, 51, "20.0", port, g))) return e;
    return kOk;
}

int composeOldFullFace(PilfLineList &lines, int &index, const OldFullFaceRecords &r, const PortStruct &port,
                       GlobalStruct &g) {
    clearLabelStructures(g);
    OldProdStruct product = *r.product;
    defaultDonationCode(r.abo->DonationCode);
    defaultDonationCode(product.DonationCode);
    const bool caution = !trimBoth(recordText(product.MfrCaution)).empty();
    // A reference into the caller's record: the Month change below is visible to the caller.
    DateTimeStruct &date = *r.date;

    LineWriter out(lines, index);
    if (int e = openLinearFace(out, lines, index, *r.collectionFacility, port, g)) return e;
    if (!caution)
        if (int e = FmtOldFace(0, 34, 0, 0, lines, index, product.MfrCaution, g)) return e;
    if (date.CollDateFlag != 0 && completeDate(date)) {
        if (caution) {
            if (int e = FmtColl(0, 34, 0, 0, lines, index, date, g)) return e;
        } else {
            if (int e = writeCompactCollectionDate(out, date, g, true)) return e;
        }
    }
    if (!caution)
        if (int e = FmtDnrType(0.1, 48, 0, 0, lines, index, r.abo->DonationCode[0], product.DonationCode[0], g))
            return e;
    if (recordText(product.ICCBBACode).size() == 5) {
        const std::string text = CVOldProdLblTxt(product, g);
        if (int e = FmtOldProd(0, 51, 0, 0, lines, index, product, text, g, port.Prtr)) return e;
    }
    if (int e = FmtABO(51, 0, 0, 0, lines, index, *r.abo, g, port.XOffset, port.YOffset)) return e;

    const FacilityStruct &proc = *r.processingFacility;
    // With the product's collection-date flag set, the bottom-right quadrant holds plasma
    // information, the processing message and the facility. Otherwise it holds the expiration.
    if (product.CollDateFlag != 0) {
        bool plasma = false;
        if (!recordText(product.OtherInfo).empty()) {
            if (int e = FmtOldPlasmaProduct(51, 51, 0, 0, lines, index, product)) return e;
            plasma = true;
        }
        if (!recordText(proc.Name).empty()) {
            const std::string msg = recordText(proc.ProcessMsg);
            if (!msg.empty()) {
                // Sets the quadrant origin (51,51) only when no plasma section came before.
                if (!plasma) out.origin(0, 51, 51);
                out.put("~RX0.1~RY" + fmtG(30.5) + "~CB50~CH1.5~CW1.5~CP.2{" + pilfText(msg) + "}~CE");
                if (int e = out.result()) return e;
            }
            // The facility moves down from 81.5 to 83.2 when a processing message stands above it.
            if (int e = FmtFac(51, msg.empty() ? 81.5 : 83.2, 0, 0, lines, index, proc, g, port.Prtr)) return e;
        }
    } else {
        // Zeroes the month in the caller's record before FmtExp reads it. This happens only when
        // the collection date was already handled above.
        if (date.CollDateFlag != 0) date.Month = 0;
        if (int e = FmtExp(port.Prtr, 51, 51, 0, 0, lines, index, date, proc, g)) return e;
    }
    return writeDonationNumber(lines, index, *r.unit, g);
}

int compose2DFullFace(PilfLineList &lines, int &index, const FullFaceRecords &r, const PortStruct &port,
                      GlobalStruct &g) {
    clearLabelStructures(g);
    NewProdStruct product = *r.product;
    defaultDonationCode(r.abo->DonationCode);
    defaultDonationCode(product.DonationCode);
    // A shared empty record stands in when no 2D record is given.
    static const New2DFullFaceStruct kNoTwoD{};
    const New2DFullFaceStruct &twoD = r.twoD ? *r.twoD : kNoTwoD;

    LineWriter out(lines, index);
    out.origin(0, 0, 0);
    if (int e = out.result()) return e;

    // An empty division code reads "0" (undivided) before the divided-unit
    // text is made, not only in the product section after it: otherwise an
    // undivided unit would get a "Part" line.
    if (product.Division1Code[0] == 0) product.Division1Code[0] = '0', product.Division1Code[1] = 0;
    if (product.Division2Code[0] == 0) product.Division2Code[0] = '0', product.Division2Code[1] = 0;
    VolumeSplit texts;
    const std::string code = recordText(product.ICCBBACode);
    if (code.size() == 5) {
        // A failed volume-prompt check ends the label before any quadrant is written.
        if (int e = checkVolPrompts(product)) return e;
        std::string info = CVNewProdLblTxt(product, g);
        info = AppendDividedInfo(product, info);
        // Kept in g; it was emptied by clearLabelStructures at the start.
        g.gQuenmarAddAttributes = info;
        // With a code that is not 5 characters, `texts` stays default-constructed for quadrants 2
        // and 3.
        texts = splitVolumeText(info);
    }
    if (int e = Fmt2dQuad1(0, 19.5, 0, 0, lines, index, product, g, port.Prtr)) return e;
    if (int e = Fmt2dQuad2(51, 0, 0, 0, lines, index, *r.abo, *r.expiration, texts.volume, g, port.XOffset,
                           port.YOffset))
        return e;
    if (int e = Fmt2dQuad3(0, 51, 0, 0, lines, index, *r.collectionFacility, *r.collection, twoD, *r.abo, product,
                           &texts.rest, g, port.Prtr))
        return e;
    if (int e = Fmt2dQuad4(port.Prtr, 51, 51, 0, 0, lines, index, *r.expiration, *r.processingFacility, code, g))
        return e;
    if (int e = writeDonationNumber(lines, index, *r.unit, g)) return e;
    // Written last, at x 45.8, after every section that fills g.
    return writeCompoundSymbol(lines, index, 45.8, "19.0", port, g);
}

int runFullFace(uint16_t portNumber, int quantity, bool exportFile, const ComposeLabel &compose,
                const SendLabel &send) {
    // The list is sized to the full-face label's line count.
    PilfLineList lines(kFullFaceLabel.lineCount);
    PortStruct port{};
    bool nothingToPrint = false;
    auto run = [&](PilfLineList &l, int &index, const PortStruct &p) -> int {
        // A quantity of 0 is answered after the checks of the frame, before
        // any state is touched.
        if (quantity == 0) {
            nothingToPrint = true;
            return kOk;
        }
        if (int e = compose(l, index, p)) return e;
        LineWriter out(l, index);
        out.quantity(quantity);
        return out.result();
    };
    // Frame errors are returned before the nothing-to-print check.
    if (int e = composePrint(portNumber, kFullFaceLabel, run, lines, port)) return e;
    if (nothingToPrint) return kOk;
    const int result = sendLabel(send, port, kFullFaceLabel.width, kFullFaceLabel.height, lines.lines(), quantity);
    // The export runs only after a send that returned kOk and only when it was requested. The
    // send's result is returned either way.
    if (result == kOk && exportFile) exportAfterPrint(ExportKind::kFullFace, portNumber, globals());
    return result;
}

}  // namespace cv
