#include "library/formatting/donation_number.h"

#include "library/formatting/pilf_text.h"
#include "common/number_format.h"
#include "library/storage/result_codes.h"

namespace cv {
namespace {

constexpr int kDinLength = 13;

double numberField(const std::string &text) {
    double v = 0;
    return parseNumber(text, &v) ? v : 0.0;
}

// "~RY%f~RX%f~CW%f~CH%f~CP%f{%s}"
std::string textAt(double d, double a, double cw, double ch, double cp, const std::string &text) {
    return "~RY" + fmtF(d) + "~RX" + fmtF(a) + "~CW" + fmtF(cw) + "~CH" + fmtF(ch) + "~CP" + fmtF(cp) + "{" +
           pilfText(text) + "}";
}

// "~RX%f~RY%f~CW%f~CH%f~CB%f{%s}~CE"
std::string checkCharacter(double a, double d, double cw, double ch, double block, const std::string &chk) {
    return "~RX" + fmtF(a) + "~RY" + fmtF(d) + "~CW" + fmtF(cw) + "~CH" + fmtF(ch) + "~CB" + fmtF(block) + "{" +
           pilfText(chk) + "}~CE";
}

// "~RT0~AO%f,%f~RX%f~RY%f~BX%g,4.4,.2"
std::string narrowBox(double X, double Y, double a, double d) {
    return "~RT0~AO" + fmtF(X) + "," + fmtF(Y) + "~RX" + fmtF(a) + "~RY" + fmtF(d) + "~BX" + fmtG(kCheckBoxNarrow) +
           ",4.4,.2";
}

// What the three layouts print, read once from the record.
struct DonationNumberTexts {
    std::string eye;       // facility, year and sequence with blanks between
    std::string data;      // Code 128 data
    std::string flags;     // flag digits as given ("" prints none)
    std::string flagText;  // escaped for a text
    std::string chk;       // check character ("" prints no box)
    double X, Y, W;        // origin and set width (mm)
    int rotation;
};

// The flag digits of layouts 1 and 3, turned to run up the label's right
// edge (their x is measured from the set width).
std::string smallFlagLine(const DonationNumberTexts &t, double d, double a, double raise) {
    return "~RT90~AO0.0,0.0~RX" + fmtF(d + t.Y - raise) + "~RY" + fmtF(t.W - (a + t.X + 1.5)) + "~CW" + fmtF(1.4) + "~CH" +
           fmtF(2.0) + "~CP" + fmtF(0.3) + "{" + t.flagText + "}";
}

// The eye-readable number at (a, d) in small letters and, 18.5 mm further
// right and 1 mm lower, the flag digits.
void writeNumberAndFlags(LineWriter &out, const DonationNumberTexts &t, double d, double a, double charHeight,
                         double flagRaise) {
    out.put(textAt(d, a, 1.4, charHeight, 0.2, t.eye));
    if (!t.flags.empty()) out.put(smallFlagLine(t, d + 1, a + 18.5, flagRaise));
}

// The narrow check box at (a, d) with the check character in it.
void writeNarrowCheckBox(LineWriter &out, const DonationNumberTexts &t, double a, double d) {
    out.put(narrowBox(t.X, t.Y, a, d));
    out.put(checkCharacter(a, d + 0.5, 2.0, 3.0, kCheckBoxNarrow, t.chk));
}

// Layout 1: the eye-readable number alone.
void writeNumberOnly(LineWriter &out, const DonationNumberTexts &t) {
    const double d = 1.2;
    writeNumberAndFlags(out, t, d, 1.0 + (t.chk.empty() ? 2.05 : 0) + (t.flags.empty() ? 1.7 : 0), 3.0, 0.7);
    if (!t.chk.empty()) writeNarrowCheckBox(out, t, 22.5, d - 0.8);
}

// Layout 2: the wide bar code with large digits and the wide check box.
void writeWideBarCode(LineWriter &out, const DonationNumberTexts &t) {
    double a = 1.5, d = 1.0;
    const double s = t.chk.empty() ? 5.0 : 0.0;
    out.put("~RY" + fmtF(d) + "~RX" + fmtF(a) + "~BH10.0~BW.25~BSCODE128(" + t.data + ")");
    d += 12;
    out.put(textAt(d, a + s, 2.1, 3.0, 0.3, t.eye));
    a += 28.5;
    d += 1;
    if (!t.flags.empty()) {
        out.put("~RT90~AO0.0,0.0~RX" + fmtF(d + t.Y - 0.8) + "~RY" + fmtF(t.W - (a + t.X + s + 2)) + "~CW" +
                fmtF(1.8) + "~CH" + fmtF(2.4) + "{" + t.flagText + "}");
        a += 4;
    }
    d -= 1;
    if (t.chk.empty()) return;
    out.put("~RT" + std::to_string(t.rotation) + "~AO" + fmtF(t.X) + "," + fmtF(t.Y) + "~RX" + fmtF(a + s) + "~RY" +
            fmtF(d - 0.5) + "~BX" + fmtG(kCheckBoxWide) + ",4.4,.35");
    a += 0.15;
    d += 0.3;
    out.put(checkCharacter(a + s, d, 2.2, 2.8, kCheckBoxWide, t.chk));
}

// Layout 3: the narrow bar code with small digits and the narrow check box.
void writeNarrowBarCode(LineWriter &out, const DonationNumberTexts &t) {
    double a = 1.5, d = 1.0;
    const double s = t.chk.empty() ? 3.5 : 0.0;
    out.put("~RY" + fmtF(d) + "~RX" + fmtF(a) + "~BH10.0~BW.17~BSCODE128(" + t.data + ")");
    d += 12;
    writeNumberAndFlags(out, t, d, a, 2.4, 0.9);
    if (!t.chk.empty()) writeNarrowCheckBox(out, t, 22.5 + s, d - 0.7);
}

}  // namespace

int FmtUnit(int rotation, int quantity, PilfLineList &lines, int &index, UnitNumberStruct &unit, GlobalStruct &g) {
    const std::string facility = recordText(unit.FacilityCode);
    const std::string year = recordText(unit.CollYear);
    const std::string seq = recordText(unit.SeqNmbr);
    const std::string flags = recordText(unit.FlagDgts);
    if (facility.size() + year.size() + seq.size() != kDinLength) return kOk;

    const int layout = unit.LabelType;
    const std::string codedFlags = flags.empty() ? "00" : flags;
    if (layout == 2 || layout == 3) {
        // Bar-code data know no escape: refuse what would end them or start a
        // command instead of printing a different bar code.
        if (!barCodeDataSafe(facility)) return kInvalidFacilityCode;
        if (!barCodeDataSafe(year)) return kInvalidCollectionYear;
        if (!barCodeDataSafe(seq) || !barCodeDataSafe(codedFlags)) return kInvalidSequenceNumber;
    }

    const DonationNumberTexts t{facility + " " + year + " " + seq,
                                "$B=" + facility.substr(0, 1) + "^C" + facility.substr(1) + year + seq + codedFlags,
                                flags,
                                pilfText(flags),
                                recordText(unit.ISOChkDgt),
                                numberField(recordText(unit.XCoord)),
                                numberField(recordText(unit.YCoord)),
                                numberField(recordText(unit.LblSetWidth)),
                                rotation};
    LineWriter out(lines, index);
    out.origin(rotation, t.X, t.Y);
    if (layout == 1) {
        writeNumberOnly(out, t);
    } else if (layout == 2) {
        g.gDINBC = "=" + facility + year + seq + codedFlags;
        writeWideBarCode(out, t);
    } else if (layout == 3) {
        writeNarrowBarCode(out, t);
    }
    out.quantity(quantity);
    return out.result();
}

}  // namespace cv
