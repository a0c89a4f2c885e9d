/*
 * Converts between a stored product record, a flat array indexed by ProductField, and the editor
 * form, and judges what the editor's actions lead to. A fetched record is shown through
 * formFromRecord. Saving goes through planSave, which builds the record with recordFromForm and
 * compares it with a previously fetched record; the productFetchedLast storage is passed in for
 * that. fetchOutcome and deleteOutcome turn server replies into results, and the preview functions
 * draw a form as a label product would be drawn.
 */
#include "client/admin/core/product_editor.h"

#include <limits>
#include <utility>

#include "client/link/requests.h"

namespace cv::client {
namespace {

// Indexed by ProductForm::unit; index 0 stands for no unit code.
constexpr std::u16string_view kUnitCodes[] = {u"", u"H", u"D", u"Y"};
constexpr int kRequiredDateItems = 4;
constexpr int kProdLifeWidth = 11;
constexpr std::u16string_view kNotFound = u"ERR(012)";
constexpr std::u16string_view kNoMatch = u"ERR(036) No match on supplied key value";

// The texts the operator types and their fields in the record.
constexpr std::pair<ProductField, std::u16string ProductForm::*> kTextFields[] = {
    {kProdDescription, &ProductForm::description}, {kProdModifier, &ProductForm::modifier},
    {kProdName, &ProductForm::name},               {kProdAdditive, &ProductForm::additive},
    {kProdAttributes, &ProductForm::attributes},   {kProdAddAttributes, &ProductForm::addInfo},
    {kProdTestMessage, &ProductForm::testMessage},
};

std::u16string cell(const TStringArray2D &list, int row, int column) {
    if (row < 0 || static_cast<size_t>(row) >= list.size()) return {};
    return productField(list[static_cast<size_t>(row)], column);
}

// The last row whose first column equals code exactly; 0 when none.
int rowOfCode(const TStringArray2D &list, std::u16string_view code) {
    // 0 also means none, which recordFromForm treats as no kind chosen.
    int found = 0;
    for (size_t r = 0; r < list.size(); ++r)
        if (productField(list[r], 0) == code) found = static_cast<int>(r);
    return found;
}

// The caution code of the intended use chosen: the third column of the
// last row showing its text, and none when the text shown is empty.
std::u16string cautionCode(const ProductForm &form, const EditorLists &lists) {
    const TStringArray2D &uses = lists.attributes[kListIntendedUse];
    const std::u16string shown = cell(uses, form.key.rows[kListIntendedUse], 1);
    return shown.empty() ? std::u16string() : lookUpValue(uses, shown, 1, 2);
}

}  // namespace

std::optional<long long> strictInteger(std::u16string_view text) {
    // Accepts an optional sign followed by one or more digits and nothing else: "-12" gives -12,
    // while "", "+" and " 12" give nullopt.
    size_t i = text.size() > 0 && (text[0] == u'+' || text[0] == u'-') ? 1 : 0;
    if (i >= text.size()) return std::nullopt;
    const bool negative = text[0] == u'-';
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < u'0' || text[i] > u'9') return std::nullopt;
        // Checked before multiplying, so value * 10 + 9 can never pass the long long maximum; a
        // longer text gives nullopt.
        if (value > (std::numeric_limits<long long>::max() - 9) / 10) return std::nullopt;
        value = value * 10 + (text[i] - u'0');
    }
    return negative ? -value : value;
}

ProductForm formFromRecord(std::u16string_view code, const TStringArray &record, const EditorLists &lists) {
    ProductForm form;
    form.code = std::u16string(code);
    form.key = showSearchKey(lists.attributes, productField(record, kProdSearchKey));
    for (const auto &[field, text] : kTextFields) form.*text = productField(record, field);
    const auto required = strictInteger(productField(record, kProdRequiredDate));
    form.requiredDate = required && *required >= 0 && *required < kRequiredDateItems ? static_cast<int>(*required) : 0;
    const auto life = strictInteger(productField(record, kProdLife));
    // Parsing and printing drops leading zeros: a stored life "00000000024" shows as "24", and
    // productChanged pads it back when comparing.
    form.period = life ? fromWire(std::to_string(*life)) : std::u16string();
    const std::u16string unit = productField(record, kProdLifeUnit);
    // An unknown or blank unit code leaves form.unit as the form starts it.
    for (int i = 1; i < 4; ++i)
        if (unit == kUnitCodes[i]) form.unit = i;
    for (int k = 0; k < kVolumeGroups; ++k) {
        // Each volume group takes four fields from kProdVolumeFirst: kind code, prompt, low and
        // high.
        const int at = kProdVolumeFirst + 4 * k;
        VolumeRow &row = form.volumes[static_cast<size_t>(k)];
        row.type = rowOfCode(lists.volumeKinds, productField(record, at));
        row.prompt = productField(record, at + 1);
        row.low = productField(record, at + 2);
        row.high = productField(record, at + 3);
    }
    return form;
}

int volumePanelsShown(std::u16string_view addInfo) { return std::min(volumeGroupsInUse(addInfo), kVolumeGroups); }

const std::u16string &editorText(const ProductForm &form, int which) {
    switch (which) {
        case kTextDescription: return form.description;
        case kTextModifier: return form.modifier;
        case kTextName: return form.name;
        case kTextAdditive: return form.additive;
        case kTextAttributes: return form.attributes;
        case kTextAddInfo: return form.addInfo;
        case kTextTestMessage: return form.testMessage;
        // Indexes from kTextPrompt1 on name the volume prompts; the modulo keeps them within the
        // volume groups.
        default: return form.volumes[static_cast<size_t>(which - kTextPrompt1) % kVolumeGroups].prompt;
    }
}

std::vector<std::u16string> leavingTextWarnings(const ProductForm &form, int which) {
    std::vector<std::u16string> warnings;
    if (editorText(form, which).find(u'"') != std::u16string::npos) {
        warnings.emplace_back(kDoubleQuoteWarning);
        // A double quote gives only its own warning; the placeholder check waits until the quote
        // is gone.
        return warnings;
    }
    if (which == kTextAddInfo || which == kTextTestMessage)
        if (auto problem = volumePlaceholderProblem(form.addInfo)) warnings.push_back(*problem);
    return warnings;
}

TStringArray recordFromForm(const ProductForm &form, const EditorLists &lists, int *missingVolume) {
    TStringArray record(kProductFields);
    KeyChoice choice;
    for (size_t i = 0; i < kAttributeLists; ++i) choice.texts[i] = cell(lists.attributes[i], form.key.rows[i], 1);
    choice.irradiated = form.key.irradiated;
    choice.systemOpened = form.key.systemOpened;
    record[kProdCode] = form.code;
    record[kProdSearchKey] = buildSearchKey(lists.attributes, choice);
    for (const auto &[field, text] : kTextFields) record[static_cast<size_t>(field)] = form.*text;
    record[kProdCaution] = cautionCode(form, lists);
    record[kProdReverseTM] = u"F";
    *missingVolume = -1;
    for (int k = 0; k < volumePanelsShown(form.addInfo); ++k) {
        const VolumeRow &row = form.volumes[static_cast<size_t>(k)];
        // Only the groups that addInfo calls for are written; the first with no kind or no prompt
        // is reported, and that group and the groups after it stay blank.
        if (row.type <= 0 || row.prompt.empty()) {
            *missingVolume = k;
            break;
        }
        const size_t at = static_cast<size_t>(kProdVolumeFirst + 4 * k);
        // The row's shown text is looked up back to its code in column 0.
        record[at] = lookUpValue(lists.volumeKinds, cell(lists.volumeKinds, row.type, 1), 1, 0);
        record[at + 1] = row.prompt;
        record[at + 2] = row.low;
        record[at + 3] = row.high;
    }
    record[kProdLife] = form.period;
    record[kProdLifeUnit] = std::u16string(kUnitCodes[form.unit >= 0 && form.unit < 4 ? form.unit : 0]);
    record[kProdRequiredDate] = fromWire(std::to_string(form.requiredDate));
    return record;
}

bool productChanged(const TStringArray &record, const std::optional<TStringArray> &fetchedLast) {
    // With nothing fetched the product is new and always counts as changed.
    if (!fetchedLast) return true;
    // Only the fetched record's length is compared; any fields past it are not.
    for (size_t i = 0; i < fetchedLast->size(); ++i) {
        const std::u16string &stored = (*fetchedLast)[i];
        const std::u16string now = productField(record, static_cast<int>(i));
        if (i == kProdLife) {
            // Example: stored "00000000024" and form "24" pad to the same eleven characters, so
            // the life counts as unchanged.
            if (stored != now && stored != padString(now, kProdLifeWidth, u'0', true)) return true;
        } else if (stored != now) {
            return true;
        }
    }
    return false;
}

SavePlan planSave(const ProductForm &form, const EditorLists &lists, const std::optional<TStringArray> &fetchedLast) {
    SavePlan plan;
    // The record travels unescaped: a double quote would end its field early.
    for (int t = 0; t < kEditorTexts; ++t)
        if (editorText(form, t).find(u'"') != std::u16string::npos) {
            plan.quotedText = t;
            return plan;
        }
    plan.record = recordFromForm(form, lists, &plan.missingVolume);
    // This is computed even when a volume group is missing, so the caller sees both results.
    plan.changed = productChanged(plan.record, fetchedLast);
    return plan;
}

FetchOutcome fetchOutcome(const TStringArray &reply) {
    if (!reply.empty() && reply[0] != kError) return {true, {}};
    const std::u16string text = productField(reply, 1);
    // A reply starting with ERR(012) means the product does not exist, which gives a default
    // outcome instead of an error text.
    if (text.starts_with(kNotFound)) return {};
    return {false, text};
}

DeleteOutcome deleteOutcome(const TStringArray &reply) {
    if (!reply.empty() && reply[0] != kError) return {true, std::u16string(kDeleted)};
    const std::u16string text = productField(reply, 1);
    return {false, text == kNoMatch ? std::u16string(kNotInDatabase) : text};
}

TStringArray previewRecord(const ProductForm &form, const EditorLists &lists) {
    int missing = 0;
    TStringArray preview = recordFromForm(form, lists, &missing);
    // The record is cut to the fields before the test message, and the search key and description
    // are cleared, so neither shows in the preview.
    preview.resize(kProdTestMessage);
    preview[kProdSearchKey].clear();
    preview[kProdDescription].clear();
    return preview;
}

TextRuns previewRuns(const TStringArray &preview, std::u16string_view statement) {
    // The preview draws the record as the label's product would be drawn:
    // undivided, with the statement the preview's questions chose.
    LabelState shown;
    shown.gProductRec = {preview};
    shown.gStmtText = std::u16string(statement);
    return productRuns(shown, false);
}

std::u16string previewText(const TextRuns &runs) {
    std::u16string text;
    for (const TextRun &run : runs) text += run.text;
    return text;
}

std::u16string previewEyeReadable(const TStringArray &preview) {
    const std::u16string code = productField(preview, kProdCode);
    return code.empty() ? std::u16string() : code + u"V00";
}

std::optional<TStringArray> &productFetchedLast() {
    // Default-constructed, so it holds nullopt until a caller stores a record.
    static std::optional<TStringArray> fetched;
    return fetched;
}

ProductPreviewState &productPreview() {
    static ProductPreviewState state;
    return state;
}

}  // namespace cv::client
