#include "library/formatting/facility.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>

#include "library/formatting/pilf_text.h"
#include "common/date_proc.h"
#include "library/storage/result_codes.h"
#include "common/str_funcs.h"
#include "platform/clock.h"

namespace cv {
namespace {

// The value of gLabelComplianceAuthority that selects US wording for the numbers and adds the "Rx
// only" line.
constexpr int kUSCompliance = 0;
constexpr const char *kPresetDonor = "~CW2.0~CH2.2~CP.2";

struct SizeClass {
    double charHeight, nameStep, locationStep;
};

SizeClass sizeClassOf(const FacilityFields &f) {
    const int count = brokenFacilityNames(f, kFacilityLine);
    if (count == 0) return {1.6, 2.0, 2.7};
    if (count == 1) return {1.4, 1.9, 2.3};
    return {1.2, 1.6, 1.9};
}

// Pads with zeros to the given width, e.g. digits(5, 3) gives "005"; a wider value keeps all of
// its digits, and 16 bytes hold any int.
std::string digits(int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    return buf;
}

}  // namespace

void FacilityBlockWriter::put(const FacilityLine &line, double y, double charWidth, double charHeight) {
    switch (line.kind) {
    case FacilityLineKind::kLicensee:
    case FacilityLineKind::kName:
        // A name's first line stores the width fitText actually chose, and its second line reuses
        // that width so both lines match; a second line that comes before any name is fitted on
        // its own.
        if (line.secondOfName && nameWidth_ > 0)
            write(line.text, y, nameWidth_, charHeight);
        else
            nameWidth_ = write(line.text, y, charWidth, charHeight);
        break;
    case FacilityLineKind::kLicenseePlace:
    case FacilityLineKind::kPlace:
        // A place takes the width of the last name, or the asked width when no name has come yet;
        // numbers always use the asked width.
        write(line.text, y, nameWidth_ > 0 ? nameWidth_ : charWidth, charHeight);
        break;
    case FacilityLineKind::kRegistration:
    case FacilityLineKind::kLicence:
        write(line.text, y, charWidth, charHeight);
        break;
    }
}

void FacilityBlockWriter::put(std::string_view text, double y, double charWidth, double charHeight) {
    write(text, y, charWidth, charHeight);
}

void FacilityBlockWriter::putCollection(const std::vector<FacilityLine> &lines, double y, double charHeight,
                                        double lineStep, double placeStep) {
    for (const FacilityLine &line : lines) {
        const bool number = line.kind == FacilityLineKind::kRegistration || line.kind == FacilityLineKind::kLicence;
        const bool place = line.kind == FacilityLineKind::kLicenseePlace || line.kind == FacilityLineKind::kPlace;
        put(line, y, number ? 1.5 : 1.6, charHeight);
        // Example with lineStep 2.0 and placeStep 2.7 from y 0.1: a name at 0.1, its place at 2.1,
        // and the line after the place at 4.8.
        y += place ? placeStep : lineStep;
    }
}

double FacilityBlockWriter::write(std::string_view text, double y, double charWidth, double charHeight) {
    constexpr double kPitch = 0.2;
    const std::optional<double> centre =
        room_.centred ? std::optional<double>(room_.centre - room_.left) : std::nullopt;
    // fitText is given the centre measured from the room's left side, and it returns the width,
    // pitch, letter width and reach it settled on; a line that is not centred simply starts at the
    // room's left side.
    const TextFit fit = fitText(model_, room_.width, charWidth, kPitch, text, centre);
    double x = room_.left;
    if (centre) {
        // Centred by the width the printer prints it at, in the hundredths
        // the line writes, held where neither its left side nor the most
        // the printer may draw of it passes the room.
        const long lowest = std::lround(room_.left * 100);
        const long highest =
            std::max(lowest, static_cast<long>(std::floor((room_.left + room_.width - fit.reach) * 100)));
        // Worked in hundredths of a millimetre: for a room left 1, width 40 and centre 20, a
        // fitted width of 10 and a reach of 10.3 give 15.00, within the bounds 1.00 to 30.70; a
        // line too wide for its centre is held at the left side.
        x = static_cast<double>(std::clamp(std::lround((room_.centre - fit.width / 2) * 100), lowest, highest)) / 100;
    }
    out_.put("~RX" + fmtF(x) + "~CW" + fmtF(fit.charWidth) + "~CH" + fmtF(charHeight) + "~CP" + fmtG(fit.pitch) +
             "~RY" + fmtF(y) + "{" + pilfText(text) + "}");
    // The caller stores this as nameWidth_ when the line is a name's first line.
    return fit.charWidth;
}

int FmtFac(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
           const FacilityStruct &facility, const GlobalStruct &g, uint16_t printerModel) {
    LineWriter out(lines, index);
    out.origin(rotation, x, y);
    const FacilityFields fields = facilityFields(facility);
    const SizeClass sc = sizeClassOf(fields);
    // The collection block always starts at y 0.1 in a centred room.
    FacilityBlockWriter(out, printerModel, facilityRoom(true))
        .putCollection(facilityLines(fields, kFacilityLine, facilityNumbers(g), FacilityBlockKind::kCollection), 0.1,
                       sc.charHeight, sc.nameStep, sc.locationStep);
    out.quantity(quantity);
    return out.result();
}

int FmtColl(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index, DateTimeStruct &date,
            GlobalStruct &g) {
    const int month = date.Month, day = date.Day, year = date.Year;
    // A missing month, day or year writes nothing, leaves CollDateFlag as it was and returns
    // success.
    if (month == 0 || day == 0 || year == 0) return kOk;
    // The ISBT 128 date carries the last three digits of a four-digit year.
    if (month > 12 || day > 31 || year < 1000 || year > 9999 || !valIntDate(month, day, year)) return kInvalidDate;
    // The flag is set once the date passes its checks, before the time and the future-date checks
    // run.
    date.CollDateFlag = -1;
    const bool timed = date.TimeFlag != 0;
    if (timed && (date.Hour >= 24 || date.Minute >= 60)) return kInvalidTime;
    const LocalTime now = localNow();
    // The dates are compared as day numbers, so today's date passes and only a later day is
    // refused.
    if (julDay(month, day, year) > julDay(now.month, now.day, now.year)) return kCollectionInFuture;

    LineWriter out(lines, index);
    out.origin(rotation, x, y);
    out.put("~RX1.5~RY3.5~CH2.0~CW1.7~CP.2{Collection}");
    // The last three digits of the year come first, e.g. 2025 gives "025", followed by the
    // three-digit day number from calendarToJulianDay.
    std::string code = digits(year % 1000, 3) + digits(calendarToJulianDay(month, day, year), 3);
    std::string structure;
    // The date-only bar code is used unless a time is given and gEDTFmt is 0. A time under any
    // other format still shows in the eye-readable text, but not in the bar code.
    if (!timed || g.gEDTFmt != 0) {
        out.put("~RX3.6~RY6.3~CH2.0~CW1.7~CP.2{Date}");
        out.put("~RX20~RY.1~BSCODE128~BW.25($B=*^C" + code + ")~RY10.5~CW2~CH2~CP.2{" + code + "}");
        structure = "=*" + code;
    } else {
        out.put("~RX1.6~RY6.3~CH2.0~CW1.7~CP.2{Date/Time}");
        // The hour and minute are added as hhmm, e.g. 7:05 gives "0705".
        code += digits(date.Hour, 2) + digits(date.Minute, 2);
        // The bar code keeps the quiet zone of 10 modules (2.5 mm) right of
        // the caption "Date/Time", which ends near 12.5 mm.
        out.put("~RX16~RY.1~BSCODE128~BW.25($B&*^C" + code + ")~RY10.5~CW2~CH2~CP.2{" + code + "}");
        structure = "&*" + code;
    }
    std::string text;
    intToDateStr(month, day, year, &text);
    if (timed) text += " " + digits(date.Hour, 2) + ":" + digits(date.Minute, 2);
    out.put("~RY13.5~RX.1~CB50~CW2.6~CH2.6~CP.2{" + pilfText(text) + "}~CE");
    out.quantity(quantity);
    // gCollDateTimeBC keeps its previous value when the line list fills before the last line.
    if (out.result() == kOk) g.gCollDateTimeBC = structure;
    return out.result();
}

FacilityFields facilityFields(const FacilityStruct &f) {
    return {recordText(f.LicenseeName), recordText(f.LicenseeCityStateZip), recordText(f.Name),
            recordText(f.CityStateZip),  recordText(f.RegNo),               recordText(f.LicNo)};
}

FacilityNumbers facilityNumbers(const GlobalStruct &g) {
    return {g.gLabelComplianceAuthority == kUSCompliance, !g.gNotRegNmbrPrint, !g.gNotLicNmbrPrint};
}

std::string donorWord(char aboCode, char productCode, const GlobalStruct &g) {
    // Only the loaded codes are searched, never past the end of the code string; when a code
    // appears more than once, its last text wins.
    const int count = std::min<int>(g.gDnrTypCnt, static_cast<int>(g.gDnrTypCode.size()));
    bool aboFound = false, prodFound = false;
    std::string aboText, prodText;
    for (int i = 0; i < count; ++i) {
        const char c = g.gDnrTypCode[static_cast<size_t>(i)];
        if (c == aboCode) {
            aboFound = true;
            aboText = g.gDnrTypText[static_cast<size_t>(i)];
        }
        if (c == productCode) {
            prodFound = true;
            prodText = g.gDnrTypText[static_cast<size_t>(i)];
        }
    }
    auto holds = [](const std::string &t, const char *w) { return t.find(w) != std::string::npos; };
    std::string word;
    // Order of precedence: AUTOLOGOUS in either text, then PAID in either, then the product's
    // text, then VOLUNTEER when the ABO/Rh code is unknown, else the ABO/Rh text. The match is a
    // substring search, so any text holding "PAID" counts.
    if (holds(aboText, "AUTOLOGOUS") || holds(prodText, "AUTOLOGOUS"))
        word = "AUTOLOGOUS";
    else if (holds(aboText, "PAID") || holds(prodText, "PAID"))
        word = "PAID";
    else if (prodFound)
        word = prodText;
    else if (!aboFound)
        word = "VOLUNTEER";
    else
        word = aboText;
    // With autologous donors disabled, any word holding AUTOLOGOUS turns into VOLUNTEER, whichever
    // text it came from.
    if (!g.gAutologousDonorEnabled && holds(word, "AUTOLOGOUS")) word = "VOLUNTEER";
    return word;
}

int FmtDnrType(double x, double y, int rotation, int /*quantity*/, PilfLineList &lines, int &index, char aboCode,
               char productCode, const GlobalStruct &g) {
    LineWriter out(lines, index);
    out.origin(rotation, x, y);
    // The preset goes out alone first and again at the start of the donor line; the quantity
    // argument is never used.
    out.put(kPresetDonor);
    out.put(std::string(kPresetDonor) + "~CB51~RX0.1~ry" + fmtF(0) + "{" + pilfText(donorWord(aboCode, productCode, g)) +
            " DONOR}~CE");
    return out.result();
}

int FmtFace(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
            std::string_view cautionCode, const GlobalStruct &g) {
    LineWriter out(lines, index);
    out.origin(rotation, x, y);
    out.put("~RX.1~CW1.2~CH1.5~CP.2");
    double wy = 0.2;
    // A caution code made only of blanks counts as none; any other code leaves just the opening
    // setup line and the quantity.
    const bool noCaution = trimBoth(std::string(cautionCode)).empty();
    if (noCaution) {
        std::string line = "~CB49";
        int written = 0;
        // At most five statements are printed, stopping at the first empty one. The "~CB49" prefix
        // goes only on the first line, and "~CE" is added to the last line written.
        for (int i = 0; i < 5; ++i) {
            const std::string &text = g.gPIIRText[static_cast<size_t>(i)];
            if (text.empty()) break;
            line += "~RY" + fmtF(wy) + "{" + pilfText(text) + "}";
            out.put(line);
            line.clear();
            ++written;
            // Three statements stand at y 0.2, 2.05 and 3.9; wy then reaches 5.75, so "Rx only"
            // lands at 6.05.
            wy += 1.85;
        }
        if (written > 0)
            out.appendToPrevious("~CE");
        else
            out.put("~CB49~CE");
        if (g.gLabelComplianceAuthority == kUSCompliance && !g.gNotRxPrint) {
            wy += 0.3;
            out.put("~CB50~RY" + fmtF(wy) + "~CW1.2~CH1.5~CP.2{Rx only}~CE");
        }
    }
    out.quantity(quantity);
    return out.result();
}

int FmtNewFace(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
               const char (&mfrUseCode)[3], const GlobalStruct &g) {
    return FmtFace(x, y, rotation, quantity, lines, index, recordText(mfrUseCode), g);
}

int FmtOldFace(double x, double y, int rotation, int quantity, PilfLineList &lines, int &index,
               const char (&mfrCaution)[66], const GlobalStruct &g) {
    return FmtFace(x, y, rotation, quantity, lines, index, recordText(mfrCaution), g);
}

bool ValidDnrCode(std::string_view code, const GlobalStruct &g) {
    if (code.empty()) return false;
    const int count = std::min<int>(g.gDnrTypCnt, static_cast<int>(g.gDnrTypCode.size()));
    // Only the first character of code is looked up, and only among the gDnrTypCnt loaded codes.
    return g.gDnrTypCode.substr(0, static_cast<size_t>(count)).find(code[0]) != std::string::npos;
}

}  // namespace cv
