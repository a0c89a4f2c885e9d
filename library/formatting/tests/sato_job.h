#pragma once
// Reading a SATO job back in the formatter tests: its texts as the printer
// places them, measured by the SATO font's widths, and the records of a full
// face the tests compose for every blood type.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "library/formatting/abo.h"
#include "library/formatting/full_face.h"
#include "library/formatting/tests/formatter_test_util.h"
#include "library/printing/sato.h"

namespace cv::test {

inline constexpr char kSatoEsc = 0x1B;

// The value after ESC + command in an element, or -1.
inline long satoField(const std::string &element, const std::string &command) {
    const size_t at = element.find(std::string(1, kSatoEsc) + command);
    return at == std::string::npos ? -1 : std::atol(element.c_str() + at + 1 + command.size());
}

// A text of a SATO job and its box in printer dots, (h0, h1] x (v0, v1]: a
// text extends from its reference point (h1, v1) towards the printer's
// origin, that is towards the label's right and bottom.
struct SatoText {
    std::string text;
    long h0, v0, h1, v1;
};
inline std::vector<SatoText> satoTexts(std::span<const std::string> job) {
    std::vector<SatoText> out;
    long width = 0, height = 0;
    for (const std::string &e : job) {
        if (const long w = satoField(e, "$A,"); w >= 0) {
            width = w;
            height = std::atol(e.c_str() + e.find(',', e.find(std::string(1, kSatoEsc) + "$A,") + 3) + 1);
        }
        const size_t at = e.find(std::string(1, kSatoEsc) + "$=");
        if (at == std::string::npos) continue;
        const std::string text = e.substr(at + 3);
        if (text.empty()) continue;
        // The character width whose SATO size is `width` (as the translator
        // turns a width in mm into one), and the pitch in dots.
        const double charWidth = (0.63 * static_cast<double>(width) + 0.315 - 0.5) / 12;
        const double pitch = static_cast<double>(std::max(0L, satoField(e, "P"))) / 12;
        const long length = static_cast<long>(SatoTextWidth(charWidth, pitch, text) * 12 + 0.5);
        const long h = satoField(e, "H"), v = satoField(e, "V");
        out.push_back({text, h - length, v - static_cast<long>(0.63 * static_cast<double>(height) + 0.5), h, v});
    }
    return out;
}

// The records of a full face: a donation number, a named collection
// facility, a collection date, the blood group of `bloodType` for the
// donation type `donationCode`, a red-cell product and an expiration.
struct FaceRecords {
    UnitNumberStruct unit{};
    FacilityStruct collection{}, processing{};
    DateTimeStruct collected{}, expiration{};
    ABOStruct abo{};
    NewProdStruct product{};
    New2DFullFaceStruct twoD{};

    FaceRecords(int bloodType, char donationCode) {
        setField(unit.FacilityCode, "W1234");
        setField(unit.CollYear, "24");
        setField(unit.SeqNmbr, "123456");
        setField(unit.ISOChkDgt, "8");
        setField(collection.Name, "Corvanta Blood Center");
        collected.Month = 1, collected.Day = 5, collected.Year = 2024, collected.Hour = 14;
        collected.Minute = 30, collected.TimeFlag = 1;
        abo.BloodType = static_cast<uint16_t>(bloodType);
        abo.DonationCode[0] = donationCode;
        setField(product.ICCBBACode, "E0001");
        setField(product.DonationCode, "V");
        setField(product.ComponentClass, "RED BLOOD CELLS");
        setField(product.AddAttributes, "450 mL|from a donation of 500 mL");
        expiration.Month = 1, expiration.Day = 5, expiration.Year = 2099, expiration.Hour = 23;
        expiration.Minute = 59;
    }
    FullFaceRecords records() {
        return {&unit, &collection, &collected, &abo, &product, &expiration, &processing, &twoD};
    }
};

// Every blood type the library prints: 0 to 24, the pooled groups 83 to 90
// and the special messages 93 to 99.
inline std::vector<int> printedBloodTypes() {
    std::vector<int> types;
    for (int t = 0; t <= 99; ++t)
        if (t <= 24 || (t >= 83 && t <= 90) || t >= 93) types.push_back(t);
    return types;
}

// Donation types of every kind: plain, with an intended use, US small
// letters, biohazardous, emergency use.
inline std::vector<DonationType> everyKindOfDonationType() {
    return {{'V', 0}, {'1', 1, false, "FOR AUTOLOGOUS|USE ONLY"}, {'B', 0, true}, {'E', -3},
            {'D', -1, false, "DIRECTED DONATION"}, {'2', -4, false, "FOR DIRECTED|RECIPIENT ONLY"}};
}

// The labels that print the blood group, and their sizes (mm) as the
// translator is told them.
enum class GroupLabel { kABO, kLinear, k2D, kTransition };
inline const char *labelName(GroupLabel l) {
    switch (l) {
    case GroupLabel::kABO: return "ABO/Rh label";
    case GroupLabel::kLinear: return "linear full face";
    case GroupLabel::k2D: return "2-D full face";
    case GroupLabel::kTransition: return "2-D transition full face";
    }
    return "";
}
inline double labelWidth(GroupLabel l) { return l == GroupLabel::kABO ? kABOLabelWidth : kFullFaceLabel.width; }
inline double labelHeight(GroupLabel l) { return l == GroupLabel::kABO ? kABOLabelHeight : kFullFaceLabel.height; }

// The SATO job of `label` for the blood type and the donation type of
// `donationCode` among `types`, translated for `model`: its elements up to
// the last; none after a failure, which fails the calling test.
inline std::vector<std::string> satoGroupJob(GroupLabel label, int bloodType, char donationCode,
                                             const std::vector<DonationType> &types, int model) {
    GlobalStruct g;
    g.gstrRhFactor = {"", "Rh NEGATIVE", "Rh POSITIVE"};
    setDonationTypes(g, types);
    PortStruct port{};
    port.Prtr = static_cast<uint16_t>(model);
    FaceRecords face(bloodType, donationCode);
    const FullFaceRecords records = face.records();
    PilfLineList lines(PilfLineList::kFullFaceLines);
    int index = 1;
    int composed = 0;
    switch (label) {
    case GroupLabel::kABO: composed = composeABOLabel(lines, index, face.abo, 1, port, g); break;
    case GroupLabel::kLinear:
        composed = composeNewFullFace(LinearFace::kCurrent, lines, index, records, port, g);
        break;
    case GroupLabel::k2D: composed = compose2DFullFace(lines, index, records, port, g); break;
    case GroupLabel::kTransition:
        composed = composeNewFullFace(LinearFace::kTransition, lines, index, records, port, g);
        break;
    }
    if (composed != 0) {
        ADD_FAILURE() << "composed with result " << composed;
        return {};
    }
    std::vector<std::string> job(kOutputLines);
    int32_t last = 0;
    if (const int32_t r = PILF_Sato(model, {}, labelWidth(label), labelHeight(label), lines.lines(), job, last);
        r != 0) {
        ADD_FAILURE() << "translated with result " << r << ": " << job[0];
        return {};
    }
    job.resize(static_cast<size_t>(last) + 1);
    return job;
}

}  // namespace cv::test
