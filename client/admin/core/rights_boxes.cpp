/*
 * Implements the rights editor's box model, with no widgets involved. kRightBoxTable lists the 34
 * boxes in position order, each with its group and a nonproduction flag, and kGroupBoxTable lists
 * the five group boxes. RightsModel keeps one tick per position, plus carry_, which holds the
 * stored characters of boxes hidden on this installation. load fills both from a stored string.
 * The setters change only shown boxes, going through set, which applies the printer-port /
 * XY-offsets coupling. save rebuilds the string from the ticks and carry_. groupChecked is worked
 * out from the ticks on each call.
 */
#include "client/admin/core/rights_boxes.h"

#include "client/model/rights.h"

namespace cv::client {

using G = RightsGroup;

// Entries must stay in position order, because every lookup indexes kRightBoxTable[position - 1].
// A box's group comes only from its group column here.
const std::array<RightBox, kRightBoxes> kRightBoxTable{{
    {1, u"cbAboRh", u"ABO Rh", G::kIsbt, false},
    {2, u"cbAboRhDateTime", u"ABO Rh / Date && Time", G::kIsbt, false},
    {3, u"cbDateTime", u"Date && Time", G::kIsbt, false},
    {4, u"cbFacility", u"Facility", G::kIsbt, false},
    {5, u"cbFacilityProduct", u"Facility / Product", G::kIsbt, false},
    {6, u"cbFullFace", u"Full Face", G::kIsbt, false},
    {7, u"cbProduct", u"Product", G::kIsbt, false},
    {8, u"cbProductDateTime", u"Product / Date && Time", G::kIsbt, false},
    {9, u"cbFacilityInformation", u"Facility Information", G::kMaintenance, false},
    {10, u"cbSelvix", u"Selvix Product List", G::kMaintenance, false},
    {11, u"cbPrintPort", u"Printer Port Configuration", G::kMaintenance, false},
    {12, u"cbXYOffsets", u"XY Offsets", G::kMaintenance, false},
    {13, u"cbProdMaintenance", u"Product Maintenance", G::kMaintenance, false},
    {14, u"cbCBAboRh", u"ABO Rh", G::kCodabar, false},
    {15, u"cbCBAutologous", u"Autologous", G::kCodabar, false},
    {16, u"cbCBExpiration", u"Expiration Date and Time", G::kCodabar, false},
    {17, u"cbCBProductLabelInfo", u"Product Label Information", G::kCodabar, false},
    {18, u"cbCBDonationID", u"Donation ID", G::kCodabar, false},
    {19, u"cbInstruction", u"Instruction", G::kAdditional, false},
    {20, u"cbIntendedRecipient", u"Intended Recipient", G::kAdditional, true},
    {21, u"cbUnitNmbr", u"Unit ID Set", G::kAdditional, false},
    {22, u"cbWalletCard", u"Wallet ID Card", G::kAdditional, true},
    {23, u"cbWristband", u"Patient Wristband", G::kAdditional, true},
    {24, u"cbCustom", u"Custom", G::kAdditional, true},
    {25, u"cbLicProd", u"Licensed Products by Facility", G::kMaintenance, false},
    {26, u"cbNCode", u"NCode Edit", G::kMaintenance, false},
    {27, u"cbActivityLog", u"Activity Log", G::kReports, false},
    {28, u"cbDatabase", u"Database", G::kReports, false},
    {29, u"cbLabelAudit", u"Label Audit", G::kReports, false},
    {30, u"cbVerification", u"Verification", G::kReports, false},
    {31, u"cbMatchUnitIntRec", u"Match Unit / Intended Rec.", G::kAdditional, true},
    {32, u"cbRCADefaultTestMessage", u"Red Cell Antigen Default Test Message Maintenance", G::kMaintenance, false},
    {33, u"cbFullFace2D", u"Full Face 2D", G::kIsbt, false},
    {34, u"cbFullFace2DTrans", u"Full Face 2D Transition", G::kIsbt, false},
}};

const std::array<GroupBox, kRightsGroups> kGroupBoxTable{{
    {G::kIsbt, u"cbISBTall", u"ISBT 128 Labels"},
    {G::kMaintenance, u"cbMaintenance", u"Maintenance"},
    {G::kCodabar, u"cbCodaBar", u"CodaBar Labels"},
    {G::kAdditional, u"cbAdditionalLabels", u"Additional Labels"},
    {G::kReports, u"cbReports", u"Reports"},
}};

// carry_ starts as 34 "1" characters (denied), so a hidden box that was never loaded saves as
// denied.
RightsModel::RightsModel(bool nonproduction) : np_(nonproduction), carry_(kRightBoxes, u'1') {}

// position is 1-based and is not range-checked here; setChecked checks the range before calling
// it, and the other callers pass table positions.
bool RightsModel::shown(int position) const { return np_ || !kRightBoxTable[position - 1].nonproduction; }

bool RightsModel::groupChecked(RightsGroup group) const {
    // Hidden members are skipped, so on a production installation an unticked hidden box never
    // unticks its group.
    for (const RightBox &b : kRightBoxTable)
        if (b.group == group && shown(b.position) && !checked(b.position)) return false;
    return true;
}

void RightsModel::set(int position, bool on) {
    // Order matters: the box is stored first, then 11 copies its state to 12, then an untick of 12
    // is undone while 11 is ticked.
    checked_[position - 1] = on;
    if (position == kPrinterPortRight) checked_[kXYOffsetsRight - 1] = on;
    if (position == kXYOffsetsRight && !on && checked(kPrinterPortRight)) checked_[kXYOffsetsRight - 1] = true;
}

void RightsModel::load(std::u16string_view rights) {
    // Boxes are visited in position order, so 11 is set before 12. With stored "0" at 11 and "1"
    // at 12, the untick of 12 is overridden and both end up ticked.
    for (const RightBox &b : kRightBoxTable) {
        int i = b.position - 1;
        // A position past the end of a short string reads as "1": denied if shown, and carried as
        // "1" if hidden. Characters beyond position 34 are never read, so save replaces them with
        // padding.
        char16_t stored = static_cast<size_t>(i) < rights.size() ? rights[i] : u'1';
        // Only "0" ticks a box. Any other character unticks it, and it then saves back as "1".
        // Hidden boxes keep their raw character.
        if (shown(b.position))
            set(b.position, stored == u'0');
        else
            carry_[i] = stored;
    }
}

void RightsModel::setChecked(int position, bool on) {
    // Out-of-range positions and hidden boxes are ignored without any report.
    if (position >= 1 && position <= kRightBoxes && shown(position)) set(position, on);
}

void RightsModel::setGroup(RightsGroup group, bool on) {
    for (const RightBox &b : kRightBoxTable)
        if (b.group == group && shown(b.position)) set(b.position, on);
}

void RightsModel::setAll(bool on) {
    for (const RightBox &b : kRightBoxTable)
        if (shown(b.position)) set(b.position, on);
}

std::u16string RightsModel::save(bool administratorTemplate) const {
    std::u16string out;
    for (const RightBox &b : kRightBoxTable)
        out += shown(b.position) ? (checked(b.position) ? u'0' : u'1') : carry_[b.position - 1];
    // The 34 box characters are followed by padding up to kRightsLength, all "0" or all "1"
    // depending on administratorTemplate.
    out.resize(kRightsLength, administratorTemplate ? u'0' : u'1');
    return out;
}

}  // namespace cv::client
