/*
 * Builds three accompanying labels as PILF command lines. Each formatter wraps the caller's list
 * and running index in a LineWriter, places its elements relative to X, Y with the given rotation,
 * ends with a quantity command and returns out.result(). Record fields are read with recordText(),
 * and printed text goes through pilfText(). FmtMUR checks its bar-code data with barCodeDataSafe()
 * before it creates the writer, so a refusal appends nothing. The helpers above the formatters
 * parse the birth-date fields of FmtMUR.
 */
#include "library/formatting/ancillary.h"

#include <algorithm>
#include <string>

#include "library/formatting/pilf_text.h"
#include "common/date_proc.h"

namespace cv {
namespace {

// Pads to at least two digits: 7 gives "07" and 12 gives "12". A value of 100 or more keeps all
// its digits, so FmtMUR's length prefix is then three characters.
std::string num2(int v) {
    std::string s = std::to_string(v);
    return s.size() < 2 ? "0" + s : s;
}

// A field with leading "0"s up to two characters, read as a decimal number;
// false when it is not one.
bool twoDigitField(std::string text, std::string &padded, int &value) {
    while (text.size() < 2) text.insert(0, "0");
    // The padded text is stored before the digit test, so the caller gets it even when false is
    // returned. "5" gives "05" and 5; an empty field gives "00" and 0, which FmtMUR then rejects
    // through its month > 0 and day > 0 tests.
    padded = text;
    if (!std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) return false;
    value = std::stoi(text);
    return true;
}

// Exactly four ASCII digits, with no sign and no blanks.
bool fourDigits(const std::string &s) {
    return s.size() == 4 && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The intended-recipient label's fixed captions and rules, relative to its
// origin; the donation-type choices stand between the two groups.
struct Element {
    // Offsets in mm added to FmtIRI's X and Y; text is a raw PILF command string, sent without
    // pilfText().
    double dx, dy;
    const char *text;
};
// Drawn first in this order; the "~HL" entries are the rules the captions are written on.
constexpr Element kCaptions[] = {
    {1.0, 0.5, "~CB61.4~CW2~CH2~CP.2{INTENDED RECIPIENT INFORMATION}~CE"},
    {21, 4.5, "~CW1.3~CH1.5~CP.1{Patient}"},
    {26.6, 6, "~HL33,.25"},
    {1.0, 7.8, "{WB}"},
    {9.5, 7.8, "{Irrad}"},
    {21, 7.8, "{ID Number}"},
    {4, 9.2, "~HL3,.25"},
    {14, 9.2, "~HL3,.25"},
    {29.5, 9.2, "~HL30.5,.25"},
    {1.0, 11, "{RBC}"},
    {9.5, 11, "{LKORED}"},
    {21, 11, "{Hospital}"},
    {4, 12.6, "~HL3,.25"},
    {17, 12.6, "~HL3,.25"},
    {27.5, 12.6, "~HL32.5,.25"},
    {1.0, 14.1, "{FFP}"},
    {9.5, 14.1, "{Other}"},
    {19, 14.1, "{Birthdate}"},
    {40, 14.1, "{Collected}"},
    {4, 15.5, "~HL3,.25"},
    {15, 15.5, "~HL3,.25"},
    {26.5, 15.5, "~HL12.5,.25"},
    {47.5, 15.5, "~HL12.5,.25"},
    {1.0, 16.8, "{PLT}"},
    {4, 18.4, "~HL3,.25"},
    {9.5, 18.4, "~HL27,.25"},
};
// Drawn after the autologous/directed choice captions, which only a DonTypeCode of 0 prints.
constexpr Element kCaptionsAfterChoices[] = {
    {1.0, 19.6, "{CRYO}"},
    {10.5, 19.6, "{Blood relative:Yes}"},
    {28.2, 19.6, "{No}"},
    {6, 21, "~CP.2~HL3,.25"},
    {25.5, 21, "~HL2,.25"},
    {31, 21, "~HL2,.25"},
};
// The cross put in a choice's box; every mark uses the same size.
constexpr const char *kMark = "~CW1.6~CH1.8{X}";

}  // namespace

int FmtInst(double X, double Y, int rotation, int quantity, PilfLineList &lines, int &index,
            const InstructionStruct &rec) {
    LineWriter out(lines, index);
    out.origin(rotation, X, Y);
    // A millimetre inside the left edge; a centred text in a block as far
    // inside the right one, a left-aligned line narrowed to end inside it.
    const double x = kLabelEdgeMargin;
    double y = 0.1;
    const std::string heading = recordText(rec.Inst[0].Value);
    if (!heading.empty()) {
        out.put("~RX" + fmtF(x) + "~CW3~CH4~CP.3~CB48.2~RY" + fmtF(y) + "{" + pilfText(heading) + "}");
    }
    y += 4.0 + 1.4;
    constexpr double kLineWidth = 2.3;
    // Sets the font for all ten lines. A Just other than 0 also opens a centring block of 48.2 mm,
    // which is closed before the quantity command.
    out.put(rec.Just == 0 ? "~CW2.3~CH3~CP.2~CE" : "~CW2.3~CH3~CP.2~CE~CB48.2");
    for (int i = 1; i <= 10; ++i) {
        const std::string text = recordText(rec.Inst[i].Value);
        // Only left-aligned lines are narrowed, to end within kInstructionWidth less X and the
        // margin. Centred lines keep 2.3 mm and rely on the block.
        const double w = rec.Just == 0 ? charWidthToFit(kInstructionWidth - X - x, kLineWidth, text) : kLineWidth;
        if (w < kLineWidth) {
            // A narrowed line restores ~CW2.3 after it, so the next line starts at full width
            // again.
            out.put("~RX" + fmtF(x) + "~RY" + fmtF(y) + "~CW" + fmtF(w) + "{" + pilfText(text) + "}~CW2.3");
        } else if (!text.empty()) {
            out.put("~RX" + fmtF(x) + "~RY" + fmtF(y) + "{" + pilfText(text) + "}");
        }
        y += 3.0 + 1.4;
    }
    // The centring block is closed before ~PN. The quantity is written as given, 0 included.
    out.put((rec.Just != 0 ? "~CE~PN" : "~PN") + std::to_string(quantity) + "~FE");
    return out.result();
}

int FmtIRI(double X, double Y, int rotation, int quantity, PilfLineList &lines, int &index,
           const IntndRcpntInfoStruct &rec) {
    LineWriter out(lines, index);
    // Every element is put at X + dx, Y + dy, so the tables hold offsets only.
    const auto at = [&](double dx, double dy, const std::string &text) {
        out.put("~RX" + fmtF(X + dx) + "~RY" + fmtF(Y + dy) + text);
    };
    const auto textOf = [](const std::string &field) { return "~CW1.3~CH1.6{" + pilfText(field) + "}"; };

    out.put("~AO" + fmtF(X) + "," + fmtF(Y) + "~RT" + std::to_string(rotation));
    for (const Element &e : kCaptions) at(e.dx, e.dy, e.text);
    if (rec.DonTypeCode == 0) {
        at(38.5, 18, "~CW1.3~CH1.5{AUTOLOGOUS/DIRECTED}");
        at(38.5, 20.5, "{DESIGNATED/DEDICATED}");
    }
    for (const Element &e : kCaptionsAfterChoices) at(e.dx, e.dy, e.text);

    switch (rec.ProductCode) {
    case 1: at(4.5, 7.6, kMark); break;
    case 2: at(4.5, 10.8, kMark); break;
    case 3: at(4.5, 13.9, kMark); break;
    case 4: at(4.5, 16.6, kMark); break;
    case 5: at(7, 19.4, kMark); break;
    case 6: at(15.5, 13.9, kMark); break;
    default: break;
    }
    const std::string other = recordText(rec.Other);
    if (rec.ProductCode == 6 && !other.empty()) at(10.2, 16.6, textOf(other));
    if (rec.Irradiated != 0) at(15, 7.6, kMark);
    if (rec.LeukoRed != 0) at(18, 10.8, kMark);
    // A BloodRelCode of 2 marks the box at 26 mm and 1 marks the one at 31.5 mm; other values mark
    // neither.
    if (rec.BloodRelCode == 2) at(26, 19.3, kMark);
    if (rec.BloodRelCode == 1) at(31.5, 19.3, kMark);

    // Each free-text field prints at its offset only when non-empty.
    const struct {
        std::string text;
        double dx, dy;
    } fields[] = {
        {recordText(rec.Patient), 31, 4.2},   {recordText(rec.IdNumber), 31, 7.5},
        {recordText(rec.Hospital), 31, 10.7}, {recordText(rec.Birthdate), 27, 13.8},
        {recordText(rec.Collection), 48, 13.8},
    };
    for (const auto &f : fields)
        if (!f.text.empty()) at(f.dx, f.dy, textOf(f.text));

    if (rec.DonTypeCode != 0) {
        static constexpr const char *kWords[] = {"", "AUTOLOGOUS", "DEDICATED", "DESIGNATED", "DIRECTED"};
        // Codes 1 to 4 pick a word; a code above 4 prints an empty 28 mm block.
        const char *word = rec.DonTypeCode <= 4 ? kWords[rec.DonTypeCode] : "";
        at(33, 19, std::string("~CW1.8~CH2.0~CB28{") + word + "}~CE");
    }
    out.put("~PN" + std::to_string(quantity) + "~FE");
    return out.result();
}

int FmtMUR(double X, double Y, int rotation, int quantity, PilfLineList &lines, int &index, const MURStruct &rec,
           int32_t model) {
    const std::string unit = recordText(rec.UnitIDNumber);
    const std::string product = recordText(rec.ProductCode);
    const std::string patientID = recordText(rec.PatientID);
    // A unit number is used only when longer than 14 characters. It is cut into a 5-character
    // facility code, a 2-character year, a 6-character sequence number and 2 flag characters;
    // anything after the 15th character is ignored.
    const bool hasUnit = unit.size() > 14;
    const bool hasProduct = product.size() > 7;
    std::string F, YY, S, FL;
    // All refusals come before the LineWriter exists, so on any error result the list and index
    // are left as they were.
    if (hasUnit) {
        F = unit.substr(0, 5);
        YY = unit.substr(5, 2);
        S = unit.substr(7, 6);
        FL = unit.substr(13, 2);
        // Bar-code data know no escape: refuse what would end them, start a
        // command or switch the code set.
        if (!barCodeDataSafe(F)) return kInvalidFacilityCode;
        if (!barCodeDataSafe(YY)) return kInvalidCollectionYear;
        if (!barCodeDataSafe(S) || !barCodeDataSafe(FL)) return kInvalidSequenceNumber;
    }
    if (hasProduct && !barCodeDataSafe(product)) return kProductCodeUndefined;
    // A refused patient ID has no specific code; the printer family's command error is returned.
    if (!patientID.empty() && !barCodeDataSafe(patientID)) return refusedDataResult(model);

    LineWriter out(lines, index);
    out.origin(rotation, X, Y);
    double y = 2.5;
    out.put("~RX.1~CW2~CH2~CP.3~RY" + fmtF(y) + "~CB101.6{MATCH WITH UNIT}~CE");
    // These bar-code settings hold for every bar code below: the unit and product codes and the
    // birth-date and patient-ID codes.
    out.put("~BSCODE128~BW.17~BH9");
    y = 5.5;
    // The first character of the facility code stands before the ^C switch, and the remaining 14
    // characters, facility rest, year, sequence and flags, follow it.
    if (hasUnit) out.put("~RX21.2~RY" + fmtF(y) + "($B=" + F.substr(0, 1) + "^C" + F.substr(1) + YY + S + FL + ")");
    if (hasProduct) out.put("~RX55.8~RY" + fmtF(y) + "($B=<" + product + ")");
    y = 15.5;
    if (hasUnit) {
        // The eye-readable number shows the facility, year and sequence separated by blanks; the
        // flag characters appear only in the bar code.
        out.put("~RX.1~RY" + fmtF(y) + "~CH2.5~CW2.5~CB50.7{" + pilfText(F + " " + YY + " " + S) + "}~CE");
    }
    if (hasProduct) out.put("~RX50.8~RY" + fmtF(y) + "~CH2.5~CW2.5~CB50.7{" + pilfText(product) + "}~CE");
    const std::string mu1 = recordText(rec.MULine1), mu2 = recordText(rec.MULine2);
    if (!mu1.empty()) out.put("~RX.1~RY" + fmtF(19.5) + "~CH3~CW3~CB101.6{" + pilfText(mu1) + "}~CE");
    if (!mu2.empty()) out.put("~RX.1~RY" + fmtF(23.5) + "~CH3~CW3~CB101.6{" + pilfText(mu2) + "}~CE");
    out.put("~RX.1~CW2~CH2~CP.3~RY" + fmtF(31) + "~CB101.6{INTENDED RECIPIENT}~CE");

    // K is the y of the recipient block: 35 mm without a recipient line and 40 mm with one. The
    // date and ID codes at K and their texts at K + 10 move with it.
    double K = 35;
    const std::string recipient = recordText(rec.Recipient);
    if (!recipient.empty()) {
        out.put("~RX.1~CW3~CH3~CP.3~RY" + fmtF(K) + "~CB101.6{" + pilfText(recipient) + "}~CE");
        K = 40;
    }

    // A month or day that is not a decimal number makes the date invalid:
    // its bar code and "Born:" line are dropped, the patient ID still prints.
    std::string MM, DD;
    int month = 0, day = 0;
    const std::string year = recordText(rec.BirthYear);
    const bool monthOk = twoDigitField(recordText(rec.BirthMonth), MM, month);
    const bool dayOk = twoDigitField(recordText(rec.BirthDay), DD, day);
    // Only ranges are checked, month 1 to 12 and day 1 to 31. A day 31 passes in any month.
    const bool validDate =
        fourDigits(year) && monthOk && dayOk && month > 0 && month < 13 && day > 0 && day < 32;

    if (validDate) out.put("~RX10~RY" + fmtF(K) + "($B=#^C07" + year + MM + DD + ")");
    if (!patientID.empty()) {
        // The data content carries the ID's length in front of it: "AB123" is sent as "05AB123".
        out.put("~RX40.8~RY" + fmtF(K) + "($B&#07" + num2(static_cast<int>(patientID.size())) + patientID + ")");
    }
    if (validDate) {
        // The day and year print as entered, with the padded day and the month as text from
        // monthText().
        out.put("~RX.1~RY" + fmtF(K + 10) + "~CW2.5~CH2.5~CP.3~CB40{Born: " + DD + " " + monthText(month) + " " +
                year + "}~CE");
    }
    if (!patientID.empty()) {
        out.put("~RX40~RY" + fmtF(K + 10) + "~CB60{Pat.ID #: " + pilfText(patientID) + "}~CE");
    }
    const std::string ir1 = recordText(rec.IRLine1), ir2 = recordText(rec.IRLine2);
    if (!ir1.empty()) out.put("~RX.1~RY" + fmtF(K + 15) + "~CW3~CH3~CP.3~CB101.6{" + pilfText(ir1) + "}~CE");
    if (!ir2.empty()) out.put("~RX.1~RY" + fmtF(K + 19) + "~CW3~CH3~CP.3~CB101.6{" + pilfText(ir2) + "}~CE");
    // Unlike FmtInst and FmtIRI, this goes through LineWriter::quantity().
    out.quantity(quantity);
    return out.result();
}

}  // namespace cv
