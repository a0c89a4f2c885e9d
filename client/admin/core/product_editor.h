#pragma once
// The product editor without its widgets: what the window's controls hold
// (ProductForm), a fetched record shown on them, the record "Save" writes
// with its checks and the change check against the record fetched last,
// what a fetch and a delete answer, and the text runs of the product
// preview.  Record layout, search key and volume groups: product_record.h.
#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "client/model/product_record.h"
#include "client/link/containers.h"
#include "client/model/label_preview_core.h"

namespace cv::client {

// One row of page 3: the volume kind (row of the kinds list, 0 = the
// list's first row, no choice), the prompt and the range.
struct VolumeRow {
    int type = 0;
    std::u16string prompt, low, high;
    bool operator==(const VolumeRow &) const = default;
};

// What the editor's controls show.  A cleared form is ProductForm{}.
struct ProductForm {
    std::u16string code;
    KeyDisplay key;  // rows of the seven lists on page 1 (intended use also on page 2), the two boxes
    std::u16string description, modifier, name, additive, attributes, addInfo, testMessage;
    std::u16string period;  // "Period" as shown
    int unit = 0;           // 0 none, 1 hours, 2 days, 3 years
    int requiredDate = 0;   // "Collection / Expiration Date" item
    std::array<VolumeRow, kVolumeGroups> volumes;
};

// The lists the editor offers: the seven attribute lists and the volume
// kinds ("ProdEdit/UnknownCode.txt": code, text shown).
struct EditorLists {
    AttributeLists attributes;
    TStringArray2D volumeKinds;
};

// Digits with an optional sign and nothing else; nullopt otherwise (also
// for a value too large to hold).
std::optional<long long> strictInteger(std::u16string_view text);

// A fetched record on a cleared form; the code edit keeps code.  A stored
// period that is no integer shows empty, a required-date code that is no
// item number selects item 0.
ProductForm formFromRecord(std::u16string_view code, const TStringArray &record, const EditorLists &lists);

// Panels of page 3 shown for an additional information: one per "?", at most six.
int volumePanelsShown(std::u16string_view addInfo);

// The product texts the operator types, in the order Save checks them.
enum EditorText : int {
    kTextDescription,
    kTextModifier,
    kTextName,
    kTextAdditive,
    kTextAttributes,
    kTextAddInfo,
    kTextTestMessage,
    kTextPrompt1,  // kTextPrompt1 + k: the prompt of row k + 1
    kEditorTexts = kTextPrompt1 + kVolumeGroups,
};
const std::u16string &editorText(const ProductForm &form, int which);

inline constexpr std::u16string_view kDoubleQuoteWarning =
    u"Please do not use the double quote character (\"), it is an invalid character.";
inline constexpr std::u16string_view kRangeError = u"The valid range is between -9999999 to 99999999.";
inline constexpr std::u16string_view kVolumeMissing = u"An unknown volume type and/or prompt is missing";
inline constexpr std::u16string_view kNoChanges = u"No changes were made to the product code.";
inline constexpr std::u16string_view kSaved =
    u"The product code has been saved/updated to the alternate product code data base.";
inline constexpr std::u16string_view kDeleteNeedsCode = u"You must enter a product code to delete.";
inline constexpr std::u16string_view kDeleted =
    u"The product code has been deleted from the alternate product code data base.";
inline constexpr std::u16string_view kNotInDatabase =
    u"The product code does not exist in the alternate product code data base.";

// The warnings of leaving a text, in order (none: the focus may go): the
// double quote; leaving the additional information or the test message
// also counts the additional information's placeholders.
std::vector<std::u16string> leavingTextWarnings(const ProductForm &form, int which);

// What "Save" does with a form.
struct SavePlan {
    int quotedText = -1;     // first text holding a double quote: refused, nothing else checked
    int missingVolume = -1;  // first group in use (0-based) without kind or prompt
    bool changed = true;     // differs from the record fetched last
    TStringArray record;     // the 38 fields
    bool send() const { return quotedText < 0 && missingVolume < 0 && changed; }
};
SavePlan planSave(const ProductForm &form, const EditorLists &lists, const std::optional<TStringArray> &fetchedLast);

// The record to write: search key from page 1, caution code of the
// intended use, groups 1 to min(n, 6) filled (missingVolume the first
// incomplete one, groups after it left empty), "F" as field 11.
TStringArray recordFromForm(const ProductForm &form, const EditorLists &lists, int *missingVolume);

// Any field differing from the record fetched last (over that record's
// fields); the period also equal when the stored value is the new one
// padded with "0" to 11 characters.  Nothing fetched yet: changed.
bool productChanged(const TStringArray &record, const std::optional<TStringArray> &fetchedLast);

// A fetch's reply: whether the form shows it, and the information box
// (none for a record, and none for "not found", result 012, so that a new
// product can be entered on the basis of the one shown).
struct FetchOutcome {
    bool show = false;
    std::u16string box;
};
FetchOutcome fetchOutcome(const TStringArray &reply);

// A delete's reply: deleted, or the error box's text.
struct DeleteOutcome {
    bool deleted = false;
    std::u16string box;
};
DeleteOutcome deleteOutcome(const TStringArray &reply);

// The preview's record: nine fields in the places of record fields 1-9
// (code, modifier, name, additive, attributes, caution code, additional
// information; the key and description empty).
TStringArray previewRecord(const ProductForm &form, const EditorLists &lists);

// The product quadrant's text of a preview record, as the main window
// draws quadrant III; statement: the text the special-statement questions
// chose.  "|" breaks the line, "?" shows as "____".
TextRuns previewRuns(const TStringArray &preview, std::u16string_view statement);
std::u16string previewText(const TextRuns &runs);
// The eye-readable line under the bar code: the code and "V00" ("" without a code).
std::u16string previewEyeReadable(const TStringArray &preview);

// The record fetched last, kept for the program run across openings of the
// editor (Save compares against it).
std::optional<TStringArray> &productFetchedLast();

// What the product preview shows: the preview record and the statement the
// questions chose (never the label's statement), kept for the program run.
struct ProductPreviewState {
    TStringArray gPreviewProductRec;
    std::u16string gPreviewStmtText;
};
ProductPreviewState &productPreview();

}  // namespace cv::client
