#pragma once
// Special testing with N-codes and free test messages: the rules of the
// N-code picker (TSpecialTestNCodes), the N-code editor (TNCodeEdit), the
// free message (TSpecialTestGen) and the scanned test's message
// (TTestMessage).  Widget-free; the reads and changes go to the print
// server's tables "NCodes" (the code list, read only) and "SpcTst" (the
// site's label text of each code).
#include <functional>
#include <string>
#include <string_view>

#include "client/link/containers.h"
#include "client/model/label_state.h"

namespace cv::client {

// Columns of the tables and of the grids.
enum NCodeColumn { kNCodeCode = 0, kNCodeDescription = 1, kNCodeRetired = 2 };
enum SpcTstColumn { kSpcTstCode = 0, kSpcTstUserDesc = 1, kSpcTstShort = 2, kSpcTstLong = 3 };

// Every run of "|" (the line break of label texts) made one, and a leading
// and a trailing "|" removed.
std::u16string cleanTestMessage(std::u16string_view text);

// The reads (GetTableRows on "NCode" from ""); a failed read has "ERROR"
// in its first cell and the message in its second.
TStringArray2D readNCodes();
TStringArray2D readSpcTst();
// The message of a failed read; nullopt for a read that worked.
std::optional<std::u16string> readFailure(const TStringArray2D &rows);

// The label text of a code: Label_Text_Long of the last "SpcTst" row with
// that code (case ignored), "" when there is none.
std::u16string nCodeLabelText(const TStringArray2D &spcTst, std::u16string_view code);

// Grid rows: the editor's (code, description, label text) and the
// picker's (code, description, retired date, label text), one per listed
// code; an empty or failed list gives none.
TStringArray2D nCodeEditRows(const TStringArray2D &nCodes, const TStringArray2D &spcTst);
TStringArray2D nCodePickerRows(const TStringArray2D &nCodes, const TStringArray2D &spcTst);
// Index of the last row whose first cell is code exactly, or -1.
int lastRowOf(const TStringArray2D &rows, std::u16string_view code);

// "Update" of the N-code editor: the four columns NCode, User_Desc,
// Label_Text_Short (the text as typed) and Label_Text_Long (the cleaned
// text); a change ("RCH") when "SpcTst" holds the code (case ignored), an
// addition ("RAD") otherwise.  "" when stored, else the error text.  A text
// holding the double quote is refused before anything is sent.
std::u16string updateNCodeText(std::u16string_view code, std::u16string_view description,
                               std::u16string_view typedText);
inline const TStringArray kSpcTstColumns = {u"NCode", u"User_Desc", u"Label_Text_Short", u"Label_Text_Long"};

// The question the picker asks for a code without label text.
inline constexpr std::u16string_view kNoMessageForCode =
    u"The code you selected does not have a message associated with it. You may continue this selection witout a "
    u"test message by clicking \"OK\" or you may \"Cancel\" this selection and click the \"Edit\" button to "
    u"associate a message with this test code.";
inline constexpr std::u16string_view kEmptyNCodeList =
    u"The NCode list does not contain any entries. Would you like to open up the NCode Maintenance screen?.";
inline constexpr std::u16string_view kNoTestCodeSelected = u"You have not selected a test code.";

// What the test-message editor shows when it opens: an empty message of a
// red-cell-antigen code becomes its default text while that is active, and
// the test type follows the code's identifier.
void openTestMessage(LabelState &label, const std::function<std::u16string(std::u16string_view)> &defaultText);

}  // namespace cv::client
