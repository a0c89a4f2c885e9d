// Format-file labels: finding the file, the set and template grammars, the
// sets and templates printed (the printer replaced by a recorder), values
// that may not become printer commands, and caller-supplied PILF.
#include "library/formatting/format_file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <optional>

#include "library/formatting/tests/formatter_test_util.h"
#include "library/printing/dispatch.h"
#include "library/storage/global_state.h"
#include "library/storage/library_open.h"
#include "library/storage/ports.h"
#include "library/storage/result_codes.h"
#include "testsupport/pipe_trap.h"

namespace cv {
namespace {

namespace fs = std::filesystem;
using test::setField;
using Lines = std::vector<std::string>;

// What the recorder saw of one print: the port number, the label size, the lines before the first
// empty one, and the quantity.
struct Sent {
    uint16_t port;
    double width, height;
    Lines lines;
    int quantity;
};

// Each test runs on its own temporary library root, which is opened in SetUp and closed in
// TearDown.
class FormatFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/cv_fmt_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        // Data and Format exist before openLibrary, so the library opens on a root that holds
        // them; DnrTyp.txt gives it one donation type.
        fs::create_directories(dir_ / "Data");
        fs::create_directories(dir_ / "Format");
        std::ofstream(dir_ / "Data" / "DnrTyp.txt") << "VOLUNTEER=V,0\r\n";
        ASSERT_EQ(openLibrary(dir_.string(), 1, false), kOk);
        // Ports 1 to 4 carry a unit-ID set form, a wristband form on a Zebra, the same form on a
        // CL412, and an ABO form that the set and wristband prints refuse.
        definePort(1, kFormUnitIDSet, kModelZebra);
        definePort(2, kFormWristband, kModelZebra);
        definePort(3, kFormWristband, kModelCL412);
        definePort(4, kFormABO, kModelZebra);
    }
    void TearDown() override {
        // The library is closed before its folder is removed.
        closeLibrary();
        fs::remove_all(dir_);
    }
    void definePort(uint16_t n, uint8_t form, uint16_t model) {
        PortStruct p{};
        p.PortNmbr = n;
        std::snprintf(p.PortIntr, sizeof p.PortIntr, "127.0.0.1");
        p.BaudRate = 9600;
        p.Prtr = model;
        p.FormCode = form;
        ASSERT_EQ(setPort(p), kOk);
    }
    void file(const std::string &name, const std::string &content) {
        // Written in binary, so CR LF endings reach the reader as written.
        std::ofstream(dir_ / "Format" / name, std::ios::binary) << content;
    }
    // A SendLabel that keeps the label in sent_ instead of printing it and answers with result, so
    // each print can be checked with no printer attached.
    SendLabel recorder(int result = 0) {
        return [this, result](const PortStruct &to, double w, double h, std::span<const std::string> lines, int q) {
            Lines used;
            for (const auto &l : lines) {
                // Lines from the first empty string on are not kept.
                if (l.empty()) break;
                used.push_back(l);
            }
            sent_ = Sent{to.PortNmbr, w, h, used, q};
            return result;
        };
    }
    // The defaults are a valid seven-digit number and its interpretation line. sent_ is cleared
    // first, so a refused call shows that nothing was sent.
    int codabarSet(const std::string &name, const char *number = "1234567", const char *interp = "12 34567",
                   double *height = nullptr) {
        CodabarDINStruct r{};
        setField(r.BarCodeNmbr, number);
        setField(r.InterpLine, interp);
        setField(r.FormatFile, name);
        sent_.reset();
        return printCodabarDINSet(r, 1, height, recorder());
    }
    // Port 2 is the Zebra wristband port.
    int wristband(const std::string &name, const std::string &data, uint16_t port = 2, double *height = nullptr) {
        WristbandStruct r{};
        setField(r.FormatFile, name);
        setField(r.BandData, data);
        sent_.reset();
        return printWristband(r, port, height, recorder());
    }

    fs::path dir_;
    std::optional<Sent> sent_;
};

// A comment, then width and height, the label count, and one line per label giving the x and y of
// its origin and its kind. Kind 1 prints the interpretation and the bar code, kind 0 the
// interpretation alone.
const std::string kTwoCodabar = "# sheet of two\n50.8 76.2\n2\n0 0 1\n0 38.1 0\n";

// A name matches regardless of case and gets ".FMT" added unless the file exists as given; a name
// with a dot in it still gets ".FMT". Names holding "..", a slash or a backslash, or naming a
// link, are refused with 66, and an empty name with kFormatFileEnd.
TEST_F(FormatFileTest, FindsFilesByPlainNameOnly) {
    file("DIN4.FMT", kTwoCodabar);
    file("DIN4.txt", "76.2\n1\n5 5 0\n");
    file("J.SMITH.FMT", kTwoCodabar);
    fs::create_directories(dir_ / "outside");
    std::ofstream(dir_ / "outside" / "evil.FMT") << kTwoCodabar;
    fs::create_symlink(dir_ / "outside" / "evil.FMT", dir_ / "Format" / "LINK.FMT");

    struct Case {
        const char *name;
        int result;
        double height;  // of the file found
    };
    const Case cases[] = {
        {"DIN4", kOk, 76.2},         {"din4", kOk, 76.2},        {"DIN4.txt", kOk, 76.2},
        {"DIN4.FMT", kOk, 76.2},     {"J.SMITH", kOk, 76.2},     {"NONE", kFormatFileNotFound, 0},
        {"../outside/evil", 66, 0},  {"..", 66, 0},              {"a/b", 66, 0},
        {"a\\b", 66, 0},             {"LINK", 66, 0},            {"", kFormatFileEnd, 0},
    };
    for (const Case &c : cases) {
        // A sentinel that shows whether the height was written.
        double height = -5;
        EXPECT_EQ(codabarSet(c.name, "1234567", "12 34567", &height), c.result) << c.name;
        if (c.result == kOk) {
            EXPECT_DOUBLE_EQ(height, c.height) << c.name;
        } else {
            EXPECT_EQ(height, -5) << c.name;  // a call that ends before the size line leaves it
            EXPECT_FALSE(sent_) << c.name;
        }
    }
    EXPECT_EQ(findFormatFile((dir_ / "Format").string(), "DIN4.txt"), (dir_ / "Format" / "DIN4.txt").string());
}

// The operators' group may put anything in a format file's place: a print
// reads only a regular file, through the descriptor that opened it, and
// refuses anything else at once (66), sending nothing: no file of the
// server's through a link, no wait on a pipe under the library's lock, no
// file larger than any format file.
TEST_F(FormatFileTest, APrintReadsOnlyARegularFileInTheFormatFilesPlace) {
    fs::create_directories(dir_ / "Config");
    const std::string secret = (dir_ / "Config" / "paswrd.dat").string();
    std::ofstream(secret) << kTwoCodabar;  // as good a set as any: only its being read would print it
    const std::string name = (dir_ / "Format" / "DIN4.FMT").string();
    const struct Case {
        const char *what;
        std::function<bool()> put;  // null: a pipe
        int result;
    } cases[] = {
        {"a regular file", [&] { return bool(std::ofstream(name) << kTwoCodabar); }, kOk},
        {"a link to the users file", [&] { return symlink(secret.c_str(), name.c_str()) == 0; }, kFormatFileNotFound},
        {"a link to a format file",
         [&] {
             std::ofstream(dir_ / "Format" / "OTHER.FMT") << kTwoCodabar;
             return symlink((dir_ / "Format" / "OTHER.FMT").c_str(), name.c_str()) == 0;
         },
         kFormatFileNotFound},
        {"a named pipe", nullptr, kFormatFileNotFound},
        {"a folder", [&] { return fs::create_directory(name); }, kFormatFileNotFound},
        {"a sparse file larger than any format file",
         [&] {
             std::ofstream(name) << kTwoCodabar;
             // Sets the size to 20 << 30 bytes, 20 GiB, without writing that data.
             return truncate(name.c_str(), off_t(20) << 30) == 0;
         },
         kFrTooLarge},  // the cause a file read (FRB) answers for it
    };
    for (const Case &c : cases) {
        // Clears whatever the last case put at the name: file, link, pipe or folder.
        fs::remove_all(name);
        std::optional<test::PipeTrap> trap;
        if (c.put) {
            ASSERT_TRUE(c.put()) << c.what;
        } else {
            trap.emplace(name);
            ASSERT_TRUE(trap->made()) << c.what;
        }
        int rc = -1;
        auto print = [&] { rc = codabarSet("DIN4"); };
        if (trap) {
            EXPECT_TRUE(trap->returns(print)) << c.what << ": waited on the pipe";
        } else {
            print();
        }
        EXPECT_EQ(rc, c.result) << c.what;
        // Only an accepted file reaches the recorder.
        EXPECT_EQ(sent_.has_value(), c.result == kOk) << c.what;
        // A file too large is found, then refused at its read.
        EXPECT_EQ(findFormatFile((dir_ / "Format").string(), "DIN4").empty(),
                  c.result != kOk && std::string(c.what).find("larger") == std::string::npos)
            << c.what;
        std::string content = "left";
        // readFormatFile answers with the same code as the print, and on failure it empties the
        // string it was given.
        EXPECT_EQ(readFormatFile((dir_ / "Format").string(), "DIN4", &content), c.result) << c.what;
        EXPECT_EQ(content, c.result == kOk ? kTwoCodabar : "") << c.what;
    }
    // The name as given that is there but no regular file decides: its
    // ".FMT" twin is not read in its place.
    fs::remove_all(name);
    // Set.txt is a link to the regular file Set.txt.FMT.
    std::ofstream(dir_ / "Format" / "Set.txt.FMT") << kTwoCodabar;
    fs::create_symlink(dir_ / "Format" / "Set.txt.FMT", dir_ / "Format" / "Set.txt");
    EXPECT_EQ(codabarSet("Set.txt"), kFormatFileNotFound);
}

TEST_F(FormatFileTest, CodabarSetOfTwo) {
    // Parameter-block comments, leading blanks, CR LF endings and the empty line are all skipped.
    file("DIN4.FMT", "# PARAMETER BEGIN\n# x\n# PARAMETER END\r\n  50.8 76.2\r\n2\r\n\r\n0 0 1\r\n0 38.1 0\r\n");
    double height = 0;
    ASSERT_EQ(codabarSet("DIN4", "1234567", "12 34567", &height), kOk);
    ASSERT_TRUE(sent_);
    // The list opens with ~FB and ends with ~PN1~FE; each label starts at its own origin, and the
    // bar code holds the number between D characters.
    EXPECT_EQ(sent_->lines, (Lines{"~FB", "~RT0~AO0.00,0.00",
                                   "~RY1.00~RX0.10~CB29.0~CW2.40~CH3.40~CP0.30{12 34567}~CE",
                                   "~RY5.00~RX3.60~BH10.0~BW.25~BR.5~BSCODABAR(D1234567D)", "~RT0~AO0.00,38.10",
                                   "~RY1.00~RX0.10~CB29.0~CW2.40~CH3.40~CP0.30{12 34567}~CE", "~PN1~FE"}));
    EXPECT_DOUBLE_EQ(sent_->width, 50.8);
    EXPECT_DOUBLE_EQ(sent_->height, 76.2);
    EXPECT_EQ(sent_->quantity, 1);
    // The height handed back is the file's second size number.
    EXPECT_DOUBLE_EQ(height, 76.2);
}

// Donation numbers that cannot be printed are refused, not printed as a
// set of blank labels reported as success.
TEST_F(FormatFileTest, CodabarSetRefusesBadNumbers) {
    file("DIN4.FMT", kTwoCodabar);
    // The number needs exactly seven digits and no other characters, and a short interpretation
    // line is refused too; none of these calls reaches the recorder.
    EXPECT_EQ(codabarSet("DIN4", "123456"), kInvalidSequenceNumber);
    EXPECT_EQ(codabarSet("DIN4", "12345678"), kInvalidSequenceNumber);
    EXPECT_EQ(codabarSet("DIN4", "12)4567"), kInvalidSequenceNumber);
    EXPECT_EQ(codabarSet("DIN4", "1234567", "12345"), kInvalidSequenceNumber);
    EXPECT_FALSE(sent_);
    // The formatter itself still appends nothing for such data.
    CodabarDINLabelStruct label{};
    label.LabelType = 2;
    setField(label.BarCodeNmbr, "123456");
    setField(label.InterpLine, "12 3456");
    PilfLineList lines;
    int index = 1;
    // FmtCodabarDIN answers kOk yet leaves index at 1, adding no line for the six-digit number.
    EXPECT_EQ(FmtCodabarDIN(0, 1, lines, index, label), kOk);
    EXPECT_EQ(index, 1);
}

TEST_F(FormatFileTest, SetGrammar) {
    struct Case {
        const char *what;
        std::string content;
        int result;
    };
    // A count that differs from the label lines that follow fails, a missing final newline is
    // accepted, and a negative count prints just the first label.
    const Case cases[] = {
        {"count 0", "50.8 76.2\n0\n0 0 1\n", kFormatFileEnd},
        {"count 3, two lines", "50.8 76.2\n3\n0 0 1\n0 38.1 0\n# more\n\n", kFormatFileEnd},
        {"no count", "50.8 76.2\n", kFormatFileEnd},
        {"empty", "# only a comment\n", kFormatFileEnd},
        {"size not a number", "wide 76.2\n1\n0 0 1\n", kFormatFileEnd},
        {"count not a number", "50.8 76.2\ntwo\n0 0 1\n", kFormatFileEnd},
        {"kind not a digit", "50.8 76.2\n1\n0 0 x\n", kFormatFileEnd},
        {"no newline at the end", "50.8 76.2\n1\n0 0 1", kOk},
        {"negative count: the first label", "50.8 76.2\n-4\n0 0 1\n", kOk},
    };
    for (const Case &c : cases) {
        file("SET.FMT", c.content);
        EXPECT_EQ(codabarSet("SET"), c.result) << c.what;
    }
    // sent_ holds the last case, the negative count, because codabarSet clears it on each call.
    ASSERT_TRUE(sent_);
    // The five lines are ~FB, the origin, the interpretation, the bar code and ~PN1~FE.
    EXPECT_EQ(sent_->lines.size(), 5u);  // one label of the negative count

    // A size line without a blank is all height.
    SetFormat set;
    double height = -1;
    ASSERT_TRUE(readSetFormat("76.2\n1\n1 2 1\n", SetKind::kCodabar, set, &height));
    EXPECT_EQ(set.width, 0);
    EXPECT_DOUBLE_EQ(set.height, 76.2);
    EXPECT_DOUBLE_EQ(height, 76.2);
    // A count of 0 fails after the size line: the height was already given.
    height = -1;
    EXPECT_FALSE(readSetFormat("50.8 76.2\n0\n", SetKind::kCodabar, set, &height));
    EXPECT_DOUBLE_EQ(height, 76.2);
}

// A third number of 2 gives labelType 3 and 0 gives 1, and a fourth gives the flag digits padded
// or cut to two, so 123 gives 12. With only three numbers the third is taken as the flag, so "10
// 20 2" gives flag 02 and keeps the kind. X and y stay as text.
TEST_F(FormatFileTest, UnitIDLabelLines) {
    SetFormat set;
    ASSERT_TRUE(
        readSetFormat("50.8 76.2\n4\n10 20 2 5\n10 20 2 0\n10 20 2\n11.5 21.25 0 123\n", SetKind::kUnitID, set));
    ASSERT_EQ(set.labels.size(), 4u);
    EXPECT_EQ(set.labels[0].labelType, 3);
    EXPECT_EQ(set.labels[0].flagDgts, "05");
    EXPECT_EQ(set.labels[1].flagDgts, "00");
    EXPECT_EQ(set.labels[2].labelType, 3);  // kept from the line before
    EXPECT_EQ(set.labels[2].flagDgts, "02");
    EXPECT_EQ(set.labels[3].x, "11.5");
    EXPECT_EQ(set.labels[3].y, "21.25");
    EXPECT_EQ(set.labels[3].labelType, 1);
    EXPECT_EQ(set.labels[3].flagDgts, "12");
    EXPECT_EQ(set.widthText, "50.8");
}

TEST_F(FormatFileTest, UnitIDSetGolden) {
    file("UNIT2.FMT", "# two wide labels\n50.8 76.2\n2\n0 0 1 5\n0 38.1 2\n");
    UnitIDSetStruct r{};
    setField(r.FacilityCode, "W1234");
    setField(r.CollYear, "24");
    setField(r.SeqNmbr, "123456");
    setField(r.ISOChkDgt, "A");
    setField(r.FormatFile, "unit2");
    double height = 0;
    // The lowercase "unit2" finds UNIT2.FMT.
    ASSERT_EQ(printUnitIDSet(r, 1, &height, recorder()), kOk);
    ASSERT_TRUE(sent_);
    // The second label's flag stands at x 51.30, its 13.20 plus its origin's 38.10, because its
    // rotated text is placed from origin 0,0. Each label ends with the check character in a box.
    const Lines expected = {
        "~FB",
        "~RT0~AO0.00,0.00",
        "~RY1.00~RX1.50~BH10.0~BW.25~BSCODE128($B=W^C12342412345605)",
        "~RY13.00~RX1.50~CW2.10~CH3.00~CP0.30{W1234 24 123456}",
        "~RT90~AO0.0,0.0~RX13.20~RY18.80~CW1.80~CH2.40{05}",
        "~RT0~AO0.00,0.00~RX34.00~RY12.50~BX4,4.4,.35",
        "~RX34.15~RY13.30~CW2.20~CH2.80~CB4.00{A}~CE",
        "~RT0~AO0.00,38.10",
        "~RY1.00~RX1.50~BH10.0~BW.25~BSCODE128($B=W^C12342412345602)",
        "~RY13.00~RX1.50~CW2.10~CH3.00~CP0.30{W1234 24 123456}",
        "~RT90~AO0.0,0.0~RX51.30~RY18.80~CW1.80~CH2.40{02}",
        "~RT0~AO0.00,38.10~RX34.00~RY12.50~BX4,4.4,.35",
        "~RX34.15~RY13.30~CW2.20~CH2.80~CB4.00{A}~CE",
        "~PN1~FE",
    };
    EXPECT_EQ(sent_->lines, expected);
    EXPECT_DOUBLE_EQ(sent_->width, 50.8);
    EXPECT_DOUBLE_EQ(height, 76.2);

    // Donation numbers that would print a blank set are refused.
    struct Case {
        const char *facility, *year, *seq;
        int result;
    };
    // The facility code is refused when it is four characters or holds ")", the year when it is
    // one character or not digits, and the sequence when it is five characters or holds "^".
    const Case bad[] = {
        {"W123", "24", "123456", kInvalidFacilityCode}, {"W1)34", "24", "123456", kInvalidFacilityCode},
        {"W1234", "2", "123456", kInvalidCollectionYear}, {"W1234", "2x", "123456", kInvalidCollectionYear},
        {"W1234", "24", "12345", kInvalidSequenceNumber}, {"W1234", "24", "12^456", kInvalidSequenceNumber},
    };
    for (const Case &c : bad) {
        setField(r.FacilityCode, c.facility);
        setField(r.CollYear, c.year);
        setField(r.SeqNmbr, c.seq);
        sent_.reset();
        EXPECT_EQ(printUnitIDSet(r, 1, nullptr, recorder()), c.result) << c.facility << c.year << c.seq;
        EXPECT_FALSE(sent_);
    }
    // The frame's checks come first.
    EXPECT_EQ(printUnitIDSet(r, 4, nullptr, recorder()), kLabelFormMismatch);
}

// The parameter block names the three values, and the leading blanks of the name line are dropped
// when it is sent.
const std::string kBand =
    "# PARAMETER BEGIN\n# Name|ID|Born\n# PARAMETER END\n70 25.4\n~FB\n~AO0,0~RT0\n"
    "  ~RX2~RY2~CH3~CW2{Name: %0}\n~RX2~RY6~BSCODE128~BH8~BW.25(%1)\n~RX2~RY16{Born: %2}\n~PN1~FE\n";

TEST_F(FormatFileTest, WristbandGolden) {
    file("BAND.FMT", kBand);
    double height = 0;
    // The value's "~" and "}" each get a backslash, and the empty third value removes the "{Born:
    // %2}" text, leaving "~RX2~RY16".
    ASSERT_EQ(wristband("Band", "SMITH~PN9~FE}|MRN12345|", 2, &height), kOk);
    ASSERT_TRUE(sent_);
    EXPECT_EQ(sent_->lines, (Lines{"~FB", "~AO0,0~RT0", "~RX2~RY2~CH3~CW2{Name: SMITH\\~PN9\\~FE\\}}",
                                   "~RX2~RY6~BSCODE128~BH8~BW.25(MRN12345)", "~RX2~RY16", "~PN1~FE"}));
    EXPECT_DOUBLE_EQ(sent_->width, 70);
    EXPECT_DOUBLE_EQ(sent_->height, 25.4);
    EXPECT_EQ(sent_->quantity, 1);
    EXPECT_DOUBLE_EQ(height, 25.4);
    // The escaped text reads back as the operator's text, a text and no command.
    PilfLineList list(8);
    list[0] = sent_->lines[2];
    PilfReader reader(list.lines());
    IntLStruct cmd;
    std::string text;
    int32_t rc = 0;
    std::vector<IntLStruct> cmds;
    while (reader.next(cmd, text, rc) && rc == 0) cmds.push_back(cmd);
    ASSERT_EQ(cmds.back().Cmd, kPilfText);
    EXPECT_EQ(cmds.back().ValS, "Name: SMITH~PN9~FE}");
}

TEST_F(FormatFileTest, Placeholders) {
    struct Case {
        std::string line;
        std::vector<std::string> values;
        std::string out;  // "" : the line is dropped
    };
    // An empty value removes the text it stands in, while a missing one leaves the braces empty
    // but removes the parentheses holding it. "%%" gives "%", a backslash before "%1" keeps it as
    // written, "%10" reads two digits while "%1x" reads one, and a backslash in a value is
    // doubled.
    const Case cases[] = {
        {"~RX2~RY5{Name: %0}", {"SMITH", "JOHN"}, "~RX2~RY5{Name: SMITH}"},
        {"~RX2~RY5{Name: %0}", {"", "JOHN"}, "~RX2~RY5"},
        {"~RX2~RY5{A}~RY9{%1}", {"x", ""}, "~RX2~RY5"},
        {"{%%} {%A} {\\%1}", {"v", "w"}, "{%} {%A} {%1}"},
        {"{%0}", {}, "{}"},
        {"~RX1(%0)~RY3{after}", {}, "~RX1~RY3{after}"},
        {"{%10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "{ten}"},
        {"{%1x}", {"a", "b"}, "{bx}"},
        {"{%0}", {"a\\b"}, "{a\\\\b}"},
        {"{x\\\\%0}", {"}~PN9"}, "{x\\}\\~PN9}"},
        {"%0", {""}, ""},
        {"~RX%0~RY%1{t}", {"2.5", "-1"}, "~RX2.5~RY-1{t}"},
        {"{ends %", {}, "{ends %"},
        {"{ends \\", {}, "{ends "},
        {"*note %0", {"ok"}, "*note ok"},
        {"~ZP^FO10,10^FD%0^FS}", {"PLAIN TEXT 1"}, "~ZP^FO10,10^FDPLAIN TEXT 1^FS}"},
    };
    for (const Case &c : cases) {
        PilfLineList out(PilfLineList::kFormatFileLines);
        // out[0] is the ~FB line, so the line under test lands in out[1].
        ASSERT_EQ(FmtPWB(c.values, {"~FB", c.line}, out, kModelZebra), kOk) << c.line;
        EXPECT_EQ(out[1], c.out) << c.line;
    }
}

// A value may not turn into printer commands wherever its placeholder
// stands: outside a text it is refused, with the command error of the
// port's printer family.
TEST_F(FormatFileTest, ValuesCannotInjectCommands) {
    struct Case {
        std::string line;
        std::string value;
    };
    // Each value would add a command where its placeholder stands: "^", "~", "{" or a control byte
    // outside a text, or ")" inside parentheses. A line starting with "*" is refused the same way.
    const Case cases[] = {
        {"~ZP^FO10,10^FD%0^FS}", "X^FS^XZ^XA^FDEVIL"},
        {"~ZP^FD%0^FS}", "X~JR"},
        {"~ZP^FD%0^FS}", "X}~PN99~FE"},
        {"~zp^FD%0^FS}", "a\x1b" "b"},
        {"~RX2(%0)", "12)~PN99~FE"},
        {"~RX2(%0)", "A^B"},
        {"~RX2(%0)", "A\x01"},
        {"~PN%0~FE", "1~ZP^XA"},
        {"~RX%0", "5{text}"},
        {"~Z%0", "P^XA"},
        {"*comment %0", "x~PN99"},
    };
    for (const Case &c : cases) {
        PilfLineList out(PilfLineList::kFormatFileLines);
        // The same input gives the Zebra error for a Zebra model and the SATO error for the CL412.
        EXPECT_EQ(FmtPWB({c.value}, {"~FB", c.line}, out, kModelZebra), kPilfZebraError) << c.line << " " << c.value;
        EXPECT_EQ(FmtPWB({c.value}, {"~FB", c.line}, out, kModelCL412), kPilfSatoError) << c.line;
    }
    // Through the export: nothing is printed.
    file("ZP.FMT", "50 20\n~FB\n~ZP^FO10,10^FD%0^FS}\n~PN1~FE\n");
    // Port 2 is a Zebra and port 3 a CL412, so the error follows the port's printer.
    EXPECT_EQ(wristband("ZP", "A^XZ"), kPilfZebraError);
    EXPECT_EQ(wristband("ZP", "A^XZ", 3), kPilfSatoError);
    EXPECT_FALSE(sent_);
    EXPECT_EQ(wristband("ZP", "SAFE"), kOk);
    EXPECT_EQ(sent_->lines[1], "~ZP^FO10,10^FDSAFE^FS}");
}

TEST_F(FormatFileTest, TemplateGrammar) {
    // 101 values: the first 100 are used.
    std::string data;
    // Joins v0 to v100 with "|", giving 101 values.
    for (int i = 0; i <= 100; ++i) data += (i ? "|" : "") + std::string("v") + std::to_string(i);
    const std::vector<std::string> values = splitBandData(data);
    ASSERT_EQ(values.size(), 100u);
    EXPECT_EQ(values[99], "v99");
    // A value longer than 2,000 characters is cut to 2,000.
    EXPECT_EQ(splitBandData(std::string(2100, 'a'))[0].size(), 2000u);

    // The size line of negative numbers is skipped and the next line is used as the size.
    file("NEG.FMT", "-1 -1\n80 30\n~FB\n~RX1{A}\n~PN1~FE\n");
    double height = 0;
    ASSERT_EQ(wristband("NEG", "", 2, &height), kOk);
    EXPECT_DOUBLE_EQ(sent_->width, 80);
    EXPECT_DOUBLE_EQ(height, 30);

    // A file ending after its size line fails, but it has already handed back the height.
    file("SIZE.FMT", "# c\n80 30\n");
    height = 7;
    EXPECT_EQ(wristband("SIZE", "", 2, &height), kFormatFileEnd);
    EXPECT_DOUBLE_EQ(height, 30);
    file("BAD.FMT", "~FB\n~PN1~FE\n");  // no size line
    EXPECT_EQ(wristband("BAD", ""), kFormatFileEnd);
    height = 7;
    // Here an empty name is not found, and neither this call nor the next touches the height.
    EXPECT_EQ(wristband("", "", 2, &height), kFormatFileNotFound);
    EXPECT_EQ(wristband("MISSING", "", 2, &height), kFormatFileNotFound);
    EXPECT_DOUBLE_EQ(height, 7);
    // Port 4's ABO form takes no wristband.
    EXPECT_EQ(wristband("NEG", "", 4), kLabelFormMismatch);

    // At most 1,024 template lines are read.
    std::string big = "50 20\n";
    for (int i = 0; i < 1100; ++i) big += "~RX1{" + std::to_string(i) + "}\n";
    file("BIG.FMT", big);
    ASSERT_EQ(wristband("BIG", ""), kOk);
    // Only the first 1,024 lines are sent, those numbered 0 to 1023.
    EXPECT_EQ(sent_->lines.size(), 1024u);
    EXPECT_EQ(sent_->lines.back(), "~RX1{1023}");
}

TEST_F(FormatFileTest, ExtFormat) {
    std::string pairs;
    for (int i = 0; i < 511; ++i) pairs += "~RX1\r\n";
    // Each CR and each LF ends a piece, so ok splits into exactly 1,024 pieces; one more pair is
    // refused before anything is sent.
    const std::string ok = "~FB" + pairs + "{A}\r\n";
    sent_.reset();
    ASSERT_EQ(printExtFormat(ok.c_str(), 50.8, 25.4, 3, 9, recorder()), kOk);
    ASSERT_TRUE(sent_);
    // The port and quantity given are passed straight to the send.
    EXPECT_EQ(sent_->port, 9);
    EXPECT_EQ(sent_->quantity, 3);
    EXPECT_DOUBLE_EQ(sent_->width, 50.8);
    const std::string tooMany = ok + "~RX1\r\n";
    sent_.reset();
    EXPECT_EQ(printExtFormat(tooMany.c_str(), 50.8, 25.4, 1, 9, recorder()), kCommandsExceedBuffer);
    EXPECT_FALSE(sent_);

    std::vector<std::string> lines;
    ASSERT_TRUE(splitExtFormat("~FB\r\n~PN1~FE", lines));
    // The CR stays at the end of its line, and the LF stands alone as the next one.
    EXPECT_EQ(lines, (Lines{"~FB\r", "\n", "~PN1~FE"}));
    ASSERT_TRUE(splitExtFormat("~FB~PN1~FE", lines));
    EXPECT_EQ(lines.size(), 1u);
    // Printer results are mapped as every print function maps them.
    EXPECT_EQ(printExtFormat("~FB{A}", 1, 1, 1, 1, recorder(3)), 83);
    closeLibrary();
    // With the library closed, printExtFormat answers kNotInitialized.
    EXPECT_EQ(printExtFormat("~FB{A}", 1, 1, 1, 1, recorder()), kNotInitialized);
}

// Each print function that takes its layout from outside refuses a label
// left without a mark (67) and sends nothing: the demo's Codabar set "SET1"
// read as a unit-ID set and its unit-ID set "UNIT1" read as a Codabar set
// (the kinds of their label lines never set), a wristband whose one text
// was removed with its empty value, and caller-supplied PILF of settings.
TEST_F(FormatFileTest, BlankLabelsAreRefused) {
    file("SET1.FMT", "# PARAMETER BEGIN\r\n# PARAMETER END\r\n50.8 76.2\r\n2\r\n0 0 1\r\n0 38.1 0\r\n");
    file("UNIT1.FMT", "# Unit ID set\r\n101.6 76.2\r\n3\r\n10 0 1 0\r\n10 26 1 5\r\n10 52 0 0\r\n");
    file("BAND.FMT", "60 25\n~FB\n~AO0,0~RT0\n~RX2~RY2~CH3~CW2{%0}\n~PN1~FE\n");
    UnitIDSetStruct unit{};
    setField(unit.FacilityCode, "W1234");
    setField(unit.CollYear, "26");
    setField(unit.SeqNmbr, "123456");
    const auto unitSet = [&](const char *name) {
        setField(unit.FormatFile, name);
        sent_.reset();
        return printUnitIDSet(unit, 1, nullptr, recorder());
    };
    struct Case {
        const char *what;
        std::function<int()> print;
        int result;
    };
    const Case cases[] = {
        {"unit-ID set of a unit-ID file", [&] { return unitSet("UNIT1"); }, kOk},
        {"unit-ID set of a Codabar file", [&] { return unitSet("SET1"); }, kEmptyLabel},
        {"Codabar set of a Codabar file", [&] { return codabarSet("SET1"); }, kOk},
        {"Codabar set of a unit-ID file", [&] { return codabarSet("UNIT1"); }, kEmptyLabel},
        {"wristband with its value", [&] { return wristband("BAND", "SMITH"); }, kOk},
        {"wristband without its value", [&] { return wristband("BAND", ""); }, kEmptyLabel},
        {"PILF with a text",
         [&] {
             sent_.reset();
             return printExtFormat("~FB\r\n~RX2{A}\r\n~PN1~FE", 50.8, 25.4, 1, 1, recorder());
         },
         kOk},
        {"PILF of settings",
         [&] {
             sent_.reset();
             return printExtFormat("~FB\r\n~RT0~AO0,0~RX2\r\n~PN1~FE", 50.8, 25.4, 1, 1, recorder());
         },
         kEmptyLabel},
    };
    // A refused label never reaches the recorder.
    for (const Case &c : cases) {
        EXPECT_EQ(c.print(), c.result) << c.what;
        EXPECT_EQ(sent_.has_value(), c.result == kOk) << c.what;
    }
}

}  // namespace
}  // namespace cv
