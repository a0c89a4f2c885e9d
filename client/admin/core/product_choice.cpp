/*
 * Works out which found or pick-list line was chosen and which intended use the finders show, then
 * makes the chosen product the label's through takeLabelProduct; a variant passed to it tells a
 * finder choice from a pick-list choice. The intended-use helpers read and write the label's
 * gDonationType and gProdDonationType.
 */
#include "client/admin/core/product_choice.h"

#include "client/model/product_record.h"
#include "client/admin/core/product_search.h"

namespace cv::client {

int chosenLine(int selected, int lineCount) {
    if (selected >= 0 && selected < lineCount) return selected;
    // With nothing valid selected, a single line is taken: selected -1 with one line gives 0, and
    // with three lines gives -1.
    return lineCount == 1 ? 0 : -1;
}

std::u16string prodDonationTypeFor(std::u16string_view text, const TStringArray2D &donationTypes) {
    for (const TStringArray &row : donationTypes)
        if (!row.empty() && !row[0].empty() && upperCase(row[0]) == upperCase(text)) return row[0];
    return {};
}

int intendedUseRow(const TStringArray2D &donationTypes, const LabelState &label) {
    std::u16string_view wanted = label.gDonationType;
    if (label.gDonationType.empty() && label.gProdDonationType.empty()) {
        wanted = kDefaultDonationType;
    } else if (!label.gProdDonationType.empty()) {
        wanted = label.gProdDonationType;
    }
    int row = 0;
    for (size_t i = 0; i < donationTypes.size(); ++i)
        if (!donationTypes[i].empty() && donationTypes[i][0] == wanted) row = static_cast<int>(i);
    return row;
}

void settleProdDonationType(LabelState &label) {
    if (label.gProdDonationType == label.gDonationType) label.gProdDonationType.clear();
}

bool chooseFoundProduct(LabelState &label, const TStringArray2D &rows, int line, const StatementTables &tables,
                        StatementQuestions &questions) {
    if (line < 0 || static_cast<size_t>(line) >= rows.size() || !isProductRow(rows[static_cast<size_t>(line)]))
        return false;
    takeLabelProduct(StatementVariant::kLookUp, label, rows[static_cast<size_t>(line)], tables, questions);
    return true;
}

std::u16string choosePickListProduct(LabelState &label, std::u16string_view code, const StatementTables &tables,
                                     StatementQuestions &questions) {
    TStringArray2D rows = fetchProduct(code);
    if (rows.empty() || !isProductRow(rows[0]))
        return rows.empty() ? std::u16string(kMustSelectProduct) : productField(rows[0], 1);
    takeLabelProduct(StatementVariant::kPickList, label, rows[0], tables, questions);
    // The code is copied after takeLabelProduct, so it is the code the label now holds.
    label.gSelvixProductCode = label.gProductCode;
    return {};
}

}  // namespace cv::client
