/*
 * Turns a facility's fields into the ordered lines of its label block. Each name breaks into at
 * most two lines through wrapLine, and numbers of the expected form get a caption. facilityLines
 * emits the licensee's lines, then the facility's own lines, then the numbers. The two block kinds
 * differ only through whether a licensee place may stand without its name.
 */
#include "common/facility_lines.h"

#include "common/str_funcs.h"

namespace cv {

std::vector<std::string> facilityNameLines(std::string name, int lineLength) {
    std::vector<std::string> lines;
    if (name.empty()) return lines;
    std::string line;
    const bool more = wrapLine(&name, &line, lineLength);
    lines.push_back(line);
    // Only one further wrapLine call is made, so at most two lines come out whatever remains in
    // name.
    if (more) {
        wrapLine(&name, &line, lineLength);
        lines.push_back(line);
    }
    return lines;
}

int brokenFacilityNames(const FacilityFields &f, int lineLength) {
    // Without a licensee no break is counted, even when the facility's own name breaks.
    if (f.licensee.empty()) return 0;
    return (testWrap(f.name, lineLength) ? 1 : 0) + (testWrap(f.licensee, lineLength) ? 1 : 0);
}

std::string registrationLine(const std::string &number, bool us) {
    // A registration number that is not numeric is printed as kept, with no caption.
    if (!isNumeric(number)) return number;
    return (us ? "FDA Registration Number " : "Registration #") + number;
}

std::string licenceLine(const std::string &number, bool us) {
    if (!isLicenseNumber(number)) return number;
    return (us ? "US License Number " : "License ") + number;
}

std::vector<FacilityLine> facilityLines(const FacilityFields &f, int lineLength, const FacilityNumbers &numbers,
                                        FacilityBlockKind kind) {
    std::vector<FacilityLine> out;
    const bool processing = kind == FacilityBlockKind::kProcessing;
    // A processing block without its name yields no lines at all, numbers included.
    if (processing && f.name.empty()) return out;
    auto name = [&](const std::string &text, FacilityLineKind nameKind, const std::string &place,
                    FacilityLineKind placeKind, bool placeAlone) {
        const std::vector<std::string> lines = facilityNameLines(text, lineLength);
        // Every line after a name's first one is flagged as the second line of a broken name.
        for (size_t i = 0; i < lines.size(); ++i) out.push_back({nameKind, lines[i], i > 0});
        // placeAlone lets a place print when its name gave no lines. That holds only for the
        // processing block's licensee place; the facility's own place always needs its name.
        if (!place.empty() && (!lines.empty() || placeAlone)) out.push_back({placeKind, place});
    };
    name(f.licensee, FacilityLineKind::kLicensee, f.licenseePlace, FacilityLineKind::kLicenseePlace, processing);
    name(f.name, FacilityLineKind::kName, f.place, FacilityLineKind::kPlace, false);
    if (numbers.registration && !f.registration.empty())
        out.push_back({FacilityLineKind::kRegistration, registrationLine(f.registration, numbers.us)});
    if (numbers.licence && !f.licence.empty())
        out.push_back({FacilityLineKind::kLicence, licenceLine(f.licence, numbers.us)});
    return out;
}

}  // namespace cv
