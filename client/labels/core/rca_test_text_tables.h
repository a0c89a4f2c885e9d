#pragma once
// The two maintenance windows of the red-cell-antigen default test text,
// without widgets: the print order and settings of every "DS12TestText" row
// (TRCATestTextPrintOrderSettings) and the fragment texts of each row
// (TRCATestTextBuilder).  Both keep the rows as read and a working copy.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "client/link/containers.h"
#include "client/model/label_state.h"

namespace cv::client {

// GetTableRows on "DS12TestText" keyed by DS12Order; a failed read or an
// empty table gives no rows.
TStringArray2D readDS12Table();
// ChangeTableRow of one whole row with the 18 column names; "" when stored,
// else the server's text.
std::u16string changeDS12Row(const TStringArray &row);

inline constexpr std::u16string_view kCaretSeparator =
    u"The caret symbol ^ is a reserved character and can not be used as a separator character";

// After the texts or settings of "DS12TestText" were stored: a label whose
// message is still the default text of its red-cell-antigen code ("=\" codes,
// default texts printed and active) gets that text built again, so the
// preview shows the new wording at once.  Any other message is kept.
void renewDefaultTestText(LabelState &label, const std::function<std::u16string(std::u16string_view)> &defaultText);

class PrintOrderModel {
public:
    void load(TStringArray2D read);
    const TStringArray2D &rows() const { return rows_; }
    bool changed() const { return changed_; }
    // The first row's separator with "^" shown as a blank; whether the
    // first row prints default texts ("T").
    std::u16string separatorShown() const;
    bool printsDefault() const;
    void setPrintsDefault(bool print);
    // The warning for a text holding "^" (nothing changed), else nullopt
    // and every row's separator becomes the text with blanks as "^".
    std::optional<std::u16string> setSeparator(std::u16string_view text);
    // A grid row dragged from one place to another: every row's PrintOrder
    // becomes its new place (1 to n).
    void moveRow(int from, int to);
    void reset();
    // Every row in order; the first refused row stops with its text.  The
    // label's default-text switch follows the choice only once every row
    // is stored, so a half-saved table does not change what prints.
    std::u16string save(bool printDefault, LabelState &label,
                        const std::function<std::u16string(const TStringArray &)> &change = changeDS12Row);

private:
    void sortRows();
    TStringArray2D read_, rows_;
    bool changed_ = false;
};

enum class TextSort { kAlphabetical, kPrintOrder, kDS12 };
// Grid columns of the maintenance window.
enum TextColumn { kTcName, kTcAKA, kTcPos, kTcNeg, kTcNT, kTcNI, kTcPrintOrder, kTcDS12Order, kTcCount };
// The characters a grid column's text may have: its table column's width
// (the other name 30, each text 20); 0 for a column not edited.
int testTextLimit(int column);

class TestTextModel {
public:
    void load(TStringArray2D read);
    const TStringArray2D &rows() const { return rows_; }
    bool changed() const { return changed_; }
    void sort(TextSort order);
    // The 8 grid cells of a working row; the last is PosInDS12, or for a
    // "17" row "17,18 (" + Negative + ")".
    static TStringArray gridRow(const TStringArray &row);
    static bool isPos1718(const TStringArray &row);
    // Whether a grid column of a row may be edited: AKA and the four texts,
    // of a "17" row only AKA and the negative text.
    static bool editable(const TStringArray &row, int column);
    // A text typed into a column of a working row; false (nothing changed)
    // for a column the row does not offer.  A double quote is refused (the
    // texts reach the print requests) with kQuoteRefused.
    bool setText(int row, int column, std::u16string_view text, std::u16string *error = nullptr);
    // Rows as read whose Name or AKA holds the text (case ignored); false
    // when none does (the working copy stays).  "" or " " gives every row.
    bool search(std::u16string_view text);
    void clear();
    // The working rows whose AKA or texts differ from the row as read with
    // the same DS12Order; the first refused row stops with its text.  Each
    // row stored becomes the row as read, so a search or "Clear" after it
    // shows what was saved.
    std::u16string save(const std::function<std::u16string(const TStringArray &)> &change = changeDS12Row);

private:
    TStringArray2D read_, rows_;
    TextSort order_ = TextSort::kDS12;
    bool changed_ = false;
};

}  // namespace cv::client
