/*
 * Sets up a label count edit and checks it at "Print": the edit shows normaliseCount's edit text,
 * and its sent text is returned unless the count is refused.
 */
#include "client/labels/count_field.h"

#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/field_leaving.h"
#include "client/link/dialogs/text_room.h"
#include "client/link/dialogs/ui_services.h"
#include "client/model/label_print.h"

namespace cv::client {

void makeCountField(QLineEdit *edit, TypingFilter::Accepts accepts) {
    new TypingFilter(edit, std::move(accepts), false);
    // One character more than kCountDigits, so a refused count one digit too long still shows
    // whole.
    fitCharacters(edit, static_cast<int>(kCountDigits) + 1);
}

std::optional<std::u16string> countToPrint(QWidget *window, QLineEdit *edit, const QString &caption) {
    const LabelCount count = normaliseCount(us(edit->text()));
    edit->setText(qs(count.edit));
    // Repainted so the normalised text shows before any error box appears.
    edit->repaint();
    if (!count.refused()) return count.sent;
    playCloseSound();
    errorBox(window, qs(countRangeMessage(us(caption))));
    focusForCheck(edit);
    edit->selectAll();
    return std::nullopt;
}

}  // namespace cv::client
