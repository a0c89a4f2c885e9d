#pragma once
// The records of a full face the formatter tests compose for every blood
// type, and its SATO job, read back by testsupport/sato_texts.h.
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
#include "testsupport/sato_texts.h"

namespace cv::test {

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
