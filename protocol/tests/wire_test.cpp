#include "protocol/wire.h"

#include <gtest/gtest.h>

namespace cv::wire {
namespace {

// The cipher written out a second time, independently of the library, from
// its two tables and key rotation, so that a frame's bytes are checked against
// an implementation that shares no code with the one under test.
std::string referenceEncrypt(std::string_view key, std::string_view text) {
    int t2[95], t3[95];
    for (int i = 0; i < 95; ++i) t2[i] = (17 * i + 41) % 95, t3[i] = (29 * i + 7) % 95;
    int r1 = key[0] - 32, r2 = key[1] - 32;
    std::string out;
    for (char ch : text) {
        int c = static_cast<unsigned char>(ch);
        if (c >= 32 && c <= 126) {
            int a = t2[(r1 + c - 32) % 95];
            c = t3[(r2 + a) % 95] + 32;
        }
        out.push_back(static_cast<char>(c));
        r1 += 2;
        if (r1 > 94) r1 -= 95, ++r2;
        if (r2 > 94) r2 = 0;
    }
    return out;
}

TEST(LinkWireCheck, EightUpperCaseHexDigitsOfCrc32) {
    EXPECT_EQ(checkDigits("PSS"), "F009F97B");
    EXPECT_EQ(checkDigits("123456789"), "CBF43926");
    EXPECT_EQ(checkDigits(""), "00000000");  // leading zeros kept
    EXPECT_EQ(checkDigits("VER").size(), 8u);
}

TEST(LinkWireFrame, KnownRequestBytes) {
    auto frame = buildRequestFrame("ADMIN", "PSS", "#k");
    ASSERT_TRUE(frame);
    std::string plain = "ADMIN     F009F97BPSS";
    EXPECT_EQ(*frame, "Z#k" + referenceEncrypt("#k", plain) + "\r\n\r");
    EXPECT_EQ(frame->size(), 1 + 2 + plain.size() + 3);
    RequestFrame parsed;
    ASSERT_EQ(parseRequestFrame(*frame, &parsed), FrameStatus::kOk);
    EXPECT_EQ(parsed.user, "ADMIN");
    EXPECT_EQ(parsed.request, "PSS");
}

TEST(LinkWireFrame, SameCheckDigitsUnderAnyKey) {
    auto a = buildRequestFrame("ADMIN", "VER", "AB");
    auto b = buildRequestFrame("ADMIN", "VER", "~ ");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    RequestFrame pa, pb;
    ASSERT_EQ(parseRequestFrame(*a, &pa), FrameStatus::kOk);
    ASSERT_EQ(parseRequestFrame(*b, &pb), FrameStatus::kOk);
    EXPECT_EQ(pa.request, pb.request);
}

TEST(LinkWireFrame, LengthBounds) {
    std::string longest(kMaxRequestText, 'x');
    auto frame = buildRequestFrame("ADMIN", longest, "ab");
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->size(), 1u + 2 + 4095 + 3);
    RequestFrame parsed;
    ASSERT_EQ(parseRequestFrame(*frame, &parsed), FrameStatus::kOk);
    EXPECT_EQ(parsed.request, longest);
    EXPECT_FALSE(buildRequestFrame("ADMIN", longest + "x", "ab"));
    EXPECT_FALSE(buildRequestFrame("ABCDEFGHIJK", "PSS", "ab"));  // would shift the fields
    EXPECT_TRUE(buildRequestFrame("ABCDEFGHIJ", "PSS", "ab"));
    EXPECT_FALSE(buildRequestFrame("ADMIN", "PSS", "a"));
    EXPECT_FALSE(buildRequestFrame("ADMIN", "PSS", "a\x7f"));
}

TEST(LinkWireFrame, RequestFrameFaults) {
    auto frame = *buildRequestFrame("ADMIN", "DPR,\"E0001\"", "ab");
    std::string tampered = frame;
    tampered[20] = tampered[20] == 'x' ? 'y' : 'x';
    RequestFrame parsed;
    EXPECT_EQ(parseRequestFrame(tampered, &parsed), FrameStatus::kCheckMismatch);
    EXPECT_EQ(parseRequestFrame("DPR,\"x\"\r\n", &parsed), FrameStatus::kNotFramed);
    EXPECT_EQ(parseRequestFrame("Zab123", &parsed), FrameStatus::kMalformed);
    // Completeness: a frame cut anywhere is not complete; whole it is.
    for (size_t cut = 1; cut < frame.size() - 3; ++cut)
        EXPECT_FALSE(requestComplete(frame.substr(0, cut))) << cut;
    EXPECT_TRUE(requestComplete(frame));
    EXPECT_TRUE(requestComplete(frame.substr(0, frame.size() - 3)));  // check matches
    EXPECT_TRUE(requestComplete("garbage\r\n"));
}

TEST(LinkWireReply, FramedAndPlainForms) {
    auto framed = frameReply("ACK", "ab");
    ASSERT_TRUE(framed);
    EXPECT_EQ(*framed, "Zab" + referenceEncrypt("ab", checkDigits("ACK") + "ACK") + "\r\n");
    EXPECT_EQ(decodeReply(*framed), "ACK");
    EXPECT_EQ(decodeReply("  ACK \r\n"), "ACK");
    EXPECT_EQ(decodeReply(greetingLine()), kGreeting);
    EXPECT_EQ(greetingLine(), "Corvanta Print Server ready 1.0\r\n");
    EXPECT_EQ(kGreeting.size(), 31u);
    // A reply whose text ends in blanks keeps its check (it covers the text as sent).
    EXPECT_EQ(decodeReply(*frameReply("Line6=x  ", "ab")), "Line6=x");
    EXPECT_FALSE(frameReply(std::string(kMaxReplyText + 1, 'a'), "ab"));
    EXPECT_EQ(decodeReply(*frameReply(std::string(kMaxReplyText, 'a'), "ab")),
              std::string(kMaxReplyText, 'a'));
}

TEST(LinkWireReply, CheckMismatchBecomesTheCrcError) {
    std::string framed = *frameReply("\"1\",\"COM1\"", "ab");
    framed[6] = framed[6] == 'q' ? 'r' : 'q';
    EXPECT_EQ(decodeReply(framed), "ERR,\"CRC\",\"CRC mismatch\"");
    EXPECT_EQ(replyErrorText(decodeReply(framed)), "ERR(CRC) CRC mismatch");
}

TEST(LinkWireReply, CompletenessOfPieces) {
    std::string framed = *frameReply(dataReply({"a", "b|c"}, true), "xy");
    // Every prefix short of the check-matching text is incomplete.
    for (size_t cut = 0; cut + 2 < framed.size(); ++cut)
        EXPECT_FALSE(replyComplete(framed.substr(0, cut))) << cut;
    EXPECT_TRUE(replyComplete(framed));
    EXPECT_FALSE(replyComplete("Corvanta Print"));
    EXPECT_TRUE(replyComplete("Corvanta Print Server ready 1.0\r\n"));
    EXPECT_FALSE(replyComplete("\r\n"));  // the line end of an earlier reply
    EXPECT_TRUE(replyComplete("\r\n" + framed));
}

TEST(LinkWireFileBlock, LineEndsAndEndOfText) {
    struct Case {
        std::string piece;
        std::string text;
        bool last;
    } cases[] = {
        {"ab", "ab", false},
        {"cd\x03", "cd", true},
        {"", "", false},
        {"x\ry", "x\ry", false},  // a CR that is not the frame's line end stays
    };
    for (const auto &c : cases) {
        std::string framed = *frameReply(c.piece, "k!");
        EXPECT_TRUE(fileBlockComplete(framed));
        FileBlock b = decodeFileBlock(framed);
        EXPECT_EQ(b.text, c.text);
        EXPECT_EQ(b.lastBlock, c.last);
    }
    // The end of the file is an ordinary framed error reply.
    FileBlock end = decodeFileBlock(*frameReply(errorReply(155, "FR end of file"), "k!"));
    EXPECT_EQ(end.text, "ERR,\"155\",\"FR end of file\"");
    // Plain blocks: trimmed, ETX sets the flag.
    FileBlock plain = decodeFileBlock(" ab\x03\r\n");
    EXPECT_TRUE(plain.lastBlock);
    std::string bad = *frameReply("data\x03", "k!");
    bad[5] ^= 1;
    EXPECT_EQ(decodeFileBlock(bad).text, "ERR,\"CRC\",\"CRC mismatch\"");
}

// Whether a block is the server's answer or a piece of the file is told by
// its form: a piece that ends a line holds ETX, which no answer holds, and
// the server never sends a piece that ends none and begins "ERR"
// (library/storage/file_read.h), whatever words the file holds.
TEST(LinkWireFileBlock, TheServersAnswerIsToldByItsForm) {
    const struct {
        std::string sent;
        bool answer;
    } cases[] = {
        {errorReply(155, "FR end of file"), true},
        {errorReply(231, "FR file holds NUL, ETX or lone CR/LF"), true},
        {"ERR,\"155\",\"FR end of file\"\x03", false},  // a line of the file in the end's words
        {"ERR,\"824\",\"User not logged in\"\x03", false},
        {"ERR\x03", false},
        {"E", false},  // the first byte of such a line, alone
        {"RR,\"155\",\"FR end of file\"", false},
        {"\x03", false},
        {"^XA", false},
    };
    for (const auto &c : cases) {
        const FileBlock b = decodeFileBlock(*frameReply(c.sent, "k!"));
        EXPECT_EQ(isServerAnswer(b), c.answer) << c.sent;
    }
    std::string bad = *frameReply("data\x03", "k!");
    bad[5] ^= 1;
    EXPECT_TRUE(isServerAnswer(decodeFileBlock(bad))) << "a check mismatch";
}

// A page of a listing carries a mark behind the list's closing quote: a
// reader of the list alone (an older client's record reader) reads its
// names and stops there.
TEST(LinkWireReplies, APageOfAListingReadsAsItsNamesToAnOlderReader) {
    const std::vector<std::string> names = {"a|b.fmt", "q\"x.fmt", "c.fmt"};
    for (const bool more : {false, true}) {
        const std::string reply = nameListReply(names, more);
        EXPECT_EQ(parseRecordReply(reply, 1), names) << reply;
        const NameList page = parseNameList(reply);
        EXPECT_EQ(page.names, names) << reply;
        EXPECT_EQ(page.more, more) << reply;
    }
    EXPECT_FALSE(parseNameList("\"a.fmt\",\"other\"").more);
}

// The files a listing leaves out (names no request could carry) are told
// behind its last page only: how many, and as many names as the room
// holds, each control character shown as "?".  A reader of the list alone
// (an older client) reads the names and nothing else, and a page before
// the last still reads as one that more follow.
TEST(LinkWireReplies, TheLastPageOfAListingTellsTheFilesItLeftOut) {
    std::vector<std::string> many;
    for (int i = 0; i < 40; ++i) many.push_back(std::to_string(i) + std::string(200, '\\') + ".fmt");
    const struct {
        const char *what;
        bool more;
        std::vector<std::string> unlisted, shown;
        size_t count;
    } cases[] = {
        {"none left out", false, {}, {}, 0},
        {"a page before the last", true, {"a\\b.fmt"}, {}, 0},
        {"names with a backslash and control characters",
         false,
         {"a\\b.fmt", "c\nd\x7f.fmt", "e|f\"\t.txt"},
         {"a\\b.fmt", "c?d?.fmt", "e|f\"?.txt"},
         3},
        {"more than the room holds", false, many, {many.begin(), many.begin() + 5}, 40},
    };
    const std::vector<std::string> names = {"a|b.fmt", "q\"x.fmt", "c.fmt"};
    for (const auto &c : cases) {
        const std::string reply = nameListReply(names, c.more, c.unlisted);
        EXPECT_LE(reply.size(), joinEscaped(names).size() + 2 + nameListMarkRoom(c.unlisted)) << c.what;
        EXPECT_EQ(parseRecordReply(reply, 1), names) << c.what;
        const NameList page = parseNameList(reply);
        EXPECT_EQ(page.names, names) << c.what;
        EXPECT_EQ(page.more, c.more) << c.what;
        EXPECT_EQ(page.unlistedCount, c.count) << c.what;
        EXPECT_EQ(page.unlisted, c.shown) << c.what;
    }
}

TEST(LinkWireText, EscapingAndLists) {
    EXPECT_EQ(escapeField("a|b\\c\"d"), "a\\|b\\\\c\\\"d");
    EXPECT_EQ(joinEscaped({"a|b", "c"}), "a\\|b|c");
    EXPECT_EQ(splitEscapedList("a\\|b|c"), (std::vector<std::string>{"a|b", "c"}));
    EXPECT_EQ(splitEscapedList(""), (std::vector<std::string>{""}));
    EXPECT_EQ(unescapeText("a\\\\b\\\"c\\"), "a\\b\"c");
    EXPECT_EQ(requestText("PSS", {}), "PSS");
    EXPECT_EQ(requestText("DPR", {"E0001"}), "DPR,\"E0001\"");
    EXPECT_EQ(createTableText("T", "\"T:|A,C,5;\""), "TCR,\"T\",\"T:|A,C,5;\"");
}

// Every verb's text parses back into its fields, with the per-verb unescaping.
TEST(LinkWireText, ParseRequestTextPerVerb) {
    struct Case {
        std::string text;
        std::string verb;
        std::vector<std::string> fields;
    } cases[] = {
        {"PSS", "PSS", {}},
        {"VER", "VER", {}},
        {"DPR,\"E0001\"", "DPR", {"E0001"}},
        {"LGI,\"ADMIN\",\"secret\"", "LGI", {"ADMIN", "secret"}},
        {"RAD,\"Facility\",\"A\\|B|C\",\"x\\\"y|z\"", "RAD", {"Facility", "A\\|B|C", "x\\\"y|z"}},
        {"RNX,\"T\",\"K\",\"v\\\\\"", "RNX", {"T", "K", "v\\\\"}},
        {"UAD,\"JDOE\",\"pw\",\"O\\\"Brien\",\"J\\|x\",\"Q\",\"U\\\\1\",\"2\",\"0101\"",
         "UAD",
         {"JDOE", "pw", "O\"Brien", "J|x", "Q", "U\\1", "2", "0101"}},
        {"SPT,\"1\",\"COM1\",\"desk \\| left\",\"3\",\"9600\",\"0\",\"1\"",
         "SPT",
         {"1", "COM1", "desk | left", "3", "9600", "0", "1"}},
        {"TCR,\"T\",\"T:|A,C,5;|I: A;\"", "TCR", {"T", "T:|A,C,5;|I: A;"}},
        // Print fields travel as they stand: backslash and "|" are ordinary.
        {"PWB,\"1\",\"wb.fmt\",\"a|b\\c\"", "PWB", {"1", "wb.fmt", "a|b\\c"}},
        // A stray quote inside a plain field does not shift the next ones.
        {"PIN,\"1\",\"say \"hi\"\",\"x\"", "PIN", {"1", "say \"hi\"", "x"}},
        {"GPT,\"\"", "GPT", {""}},
        // Verbs may carry digits after their first letter.
        {"PF2,\"1\",\"a|b\\c\"", "PF2", {"1", "a|b\\c"}},
    };
    for (const auto &c : cases) {
        RequestText r;
        std::string error;
        ASSERT_TRUE(parseRequestText(c.text, &r, &error)) << c.text << ": " << error;
        EXPECT_EQ(r.verb, c.verb);
        EXPECT_EQ(r.fields, c.fields) << c.text;
    }
    for (const char *bad : {"", "PS", "PSS,", "DPR,E0001", "DPR,\"E0001", "dpr,\"x\"",
                            "DPR,\"a\"\"b\"x", "2PF,\"1\"", "P-2,\"1\"", "Pf2"}) {
        RequestText r;
        EXPECT_FALSE(parseRequestText(bad, &r)) << bad;
    }
}

// A name in a plain field (a format file's in "GDT", "SDT" and "FRB"):
// whether the field carries it is what the server's parser reads back, in
// the middle of a request and at its end.
TEST(LinkWireText, APlainFieldCarriesEveryNameWithoutAQuoteCommaQuote) {
    const struct {
        const char *name;
        bool carried;
    } cases[] = {
        {"x\",\">MORE", false}, {"a\",\"b.fmt", false}, {"q\".fmt", true}, {"c,d.fmt", true},
        {"x\",", false},        {"\",\"", false},       {"\"", true},      {"a\",b", true},
        {"\"\"", true},         {"end\"", true},        {",\"x", true},     {"WB1", true},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(plainFieldCarries(c.name), c.carried) << c.name;
        using Fields = std::vector<std::string>;
        for (const Fields &fields : {Fields{"Format", c.name, "20261216000000000"}, Fields{"Format", c.name}}) {
            const std::string verb = fields.size() == 3 ? "SDT" : "GDT";
            RequestText r;
            const bool read = parseRequestText(requestText(verb, fields), &r) && r.fields == fields;
            EXPECT_EQ(read, c.carried) << verb << " " << c.name;
        }
    }
}

TEST(LinkWireText, FieldForms) {
    EXPECT_EQ(fieldForm("RGE", 0), FieldForm::kPlain);
    EXPECT_EQ(fieldForm("RGE", 1), FieldForm::kEscapedList);
    EXPECT_EQ(fieldForm("RDE", 2), FieldForm::kEscapedList);
    EXPECT_EQ(fieldForm("UCH", 1), FieldForm::kPlain);
    EXPECT_EQ(fieldForm("UCH", 5), FieldForm::kEscaped);
    EXPECT_EQ(fieldForm("UCH", 6), FieldForm::kPlain);
    EXPECT_EQ(fieldForm("SPT", 2), FieldForm::kEscaped);
    EXPECT_EQ(fieldForm("TCR", 1), FieldForm::kRest);
    EXPECT_EQ(fieldForm("PFF", 3), FieldForm::kPlain);
}

TEST(LinkWireReplies, BuildersAndParsersAgree) {
    EXPECT_EQ(ackReply(), "ACK");
    EXPECT_EQ(errorReply(824, "User not logged in"), "ERR,\"824\",\"User not logged in\"");
    EXPECT_EQ(errorReply(71, "Port not defined"), "ERR,\"071\",\"Port not defined\"");
    EXPECT_EQ(replyErrorText(errorReply(211, "ISAM - Read past end of file")),
              "ERR(211) ISAM - Read past end of file");
    EXPECT_EQ(replyErrorText("ACK"), "");
    EXPECT_EQ(replyErrorText("\"1\""), "");
    EXPECT_TRUE(isErrorReply(errorReply(824, "User not logged in"), "824", "User not logged in"));
    EXPECT_FALSE(isErrorReply(errorReply(824, "User not logged in."), "824", "User not logged in"));

    std::string data = dataReply({"1", "COM1", "a \"b\" | c\\"}, true);
    EXPECT_EQ(data, "\"1\",\"COM1\",\"a \\\"b\\\" \\| c\\\\\"");
    EXPECT_EQ(splitDataReply(data, true), (std::vector<std::string>{"1", "COM1", "a \"b\" | c\\"}));
    EXPECT_EQ(splitDataReply(dataReply({"E0001", "x|y"}, false), false),
              (std::vector<std::string>{"E0001", "x|y"}));

    std::string row = recordReply("2", "A|B", {"v|1", "w,2", "q\"3"});
    EXPECT_EQ(parseRecordReply(row, 3), (std::vector<std::string>{"v|1", "w,2", "q\"3"}));
    EXPECT_EQ(parseRecordReply(nameListReply({"a.fmt", "b.fmt", "c.fmt"}), 1),
              (std::vector<std::string>{"a.fmt", "b.fmt", "c.fmt"}));

    auto settings = settingsReply({{"AltRhEnabled", "1"}, {"AltRhNeg", "Rh neg"}});
    EXPECT_EQ(settings, "AltRhEnabled=1\rAltRhNeg=Rh neg");
    EXPECT_EQ(parseSettingsReply(settings),
              (std::vector<std::pair<std::string, std::string>>{{"AltRhEnabled", "1"},
                                                                {"AltRhNeg", "Rh neg"}}));
}

TEST(LinkWireReplies, FieldReadersConsumeFromTheLeft) {
    std::string rest = "\"a\",\"b\\\"c\",\"d";
    EXPECT_EQ(nextQuotedField(&rest), "a");
    EXPECT_EQ(nextEscapedField(&rest), "b\"c");
    EXPECT_EQ(nextQuotedField(&rest), "d");  // no closing quote: all the rest
    EXPECT_EQ(rest, "");
    std::string unescaped = "\"b\\\"c\"";
    EXPECT_EQ(nextQuotedField(&unescaped), "b\\");
}

}  // namespace
}  // namespace cv::wire
