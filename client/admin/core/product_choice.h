#pragma once
// What the product finder's "OK" and the pick list's "Select" do with the
// label once a line is chosen.  Widget-free; the windows pass the line the
// operator chose and answer the statement questions.
#include <string>

#include "client/model/special_statements.h"
#include "client/link/containers.h"
#include "client/model/label_state.h"

namespace cv::client {

inline constexpr std::u16string_view kDefaultDonationType = u"Volunteer Allogeneic Donation";

// The chosen line: the selected one, or the only line when none is
// selected; -1 when there is no choice.
int chosenLine(int selected, int lineCount);

// The intended use the product was chosen for: the first column of the
// donation-type row holding text (ignoring case, the row's spelling), else "".
std::u16string prodDonationTypeFor(std::u16string_view text, const TStringArray2D &donationTypes);
// The row "Intended Use" shows when a finder opens: the last row
// "Volunteer Allogeneic Donation" when the label has neither donation type,
// else the last row equal to gProdDonationType when set, else to
// gDonationType; the first row when none is equal.
int intendedUseRow(const TStringArray2D &donationTypes, const LabelState &label);
// gProdDonationType is dropped when it only repeats the label's donation type.
void settleProdDonationType(LabelState &label);

// The finder's "OK" on line of rows: an error row or a row without code is
// no product (false, nothing changes); otherwise the product becomes the
// label's product and its questions are asked.
bool chooseFoundProduct(LabelState &label, const TStringArray2D &rows, int line, const StatementTables &tables,
                        StatementQuestions &questions);

// The pick list's "Select" of code: fetched, made the label's product and
// gSelvixProductCode set.  A failed fetch changes nothing and gives its text.
std::u16string choosePickListProduct(LabelState &label, std::u16string_view code, const StatementTables &tables,
                                     StatementQuestions &questions);

}  // namespace cv::client
