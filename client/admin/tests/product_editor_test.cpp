// The product editor's model: a record shown on the form and written back,
// the change check, the volume groups, the double-quote refusal, what a
// fetch and a delete answer, and the preview's text runs.
#include <gtest/gtest.h>

#include <tuple>

#include "client/admin/core/product_editor.h"
#include "client/link/requests.h"

using namespace cv::client;

namespace {

// Each list's row 0 is the "any" or "(choose)" entry, and form keys hold row indexes. Only
// Manufacturing has a third column, "01", which a new product's record writes at field 7.
EditorLists testLists() {
    EditorLists l;
    l.attributes[kListCategory] = {{u"??", u"(choose)"}, {u"RB", u"Red Blood Cells"}, {u"PL", u"Platelets"}};
    l.attributes[kListModifier] = {{u"??", u"Any"}, {u"NM", u"None"}, {u"WA", u"Washed"}};
    l.attributes[kListAnticoagulant] = {{u"??", u"Any"}, {u"CP", u"CPD"}};
    l.attributes[kListAdditive] = {{u"?", u"Any"}, {u"A", u"AS-1"}};
    l.attributes[kListStorage] = {{u"??", u"Any"}, {u"RT", u"Room temperature"}};
    l.attributes[kListDrawVolume] = {{u"?", u"Any"}, {u"5", u"500 mL"}};
    l.attributes[kListIntendedUse] = {{u"?", u"Any", u""}, {u"T", u"Transfusion", u""}, {u"M", u"Manufacturing", u"01"}};
    l.volumeKinds = {{u"?", u"(Select a volume type)"}, {u"V", u"Volume (mL)"}, {u"W", u"Weight (g)"}};
    return l;
}

// A stored record: washed red cells, one volume group, 42 days.
TStringArray storedRecord() {
    // Entries not set here stay empty. The search key starts with the list codes of the chosen
    // rows: RB, WA, CP, A, RT, 5, T.
    TStringArray r(kProductFields);
    r[kProdCode] = u"E0004";
    r[kProdSearchKey] = u"RBWACPART5T1";
    r[kProdDescription] = u"Washed Red Blood Cells";
    r[kProdModifier] = u"Washed";
    r[kProdName] = u"RED BLOOD CELLS";
    r[kProdAdditive] = u"AS-1";
    r[kProdAttributes] = u"Leukoreduced";
    r[kProdAddAttributes] = u"Vol ? mL";
    r[kProdTestMessage] = u"Tested";
    r[kProdReverseTM] = u"F";
    r[kProdVolumeFirst] = u"V";
    r[kProdVolumeFirst + 1] = u"Unit volume";
    r[kProdVolumeFirst + 2] = u"100";
    r[kProdVolumeFirst + 3] = u"500";
    r[kProdLife] = u"42";
    r[kProdLifeUnit] = u"D";
    r[kProdRequiredDate] = u"2";
    return r;
}

TEST(ProductEditorForm, AStoredRecordComesBackUnchanged) {
    const EditorLists lists = testLists();
    const ProductForm form = formFromRecord(u"E0004", storedRecord(), lists);
    // Codes map back to list rows: "WA" is row 2 of the modifier list, unit "D" is item 2, "2" is
    // item 2 and "V" is volume type 1.
    EXPECT_EQ(form.key.rows[kListModifier], 2);
    EXPECT_TRUE(form.key.systemOpened);
    EXPECT_EQ(form.unit, 2);
    EXPECT_EQ(form.requiredDate, 2);
    EXPECT_EQ(form.volumes[0].type, 1);
    int missing = 0;
    // Writing the form back must give the stored record field for field. A missing value of -1
    // means no required volume group is incomplete.
    EXPECT_EQ(recordFromForm(form, lists, &missing), storedRecord());
    EXPECT_EQ(missing, -1);
}

TEST(ProductEditorForm, StoredPeriodAndDateCodeAsShown) {
    struct Case {
        std::u16string life, required, period;
        int item;
    };
    // The period is the life read as an integer: "00000000042" shows as 42 and "+7" as 7. A
    // non-integer or a value too large shows empty, and a required date the radio group lacks (9,
    // -1, C) selects item 0.
    const Case cases[] = {
        {u"00000000042", u"1", u"42", 1},
        {u"42", u"3", u"42", 3},
        {u"4x", u"C", u"", 0},  // no integers: empty period, item 0, no exception
        {u"", u"", u"", 0},
        {u"+7", u"9", u"7", 0},  // an item the radio group does not have
        {u"99999999999999999999999", u"-1", u"", 0},
    };
    for (const Case &c : cases) {
        TStringArray r = storedRecord();
        r[kProdLife] = c.life;
        r[kProdRequiredDate] = c.required;
        const ProductForm form = formFromRecord(u"E0004", r, testLists());
        EXPECT_EQ(form.period, c.period) << toWire(c.life);
        EXPECT_EQ(form.requiredDate, c.item) << toWire(c.required);
    }
}

TEST(ProductEditorSave, ChangeCheckAgainstTheRecordFetchedLast) {
    struct Case {
        const char *what;
        std::optional<TStringArray> stored;
        std::u16string period, description;
        bool changed;
    };
    auto storedLife = [](std::u16string life) {
        TStringArray r = storedRecord();
        r[kProdLife] = std::move(life);
        return std::optional<TStringArray>(r);
    };
    // Only padding to 11 digits matches the shown period; "042" counts as a change. No fetch, or
    // an ERROR reply, always counts as changed.
    const Case cases[] = {
        {"as loaded", storedRecord(), u"42", u"Washed Red Blood Cells", false},
        {"stored padded to 11", storedLife(u"00000000042"), u"42", u"Washed Red Blood Cells", false},
        {"stored padded to 3", storedLife(u"042"), u"42", u"Washed Red Blood Cells", true},
        {"period changed", storedLife(u"00000000042"), u"43", u"Washed Red Blood Cells", true},
        {"description changed", storedRecord(), u"42", u"Washed RBC", true},
        {"nothing fetched yet", std::nullopt, u"42", u"Washed Red Blood Cells", true},
        {"a failed fetch", TStringArray{u"ERROR", u"ERR(012) Not found"}, u"42", u"Washed Red Blood Cells", true},
    };
    for (const Case &c : cases) {
        ProductForm form = formFromRecord(u"E0004", storedRecord(), testLists());
        form.period = c.period;
        form.description = c.description;
        const SavePlan plan = planSave(form, testLists(), c.stored);
        EXPECT_EQ(plan.changed, c.changed) << c.what;
        // Nothing else blocks these plans, so send() follows changed.
        EXPECT_EQ(plan.send(), c.changed) << c.what;
    }
}

TEST(ProductEditorSave, VolumeGroupsByPlaceholderCount) {
    struct Case {
        const char *what;
        std::u16string addInfo;
        int unsetType, emptyPrompt;  // rows (0-based) spoiled; -1 none
        int missing;
        int groupsWritten;
    };
    // The count of "?" sets how many groups are required. missingVolume is the first required row
    // with an unset type or empty prompt, and only the groups before it are written. Rows past the
    // count are neither checked nor written. Seven placeholders still write six groups.
    const Case cases[] = {
        {"a?b?c?, row 2's type unset", u"a?b?c?", 1, -1, 1, 1},
        {"a?b?c?, row 3's prompt empty", u"a?b?c?", -1, 2, 2, 2},
        {"two placeholders, row 3 spoiled", u"?x?", 2, -1, -1, 2},
        {"none", u"no volume", 0, 0, -1, 0},
        {"seven placeholders", u"???????", -1, -1, -1, 6},
    };
    for (const Case &c : cases) {
        ProductForm form;
        form.code = u"E0099";
        form.addInfo = c.addInfo;
        for (int k = 0; k < kVolumeGroups; ++k)
            form.volumes[static_cast<size_t>(k)] = {1 + k % 2, u"Prompt " + fromWire(std::to_string(k + 1)), u"1", u"9"};
        if (c.unsetType >= 0) form.volumes[static_cast<size_t>(c.unsetType)].type = 0;
        if (c.emptyPrompt >= 0) form.volumes[static_cast<size_t>(c.emptyPrompt)].prompt.clear();
        const SavePlan plan = planSave(form, testLists(), std::nullopt);
        EXPECT_EQ(plan.missingVolume, c.missing) << c.what;
        EXPECT_EQ(plan.send(), c.missing < 0) << c.what;
        for (int k = 0; k < kVolumeGroups; ++k) {
            // Each group takes four fields, starting at kProdVolumeFirst.
            const size_t at = static_cast<size_t>(kProdVolumeFirst + 4 * k);
            EXPECT_EQ(plan.record[at].empty(), k >= c.groupsWritten) << c.what << " group " << k + 1;
            if (k < c.groupsWritten) {
                EXPECT_EQ(plan.record[at], k % 2 ? u"W" : u"V") << c.what;
            }
        }
    }
}

TEST(ProductEditorSave, ANewProductsRecord) {
    ProductForm form;
    form.code = u"E0099";
    // Rows {1,2,1,1,1,1,2} pick RB, WA, CP, A, RT, 5 and Manufacturing, giving "RBWACPART5M"
    // before the final digit, and "01" at field 7.
    form.key.rows = {1, 2, 1, 1, 1, 1, 2};
    form.key.irradiated = true;
    form.description = u"Test product";
    form.period = u"7";
    form.unit = 2;
    form.requiredDate = 2;
    // A stored record is passed, but the new code and period make it a change, so the plan sends.
    const SavePlan plan = planSave(form, testLists(), storedRecord());
    ASSERT_TRUE(plan.send());
    ASSERT_EQ(plan.record.size(), 38u);
    EXPECT_EQ(plan.record[0], u"E0099");
    EXPECT_EQ(plan.record[1], u"RBWACPART5M2");
    EXPECT_EQ(plan.record[7], u"01");
    EXPECT_EQ(plan.record[10], u"F");
    EXPECT_EQ(plan.record[35], u"7");
    EXPECT_EQ(plan.record[36], u"D");
    EXPECT_EQ(plan.record[37], u"2");
}

TEST(ProductEditorSave, EveryProductTextRefusesTheDoubleQuote) {
    for (int t = 0; t < kEditorTexts; ++t) {
        ProductForm form = formFromRecord(u"E0004", storedRecord(), testLists());
        // editorText returns a const reference to one of the form's texts, so the cast lets the
        // test write each of them in turn.
        const_cast<std::u16string &>(editorText(form, t)) = u"a\"b";
        const SavePlan plan = planSave(form, testLists(), std::nullopt);
        // quotedText names the offending text, and leaving that text gives exactly one quote
        // warning.
        EXPECT_EQ(plan.quotedText, t);
        EXPECT_FALSE(plan.send()) << t;
        EXPECT_EQ(leavingTextWarnings(form, t), std::vector<std::u16string>{std::u16string(kDoubleQuoteWarning)}) << t;
    }
}

TEST(ProductEditorSave, LeavingTheTextsCountsPlaceholders) {
    struct Case {
        int text;
        std::u16string addInfo;
        size_t warnings;
    };
    const Case cases[] = {
        {kTextAddInfo, u"???????", 1}, {kTextTestMessage, u"???????", 1}, {kTextAddInfo, u"??????", 0},
        {kTextDescription, u"???????", 0},
    };
    for (const Case &c : cases) {
        ProductForm form;
        form.addInfo = c.addInfo;
        const auto warnings = leavingTextWarnings(form, c.text);
        ASSERT_EQ(warnings.size(), c.warnings) << c.text;
        if (c.warnings) {
            EXPECT_EQ(warnings[0], kTooManyVolumePrompts);
        }
    }
}

TEST(ProductEditorReplies, FetchAndDelete) {
    struct Case {
        TStringArray reply;
        bool fetchShows;
        std::u16string fetchBox;
        bool deleted;
        std::u16string deleteBox;
    };
    // A record reply shows with no box and deletes with kDeleted. Error 012 shows nothing on fetch
    // but passes its text through on delete. Error 036 deletes into kNotInDatabase, and any other
    // error text is passed through unchanged by both.
    const Case cases[] = {
        {storedRecord(), true, u"", true, std::u16string(kDeleted)},
        {{u"ERROR", u"ERR(012) Record not found"}, false, u"", false, u"ERR(012) Record not found"},
        {{u"ERROR", u"ERR(036) No match on supplied key value"},
         false,
         u"ERR(036) No match on supplied key value",
         false,
         std::u16string(kNotInDatabase)},
        {{u"ERROR", u"Connection to Corvanta Print Server failed."},
         false,
         u"Connection to Corvanta Print Server failed.",
         false,
         u"Connection to Corvanta Print Server failed."},
    };
    for (const Case &c : cases) {
        const FetchOutcome fetched = fetchOutcome(c.reply);
        EXPECT_EQ(fetched.show, c.fetchShows) << toWire(c.reply[1]);
        EXPECT_EQ(fetched.box, c.fetchBox);
        const DeleteOutcome deleted = deleteOutcome(c.reply);
        EXPECT_EQ(deleted.deleted, c.deleted);
        EXPECT_EQ(deleted.box, c.deleteBox);
    }
}

// A run as text, size and weight, for comparing.
using PreviewRun = std::tuple<std::u16string, int, bool>;
// Tuples compare as a whole, and gtest prints the mismatching runs.
std::vector<PreviewRun> runsOf(const TextRuns &runs) {
    std::vector<PreviewRun> out;
    for (const TextRun &r : runs) out.emplace_back(r.text, r.pointSize, r.bold);
    return out;
}

TEST(ProductPreview, TextRuns) {
    struct Case {
        const char *what;
        std::u16string modifier, name, additive, attributes, addInfo;
        int intendedUse;
        std::vector<PreviewRun> runs;
    };
    // A trailing "+" joins the modifier to the name with one space at 9 points. The name's first
    // word and then a line break come at 10 points bold, and a "|" in the name also breaks the
    // line. Attributes and the additive run at 7 points. Intended use 2 adds the given statement
    // at 9 points bold, and a 4-point blank line precedes the additional info, where each "?"
    // becomes "____".
    const Case cases[] = {
        {"modifier running on",
         u"Washed+ ",
         u"RED BLOOD CELLS",
         u"",
         u"Leukoreduced|Irradiated",
         u"Vol ? mL",
         0,
         {{u"Washed ", 9, true},
          {u"RED", 10, true},
          {u"\n", 10, true},
          {u"BLOOD CELLS", 10, true},
          {u"\nLeukoreduced\nIrradiated", 7, false},
          {u"\n\n", 4, false},
          {u"Vol ____ mL", 7, true}}},
        {"a one-word name",
         u"Irradiated+",
         u"PLASMA",
         u"",
         u"",
         u"",
         0,
         {{u"Irradiated ", 9, true},
          {u"PLASMA", 10, true},
          {u"\n", 10, true},
          {u"\n", 7, false},
          {u"\n\n", 4, false},
          {u"", 7, true}}},
        {"modifier on its own line, additive, statement",
         u"Washed",
         u"RED|CELLS",
         u"AS-1",
         u"Open",
         u"??",
         2,
         {{u"Washed\n", 9, true},
          {u"RED\nCELLS", 10, true},
          {u"\nAS-1", 7, false},
          {u"\nFor manufacture", 9, true},
          {u"\nOpen", 7, true},
          {u"\n\n", 4, false},
          {u"________", 7, true}}},
        {"no modifier",
         u"",
         u"PLATELETS",
         u"",
         u"",
         u"",
         1,
         {{u"PLATELETS", 10, true}, {u"\n", 7, false}, {u"\n\n", 4, false}, {u"", 7, true}}},
    };
    for (const Case &c : cases) {
        ProductForm form;
        form.code = u"E0001";
        form.modifier = c.modifier;
        form.name = c.name;
        form.additive = c.additive;
        form.attributes = c.attributes;
        form.addInfo = c.addInfo;
        form.key.rows[kListIntendedUse] = c.intendedUse;
        const TStringArray preview = previewRecord(form, testLists());
        EXPECT_EQ(runsOf(previewRuns(preview, u"For manufacture")), c.runs) << c.what;
        // The eye-readable text is the same for every case with code E0001; an empty form gives an
        // empty one.
        EXPECT_EQ(previewEyeReadable(preview), u"E0001V00");
    }
    ProductForm issue;
    issue.code = u"E0001";
    issue.modifier = u"Washed+";
    issue.name = u"RED BLOOD CELLS";
    issue.attributes = u"Leukoreduced|Irradiated";
    issue.addInfo = u"Vol ? mL";
    // previewText joins the runs' text, giving what the preview window shows.
    EXPECT_EQ(previewText(previewRuns(previewRecord(issue, testLists()), u"")),
              u"Washed RED\nBLOOD CELLS\nLeukoreduced\nIrradiated\n\nVol ____ mL");
    EXPECT_EQ(previewEyeReadable(previewRecord(ProductForm{}, testLists())), u"");
}

}  // namespace
