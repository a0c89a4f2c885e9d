// The label print dialogs' shared rules: printers of a label stock, the
// reselection after the port window, offsets, the number of labels, the
// format-file list and the rights 11 and 12.
#include "client/labels/core/print_frame.h"
#include "client/model/label_print.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "testsupport/test_dirs.h"

namespace cv::client::frame {
namespace {

std::string narrow(std::u16string_view s) { return toWire(s); }

const TStringArray2D kPorts{{u"1", u"COM1", u"CB1", u"3", u"9600", u"0", u"9"},
                            {u"2", u"COM2", u"INST", u"3", u"9600", u"0", u"2"},
                            {u"3", u"COM3", u"Bench", u"3", u"9600", u"1", u"2"}};

TEST(PrintFrame, PrintersOfTheLabelStock) {
    const struct {
        const char *name;
        TStringArray2D list;
        const char16_t *form;
        size_t count;
    } cases[] = {
        {"form 2", kPorts, u"2", 2},
        {"form 9", kPorts, u"9", 1},
        {"no port of the form", kPorts, u"11", 0},
        {"empty list", {{u"", u""}}, u"2", 0},
        {"failed read", {{u"ERROR", u"2", u"x", u"x", u"x", u"x", u"2"}}, u"2", 0},
    };
    for (const auto &c : cases) EXPECT_EQ(printersOfForm(c.list, c.form).size(), c.count) << c.name;
    TStringArray2D inst = printersOfForm(kPorts, u"2");
    EXPECT_EQ(portOfPrinter(inst, u"Bench"), u"3");
    EXPECT_EQ(portOfPrinter(inst, u""), u"");
}

TEST(PrintFrame, ReselectionAfterThePortWindow) {
    const TStringArray2D after = printersOfForm(kPorts, u"2");
    const struct {
        const char *name;
        const char16_t *port, *description;
        int row;
    } cases[] = {
        {"unchanged", u"3", u"Bench", 1},
        {"renamed", u"3", u"Old bench", -1},
        {"renamed in letter case only", u"3", u"BENCH", -1},
        {"deleted or other stock", u"1", u"CB1", -1},
        {"nothing chosen before", u"", u"", -1},
    };
    for (const auto &c : cases) EXPECT_EQ(reselectedPrinter(after, c.port, c.description), c.row) << c.name;
}

TEST(PrintFrame, Offsets) {
    const TStringArray2D offsets{{u"2", u"1.5", u"-2"}, {u"3", u"0", u"0"}};
    EXPECT_EQ(offsetsOfPort(offsets, u"2").x, u"1.5");
    EXPECT_EQ(offsetsOfPort(offsets, u"2").y, u"-2");
    EXPECT_EQ(offsetsOfPort(offsets, u"9").x, u"");
    EXPECT_EQ(offsetsOfPort(offsets, u"").y, u"");
    // What "Set" sends: an empty edit stores "0"; the port may be empty.
    EXPECT_EQ(fieldsOf(offsetsRecord(u"3", u"", u"")),
              (TStringArray{u"3", u"", u"", u"", u"", u"", u"0", u"0", u""}));
    EXPECT_EQ(offsetsRecord(u"", u"1.25", u"-3").XOffset, u"1.25");
}

TEST(PrintFrame, FormatNames) {
    const struct {
        const char16_t *file, *name;
    } cases[] = {
        {u"Set1.fmt", u"Set1"}, {u"DIN4.FMT", u"DIN4"},       {u"A.FMT.fmt", u"A.FMT"},
        {u"x.Fmt", u"x"},       {u"FMTLIST.FMT", u"FMTLIST"}, {u"notes.txt", u"notes.txt"},
    };
    for (const auto &c : cases) EXPECT_EQ(formatName(c.file), c.name) << narrow(c.file);

    const cv::testing::TempDir folder;
    const std::string &dir = folder.path();
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directories(dir + "/Format");
    for (const char *f : {"Set1.fmt", "DIN4.FMT", "readme.txt"}) std::ofstream(dir + "/Format/" + f) << "x";
    std::vector<FormatFile> files = formatFiles(fromWire(dir));
    ASSERT_EQ(files.size(), 2u);
    EXPECT_EQ(files[0].name, u"DIN4");
    EXPECT_EQ(files[1].name, u"Set1");
    EXPECT_EQ(files[1].fileName, u"Set1.fmt");
    EXPECT_TRUE(formatFiles(u"/nonexistent-folder").empty());
}

// A set dialog lists the files that lay out its kind of set and no other:
// the unit-ID set's lines carry a kind and a flag ("X Y T F"), the Codabar
// set's a one-digit kind ("X Y T"); a template or a file that is no set at
// all fits neither.
TEST(PrintFrame, SetDialogsListTheirKindOfSet) {
    const cv::testing::TempDir folder;
    const std::string &dir = folder.path();
    ASSERT_FALSE(dir.empty());
    std::filesystem::create_directories(dir + "/Format");
    const std::pair<const char *, const char *> files[] = {
        {"SET1.FMT", "# PARAMETER BEGIN\r\n# PARAMETER END\r\n50.8 76.2\r\n2\r\n0 0 1\r\n0 38.1 0\r\n"},
        {"unit1.fmt", "101.6 76.2\r\n3\r\n10 0 1 0\r\n10 26 1 5\r\n10 52 0 0\r\n"},
        {"WB1.fmt", "# PARAMETER BEGIN\n#%0 = Name\n# PARAMETER END\n150 25.4\n~FB\n~RX4~RY2{%0}\n~PN1~FE\n"},
        {"SHORT.FMT", "101.6 76.2\n3\n10 0 1 0\n"},
        {"NUMBERS.FMT", "101.6 76.2\n1\n10 0 0 0\n"},  // kind 0: the number without a bar code
        {"NOTE.FMT", "x"},
    };
    for (const auto &[name, text] : files) std::ofstream(dir + "/Format/" + name) << text;
    const auto names = [](const std::vector<FormatFile> &list) {
        std::vector<std::u16string> out;
        for (const FormatFile &f : list) out.push_back(f.name);
        return out;
    };
    const std::u16string data = fromWire(dir);
    EXPECT_EQ(formatFiles(data).size(), std::size(files));
    EXPECT_EQ(names(setFormatFiles(data, SetKind::kUnitID)), (std::vector<std::u16string>{u"NUMBERS", u"unit1"}));
    EXPECT_EQ(names(setFormatFiles(data, SetKind::kCodabar)), (std::vector<std::u16string>{u"SET1"}));
    // The wristband's and the custom label's list: no set of either kind.
    const std::vector<std::u16string> templates = names(templateFormatFiles(data));
    for (const char16_t *set : {u"SET1", u"unit1", u"NUMBERS"})
        EXPECT_EQ(std::count(templates.begin(), templates.end(), set), 0) << toWire(set);
    EXPECT_EQ(std::count(templates.begin(), templates.end(), u"WB1"), 1);
    std::filesystem::remove_all(dir);
    EXPECT_TRUE(setFormatFiles(data, SetKind::kUnitID).empty());
}

// A member of the operators' group may leave in "Format" what is no
// format file the dialogs may read: a sparse file of many GB, a link, a
// hard link to a file the member could not read.  No list offers it
// or reads it (a file larger than any format file is refused from its
// size), and each list names it and why; what a list leaves out only for
// its kind is named by none.
TEST(PrintFrame, AFileTheListsCannotReadIsNamedAndNotRead) {
    const cv::testing::TempDir folder;
    const std::string &dir = folder.path();
    ASSERT_FALSE(dir.empty());
    const std::string format = dir + "/Format";
    std::filesystem::create_directories(format);
    std::filesystem::permissions(format, std::filesystem::perms(02770));  // the operators' group's
    std::ofstream(format + "/WB1.fmt") << "150 25.4\n~FB\n~RX4~RY2{%0}\n~PN1~FE\n";
    std::ofstream(format + "/SET1.FMT") << "50.8 76.2\n2\n0 0 1\n0 38.1 0\n";
    std::ofstream(dir + "/secret") << "TemplatePassword=Tmpl4site7\n";
    {
        std::ofstream big(format + "/BIG.FMT");
    }
    std::filesystem::resize_file(format + "/BIG.FMT", std::uintmax_t(6) << 30);  // 6 GB, none of it on disk
    std::filesystem::create_symlink(format + "/WB1.fmt", format + "/LINK.FMT");
    // A link that leads out of the folder is no file of it at all.
    std::filesystem::create_symlink(dir + "/secret", format + "/OUT.FMT");
    std::filesystem::create_hard_link(dir + "/secret", format + "/HARD.FMT");
    const std::vector<std::pair<std::u16string, std::string>> told = {
        {u"BIG.FMT", "is larger than 4194304 bytes"},
        {u"HARD.FMT",
         "has more than one name (a hard link), which is never trusted: only a file of one name is read or written "
         "there"},
        {u"LINK.FMT", "is a symbolic link, which is never followed: only a regular file is read or written there"},
    };
    const auto named = [](const std::vector<UnreadFormatFile> &unread) {
        std::vector<std::pair<std::u16string, std::string>> out;
        for (const UnreadFormatFile &f : unread) out.emplace_back(f.fileName, f.why);
        return out;
    };
    const std::u16string data = fromWire(dir);
    for (const SetKind kind : {SetKind::kUnitID, SetKind::kCodabar}) {
        std::vector<UnreadFormatFile> unread;
        const std::vector<FormatFile> offered = setFormatFiles(data, kind, &unread);
        EXPECT_EQ(offered.size(), kind == SetKind::kCodabar ? 1u : 0u);
        EXPECT_EQ(named(unread), told);
    }
    std::vector<UnreadFormatFile> unread;
    const std::vector<FormatFile> templates = templateFormatFiles(data, &unread);
    ASSERT_EQ(templates.size(), 1u);
    EXPECT_EQ(templates[0].name, u"WB1");
    EXPECT_EQ(named(unread), told);
    std::string text, why;
    EXPECT_FALSE(readFormatFile(data, {u"BIG", u"BIG.FMT"}, &text, &why));
    EXPECT_EQ(why, "is larger than 4194304 bytes");
    EXPECT_TRUE(text.empty());
}

TEST(PrintFrame, RightsHideOnAnythingButZero) {
    auto rights = [](char16_t at11, char16_t at12) {
        std::u16string r(127, u'0');
        r[10] = at11;
        r[11] = at12;
        return r;
    };
    const struct {
        char16_t at;
        bool shown;
    } cases[] = {{u'0', true}, {u'1', false}, {u'2', false}, {u' ', false}};
    for (const auto &c : cases) {
        EXPECT_EQ(rightShown(rights(c.at, u'0'), kRightPrinterSetUp), c.shown) << char(c.at);
        EXPECT_EQ(rightShown(rights(u'0', c.at), kRightOffsets), c.shown) << char(c.at);
    }
    EXPECT_FALSE(rightShown(u"0000000000", kRightPrinterSetUp)) << "a short rights string denies";
}

// A field's rule on leaving it (field "") and at Print (its caption named).
TEST(PrintFrame, FieldRules) {
    const std::u16string quote = u"The double quote (\") is a reserved character and is not permitted.";
    const std::u16string tilde = u"The tilde (~) is a reserved character and is not permitted.";
    const struct {
        const char *name;
        FieldRule rule;
        const char16_t *text;
        const char16_t *leaving, *atPrint;  // "": kept
    } cases[] = {
        {"8 digits, empty", minimumDigits(8), u"", u"", u""},
        {"8 digits, 7", minimumDigits(8), u"0123456",
         u"The number entered is invalid it must contain at least 8 digits.",
         u"The Registration Number entered is invalid it must contain at least 8 digits."},
        {"8 digits, 8", minimumDigits(8), u"01234567", u"", u""},
        {"3 digits, 2", minimumDigits(3), u"12", u"The number entered is invalid it must contain at least 3 digits.",
         u"The Registration Number entered is invalid it must contain at least 3 digits."},
        {"5 digits, 4", minimumDigits(5), u"1234", u"The number entered is invalid it must contain at least 5 digits.",
         u"The Registration Number entered is invalid it must contain at least 5 digits."},
        {"exactly 7, 6", minimumDigits(7, true), u"123456", u"The number entered is invalid it must contain 7 digits.",
         u"The Registration Number entered is invalid it must contain 7 digits."},
        {"self-named length", minimumLength(2, u"Two, please."), u"1", u"Two, please.", u"Two, please."},
        {"self-named length, empty", minimumLength(2, u"Two, please."), u"", u"", u""},
        {"quote", noReservedCharacter(), u"a\"b", quote.c_str(),
         u"The double quote (\") is a reserved character and is not permitted in the Registration Number."},
        {"tilde", noReservedCharacter(), u"a~b", tilde.c_str(),
         u"The tilde (~) is a reserved character and is not permitted in the Registration Number."},
        {"quote and tilde: the quote first", noReservedCharacter(), u"~a\"b", quote.c_str(),
         u"The double quote (\") is a reserved character and is not permitted in the Registration Number."},
        {"neither", noReservedCharacter(), u"ab", u"", u""},
        {"self-named rule", selfNamed([](std::u16string_view t) -> std::optional<std::u16string> {
             if (t == u"x") return u"x is not valid.";
             return std::nullopt;
         }),
         u"x", u"x is not valid.", u"x is not valid."},
    };
    // A kept text gives no message; every refusal has one.
    auto shown = [](const std::optional<std::u16string> &m) { return narrow(m.value_or(u"")); };
    for (const auto &c : cases) {
        EXPECT_EQ(shown(c.rule(c.text, u"")), narrow(c.leaving)) << c.name;
        EXPECT_EQ(shown(c.rule(c.text, u"Registration Number")), narrow(c.atPrint)) << c.name;
    }
}

}  // namespace
}  // namespace cv::client::frame
