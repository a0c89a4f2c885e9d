#include "library/formatting/wallet_card.h"

#include <algorithm>
#include <array>
#include <string>

#include "library/formatting/abo.h"
#include "library/formatting/ancillary.h"
#include "library/formatting/pilf_text.h"
#include "library/storage/result_codes.h"

namespace cv {
namespace {

// The eye-readable group by BldTyp 1..24.  Types 9 to 12 are groups O, A,
// B and AB without an RhD type: the card names the group alone, as its bar
// code does.  The bar-code group is the ABO/Rh code of a standard donation
// (bloodGroupCode with ABO column value 0), from the one code table.
constexpr std::array<const char *, 25> kGroupTexts = {
    "",                  "O NEG",             "O POS",              "A NEG",
    "A POS",             "B NEG",             "B POS",              "AB NEG",
    "AB POS",            "O",                 "A",                  "B",
    "AB",                "PARA-BOMBAY NEG",   "PARA-BOMBAY POS",    "BOMBAY NEG",
    "BOMBAY POS",        "O PARA-BOMBAY NEG", "O PARA-BOMBAY POS",  "A PARA-BOMBAY NEG",
    "A PARA-BOMBAY POS", "B PARA-BOMBAY NEG", "B PARA-BOMBAY POS",  "AB PARA-BOMBAY NEG",
    "AB PARA-BOMBAY POS",
};
constexpr int kStandardDonationColumn = 0;

// The card's texts are centred in a block from 1 mm, 83.2 mm wide (a
// millimetre inside both edges, fitted to it by the printer font's widths);
// its rules run from 1 mm to 82.1 mm, the donor's lines start at 1 mm.
constexpr const char *kCentredBlock = "~CB83.2";
std::string centred(double y, const std::string &text) {
    return "~RX1.0~RY" + fmtG(y) + kCentredBlock + "~CH2.5~CW2.0{" + pilfText(text) + "}";
}
std::string rule(double y) { return "~RX1.0~RY" + fmtG(y) + "~HL81.1,0.32"; }
std::string donorLine(double y, const std::string &text) {
    return "~RY" + fmtG(y) + "~CH2.4~CW1.6{" + pilfText(text) + "}";
}
std::string barCode(double y, const std::string &data) {
    return "~RX43.0~RY" + fmtG(y) + "~BSCODE128~BH5.5~BW0.16($B" + data + ")";
}
std::string eyeReadable(double y, const std::string &text) {
    return "~RX43.0~RY" + fmtG(y) + "~CH2.0~CW2.0~CP0.24{" + pilfText(text) + "}";
}

}  // namespace

int FmtCard(double X, double Y, int rotation, int quantity, PilfLineList &lines, int &index,
            const WalletCardStruct &card, const DonorInfoStruct &donor, int32_t model) {
    const std::string id = recordText(donor.IDNbr);
    const std::string bldTyp = recordText(donor.BldTyp);
    if (!id.empty() && !barCodeDataSafe(id)) return refusedDataResult(model);
    int group = 0;
    if (!bldTyp.empty()) {
        if (!std::all_of(bldTyp.begin(), bldTyp.end(), [](char c) { return c >= '0' && c <= '9'; }))
            return kBloodGroupRange;
        group = std::stoi(bldTyp);
    }

    LineWriter out(lines, index);
    out.origin(rotation, X, Y);
    double y = 4;
    bool blockOpen = false;  // a centred line is waiting for its "~CE"
    const std::string title = recordText(card.Title);
    if (!title.empty()) {
        out.put("~RX1.0~RY" + fmtG(y) + kCentredBlock + "~CP0.24~CH3.5~CW2.5{" + pilfText(title) + "}");
        y += 4.5;
        blockOpen = true;
    }
    const std::string sub = recordText(card.SubTitle);
    if (!sub.empty()) {
        out.put(centred(y, sub));
        y += 3.5;
        blockOpen = true;
    }
    out.put(rule(y));
    y += 0.5;
    for (const std::string &text : {recordText(card.FacNm), recordText(card.FacAdrs), recordText(card.FacCSZ)}) {
        if (text.empty()) continue;
        out.put(centred(y, text));
        y += 3.2;
        blockOpen = true;
    }

    std::string tel = recordText(card.TelDsc1) + recordText(card.TelNbr1);
    if (!tel.empty()) tel += "     ";
    tel += recordText(card.TelDsc2) + recordText(card.TelNbr2);
    if (!tel.empty()) {
        out.put(centred(y, tel) + "~CE");
        y += 3.5;
    } else if (blockOpen) {
        out.appendToPrevious("~CE");
    }
    out.put(rule(y));

    const double G = y + 1.24;
    double left = G;
    out.put(donorLine(left, recordText(donor.Name)));
    for (const std::string &text :
         {recordText(donor.Adrs1), recordText(donor.Adrs2), recordText(donor.CityStZip), recordText(donor.Phone)}) {
        if (text.empty()) continue;
        left += 3.2;
        out.put(donorLine(left, text));
    }

    double right = G;
    if (!id.empty()) {
        out.put(barCode(G, "&;" + id));
        out.put(eyeReadable(G + 6, id));
        right = G + 9;
    }
    if (group >= 1 && group <= 24) {
        out.put(barCode(right, "=%" + bloodGroupCode(group, kStandardDonationColumn) + "00"));
        out.put(eyeReadable(right + 6, kGroupTexts[static_cast<std::size_t>(group)]));
    }

    out.put(rule(45));
    if (const std::string footing = recordText(card.Footing); !footing.empty()) out.put(centred(45.5, footing) + "~CE");
    out.quantity(quantity);
    return out.result();
}

}  // namespace cv
