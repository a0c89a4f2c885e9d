// The on-screen label's widget-free rules: codes, bands, marks, blocks,
// volumes, tops and anchors.
#include <gtest/gtest.h>

#include "client/link/session.h"
#include "client/model/label_preview_core.h"

using namespace cv::client;

namespace {

// Builds a one-row anti-KCE table entry: the phenotype character first, then "1", "0", "0". These
// three match the Kell "1", anti-C "0" and anti-E "0" codes set on the label below, so only cases
// with Kell "1" find the row.
TStringArray kceRow(const char16_t *ch) { return {ch, u"1", u"0", u"0"}; }

}  // namespace

// Each case traces one code shape. For "51" with offset -1, the second digit 1 becomes 0, giving
// "5000". For "06" with +4, the 6 grows to 10, giving "01000". An offset string that is empty, not
// a number or longer than two characters counts as 0.
TEST(LabelPreviewCore, BloodGroupEyeReadableAppliesOffsetPerCodeShape) {
    struct Case {
        const char16_t *code, *letter, *flag, *offset, *phenotype, *want;
    } cases[] = {
        {u"51", u"", u"T", u"-1", u"0", u"5000"},  // two digits: a number
        {u"06", u"", u"T", u"3", u"0", u"0900"},   // leading "0": the second digit alone
        {u"06", u"", u"T", u"4", u"0", u"01000"},  // and it may grow to two digits
        {u"D6", u"", u"T", u"-2", u"0", u"D400"},  // a letter first
        {u"51", u"", u"F", u"-1", u"0", u"5100"},  // no offset without the flag
        {u"5", u"", u"T", u"0", u"0", u"0500"},    // no second digit: padded
        {u"51", u"O", u"T", u"-1", u"K", u"0OK0"},  // a letter code replaces the code under an offset
        {u"51", u"O", u"T", u"0", u"0", u"5100"},  // ... but not without one
        {u"51", u"", u"T", u"", u"0", u"5100"},
        {u"51", u"", u"T", u"-12", u"0", u"5100"},  // longer than two: 0
        {u"51", u"", u"T", u"x", u"0", u"5100"},
    };
    // donationOffset turns the offset text into the number aboEyeReadable adds. The failure
    // message prints the offset's first character code, since a char16_t string does not stream
    // directly.
    for (const Case &c : cases)
        EXPECT_EQ(aboEyeReadable(c.code, c.letter, c.flag, donationOffset(c.offset), c.phenotype), c.want)
            << int(c.offset[0]);
}

// The phenotype character of a group of one RhD type, as the library
// prints it: none under the FDA's wording, none for a pooled group.
TEST(LabelPreviewCore, PhenotypeCharacterNeedsExactlyOneMatchingRow) {
    // Column 1 ("51") is the code the label carries, and column 3 ("T") is the flag. The pooled
    // row below sets it to "F" and has no phenotype.
    const TStringArray oPos = {u"O Pos", u"51", u"1", u"T", u"O_Pos.png", u"", u"O", u"+Rh POSITIVE", u"O",
                               u"28", u"", u"2"};
    const TStringArray pooledA = {u"Pooled A", u"A0", u"2", u"F", u"", u"", u"A", u"+POOLED Rh", u"", u"", u"",
                                  u"83"};
    struct Case {
        TStringArray group;
        TStringArray2D rows;
        const char16_t *kell, *milt;
        bool fda;
        const char16_t *want;
    } cases[] = {
        {oPos, {kceRow(u"K")}, u"1", u"", false, u"51K0"},
        {oPos, {kceRow(u"K"), kceRow(u"J")}, u"1", u"", false, u"5100"},
        {oPos, {}, u"1", u"", false, u"5100"},
        {oPos, {kceRow(u"K")}, u"0", u"1", false, u"51U0"},
        {oPos, {kceRow(u"K")}, u"", u"2", false, u"51V0"},
        {oPos, {kceRow(u"K")}, u"1", u"", true, u"5100"},
        {oPos, {kceRow(u"K")}, u"", u"2", true, u"5100"},
        {pooledA, {kceRow(u"K")}, u"1", u"", false, u"A000"},
    };
    // Each case gets a fresh session holding only its group, a single zero-offset Volunteer type
    // and its own anti-KCE rows. Nothing from an earlier case can match.
    for (const Case &c : cases) {
        SessionData session;
        session.gABORhGroups = {c.group};
        session.gDonationTypes = {{u"Volunteer", u"V", u"0"}};
        session.gAntiKCE = c.rows;
        LabelState s;
        s.gABORhCode = c.group[1];
        s.gDonationType = u"Volunteer";
        s.gKellTestCode = c.kell;
        s.gAntiCcCode = u"0";
        s.gAntiEeCode = u"0";
        s.gMiltTestCode = c.milt;
        // gFDAComplianceAuthority is a process-wide global. It is set per case and must be cleared
        // after the loop, or later tests would run under the FDA wording.
        gFDAComplianceAuthority = c.fda;
        EXPECT_EQ(aboEyeReadableFor(s, session), c.want) << toWire(c.want);
    }
    // Restores the default so that tests running after this one are unaffected.
    gFDAComplianceAuthority = false;
}

TEST(LabelPreviewCore, RhBandTextAndColours) {
    struct Case {
        const char16_t *text;
        bool alt;
        bool visible, inverse;
        const char16_t *want;
    } cases[] = {
        {u"-Rh NEGATIVE", true, true, true, u"Rh NEG"},
        {u"+Rh POSITIVE", true, true, false, u"Rh POS"},
        {u"-Rh NEGATIVE", false, true, true, u"Rh NEGATIVE"},
        {u"+Rh POSITIVE", false, true, false, u"Rh POSITIVE"},
        {u"", true, false, false, u""},
    };
    for (const Case &c : cases) {
        // The last two arguments are the short texts chosen when alt is true. A negative band is
        // drawn inverse. An empty text gives an invisible band with no text.
        RhBand b = rhBand(c.text, c.alt, u"Rh NEG", u"Rh POS");
        EXPECT_EQ(b.visible, c.visible);
        EXPECT_EQ(b.inverse, c.inverse);
        EXPECT_EQ(b.text, c.want);
    }
}

// Expected values are 1-based positions. In "c+ k- Fya+", the lone "c" and its "+" are 1 and 2,
// and "k-" is 4 and 5. Upper-case "K", "e", the doubled "cc" and letters inside words such as
// "Mia" or "Fya" stay unmarked in these cases.
TEST(LabelPreviewCore, ReverseMarksOnlyLoneAntigenLetters) {
    struct Case {
        const char16_t *text;
        std::vector<int> want;
    } cases[] = {
        {u"c+ k- Fya+", {1, 2, 4, 5}},
        {u"cc+ e+", {}},
        {u"c", {1}},
        {u"Mia cs", {}},
        {u"c+ K+ k- s", {1, 2, 7, 8, 10}},
        {u"Kpc s", {5}}, {u"Anti-c", {6}},
    };
    for (const Case &c : cases) EXPECT_EQ(reverseMarks(c.text), c.want);
}

TEST(LabelPreviewCore, MarkedRunsReverseTheMarkedCharacters) {
    // The marked "c+" becomes its own reversed run. The rest follows in a second run, where "|"
    // has become a line break.
    TextRuns runs = markedRuns(u"c+ E|x", 8, false);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_TRUE(runs[0].reverse);
    EXPECT_EQ(runs[0].text, u"c+");
    EXPECT_EQ(runs[1].text, u" E\nx");
}

TEST(LabelPreviewCore, FacilityBlock) {
    const TStringArray row = {u"W0003", u"Community Blood Center", u"Springfield, IL 62701", u"Licensee Health",
                              u"Capital, IL 62702", u"1234567", u"9876"};
    gFDAComplianceAuthority = true;
    // The third argument adds a leading "\r\n" blank line. n counts the printed lines without it:
    // three for a plain facility and six once the licensee's name, address and licence number are
    // added.
    FacilityBlock plain = facilityBlock(row, false, true, cv::kFacilityLine);
    EXPECT_EQ(plain.text, u"\r\nCommunity Blood Center\r\nSpringfield, IL 62701\r\nFDA Registration Number 1234567");
    EXPECT_EQ(plain.n, 3);
    EXPECT_EQ(facilityBlock(row, false, false, cv::kFacilityLine).text,
              u"Community Blood Center\r\nSpringfield, IL 62701\r\nFDA Registration Number 1234567");
    FacilityBlock licensed = facilityBlock(row, true, true, cv::kFacilityLine);
    EXPECT_EQ(licensed.text,
              u"\r\nLicensee Health\r\nCapital, IL 62702\r\nCommunity Blood Center\r\nSpringfield, IL 62701\r\n"
              u"FDA Registration Number 1234567\r\nUS License Number 9876");
    EXPECT_EQ(licensed.n, 6);
    // Two-line names make a block of eight: no blank line in front.
    TStringArray tall = row;
    // "|" splits a name over two lines, so the licensed block grows from six to eight lines. At
    // that height the leading blank line is dropped.
    tall[1] = u"Community|Blood Center";
    tall[3] = u"Licensee|Health";
    EXPECT_EQ(facilityBlock(tall, true, true, cv::kFacilityLine).n, 8);
    EXPECT_EQ(facilityBlock(tall, true, true, cv::kFacilityLine).text.substr(0, 8), u"Licensee");
    // A name breaks where the face breaks it: 45 characters on the 2-D
    // face's collection facility, 50 elsewhere.
    TStringArray westmoor = row;
    westmoor[1] = u"Westmoor Regional Blood and Tissue Centre of the Upper Valley Counties";
    // Both calls cut the same 71 characters. The standard line breaks after "of the" (within 50
    // characters); the 2-D collection line breaks one word earlier (within 45).
    EXPECT_EQ(facilityBlock(westmoor, false, false, cv::kFacilityLine).text.substr(0, 71),
              u"Westmoor Regional Blood and Tissue Centre of the\r\nUpper Valley Counties");
    EXPECT_EQ(facilityBlock(westmoor, false, false, cv::kFacilityLine2DCollection).text.substr(0, 71),
              u"Westmoor Regional Blood and Tissue Centre of\r\nthe Upper Valley Counties");
    // The numbers in the wording of the compliance authority, left out as
    // the print server's settings say.
    gFDAComplianceAuthority = false;
    // gNotLicNmbrPrint drops the "US License Number" line. With the FDA wording off, the
    // registration prints as "Registration #". Both globals are put back afterwards for later
    // tests.
    gNotLicNmbrPrint = true;
    EXPECT_EQ(facilityBlock(row, true, false, cv::kFacilityLine).text,
              u"Licensee Health\r\nCapital, IL 62702\r\nCommunity Blood Center\r\nSpringfield, IL 62701\r\n"
              u"Registration #1234567");
    gNotLicNmbrPrint = false;
    // A facility answered "No" has no name: the label prints no block.
    EXPECT_EQ(facilityBlock({u"W0009"}, false, false, cv::kFacilityLine).text, u"");
    // statementText gives a leading "\r\n" with 8 but not with 7.
    EXPECT_EQ(statementText(u"Rx", 8), u"\r\nRx");
    EXPECT_EQ(statementText(u"Rx", 7), u"Rx");
}

// The processing legend heads the processing facility's lines, which the
// label prints only for a facility with a name: without one neither shows.
TEST(LabelPreviewCore, ProcessingLegendOnlyAboveANamedFacility) {
    struct Case {
        const char16_t *code, *name;
        bool shown;
    } cases[] = {{u"", u"", false}, {u"W5555", u"", false}, {u"W0001", u"Northfield Blood Centre", true}};
    for (const Case &c : cases) {
        LabelState s;
        s.gProcMessage = u"Collected and Processed By";
        s.gProcFacCode = c.code;
        // Only a non-empty code gets a facility row, and W5555's row has an empty name. Two of the
        // three cases lack a printable facility.
        if (*c.code) s.gProcFacRow = {c.code, c.name, u"Northfield, NF 10001", u"", u"", u"", u""};
        std::u16string text;
        // The runs are joined into one string so the checks can search for the legend and the
        // address regardless of how they are split into runs.
        for (const TextRun &r : processingRuns(s, {}, 7, false)) text += r.text;
        EXPECT_EQ(processingFacilityPrinted(s), c.shown) << toWire(c.code);
        EXPECT_EQ(text.find(u"Collected and Processed By") != std::u16string::npos, c.shown) << toWire(c.code);
        EXPECT_EQ(text.find(u"Northfield, NF 10001") != std::u16string::npos, c.shown) << toWire(c.code);
    }
}

TEST(LabelPreviewCore, FacilityLookUpAsksUntilFoundOrNo) {
    const TStringArray2D missing = {{u"W0001", u"North"}};
    const TStringArray2D added = {{u"W0001", u"North"}, {u"w0002", u"South"}};
    int reads = 0, asked = 0;
    // The first read lacks W0002, so the user is asked once and the table is read again. The
    // second read matches the lower-case "w0002", so the code lookup ignores case.
    FacilityLookUp found = lookUpFacility(
        u"W0002", [&] { return ++reads == 1 ? missing : added; }, [&] { return ++asked > 0; });
    EXPECT_EQ(found.row.at(1), u"South");
    EXPECT_EQ(reads, 2);
    EXPECT_EQ(asked, 1);
    asked = 0;
    // The answer callback returns false at its first call, so the lookup stops after one question
    // with an empty row instead of reading again.
    FacilityLookUp none = lookUpFacility(u"W0009", [&] { return missing; }, [&] { return ++asked > 5; });
    EXPECT_TRUE(none.row.empty());
    EXPECT_EQ(asked, 1);
    // A failed read is no facility.
    EXPECT_FALSE(facilityRow({{u"ERROR", u"no connection"}}, u"ERROR"));
}

TEST(LabelPreviewCore, LicenceFlag) {
    const TStringArray2D licences = {{u"w0001", u"e0001"}};
    struct Case {
        bool before;
        const char16_t *facility, *product;
        bool want;
    } cases[] = {
        {false, u"W0001", u"E0001", true}, {true, u"W0001", u"E0002", false},
        {true, u"", u"E0002", true},       {false, u"W0001", u"", false},
        // A product removed (a refusal) takes its licence with it.
        {true, u"W0001", u"", false},
    };
    for (const Case &c : cases) {
        bool flag = c.before;
        // The licence table is lower-case, yet "W0001"/"E0001" sets the flag. An unlisted pair
        // clears it. An empty facility leaves it as it was. An empty product always clears it.
        updateLicenceFlag(flag, licences, c.facility, c.product);
        EXPECT_EQ(flag, c.want);
    }
}

TEST(LabelPreviewCore, ExpirationCodeText) {
    struct Case {
        const char16_t *code;
        bool time, us;
        const char16_t *want;
    } cases[] = {
        {u"026032", false, true, u"0260322359"},
        {u"026032", false, false, u"026032"},
        {u"0260321430", true, true, u"0260321430"},
        {u"0260321430", true, false, u"026032"},
    };
    // In US mode a date-only code gets "2359" appended. Outside it, a code with a time is cut back
    // to its six date characters.
    for (const Case &c : cases) EXPECT_EQ(expirationCodeText(c.code, c.time, c.us), c.want);
}

TEST(LabelPreviewCore, VolumeOfTheUpperSection) {
    struct Case {
        const char16_t *text, *volume, *rest;
    } cases[] = {
        {u"250 mL|from 500 mL whole blood", u"250 mL", u"From 500 mL whole blood"},
        {u"Approx 250 mL|Irradiated", u"Approx 250 mL", u"Irradiated"},
        {u"50 mL From|Approx 450 mL", u"50 mL", u"From approx 450 mL"},
        {u"Irradiated", u"", u"Irradiated"},
        {u"Irradiated 250 mL", u"", u"Irradiated 250 mL"},
        {u"", u"", u""},
    };
    for (const Case &c : cases) {
        // The part before "|" is taken as the volume only when it starts with one. A trailing
        // "From" moves to the rest, which is capitalised ("from" to "From", "Approx" to "approx").
        // A volume not at the front stays in the rest.
        Volume2D v = splitVolume2D(c.text);
        EXPECT_EQ(v.volume, c.volume);
        EXPECT_EQ(v.rest, c.rest);
    }
}

TEST(LabelPreviewCore, UpperSectionTops) {
    // The tall layout sits lower by a fixed amount. The two expiration tops are 42 dots lower (176
    // vs 134, 181 vs 139), and the product and volume tops 28 dots lower (217 vs 189, 222 vs 194).
    Section1Tops tall = section1Tops(true), flat = section1Tops(false);
    EXPECT_EQ((std::vector<int>{tall.expirationDesc, tall.expirationDate, tall.product2, tall.volume}),
              (std::vector<int>{176, 181, 217, 222}));
    EXPECT_EQ((std::vector<int>{flat.expirationDesc, flat.expirationDate, flat.product2, flat.volume}),
              (std::vector<int>{134, 139, 189, 194}));
}

TEST(LabelPreviewCore, RotatedAnchors) {
    struct Case {
        int angle, x, y;
    } cases[] = {{0, 25, 35}, {90, 35, 65}, {45, 6, 70}, {135, 70, 84}, {180, 65, 55},
                 {225, 84, 20}, {270, 55, 25}, {315, 20, 6}};
    for (const Case &c : cases) {
        // At 0° the anchor centres the 40×20 box in the 90×90 area: (90−40)/2 = 25 and (90−20)/2 =
        // 35. At 180° both are mirrored to 65 and 55.
        Anchor a = rotatedAnchor(c.angle, 90, 90, 40, 20);
        EXPECT_EQ(a.x, c.x) << c.angle;
        EXPECT_EQ(a.y, c.y) << c.angle;
    }
}

TEST(LabelPreviewCore, ProductEyeReadableAndRuns) {
    LabelState s;
    s.gProductCode = u"E0001";
    s.gDonTypeIntUseCode = u"!";
    // The eye-readable code is the product code plus "V00" here. With divUnit set, the last two
    // characters become divided1 and divided2 as given ("Ab").
    EXPECT_EQ(productEyeReadable(s), u"E0001V00");
    s.divUnit = true;
    s.divided1 = u"A";
    s.divided2 = u"b";
    EXPECT_EQ(productEyeReadable(s), u"E0001VAb");

    // Column 8 holds the volume line with "|" between parts. Its "?" prints as "____" after "mL",
    // "From" is lowered to "from", and a divided unit adds "DIVIDED" and "Part Ab".
    s.gProductRec[0][3] = u"Leukocytes Reduced";
    s.gProductRec[0][4] = u"WHOLE BLOOD";
    s.gProductRec[0][8] = u"From 500 mL?";
    std::u16string all;
    for (const TextRun &r : productRuns(s, false)) all += r.text;
    EXPECT_EQ(all, u"Leukocytes Reduced\nWHOLE BLOOD\nDIVIDED\n\n\n____mL\nfrom 500 mL____\nPart Ab");
    EXPECT_EQ(additionalText2D(s, false), u"____mL|from 500 mL____|Part Ab");
    // The "+" is dropped from "Irradiated +", and the name then wraps after "RED". With column 8
    // empty and no division, only the trailing blank lines remain.
    s.gProductRec[0][3] = u"Irradiated +";
    s.gProductRec[0][4] = u"RED BLOOD CELLS";
    s.divUnit = false;
    s.gProductRec[0][8] = u"";
    all.clear();
    for (const TextRun &r : productRuns(s, false)) all += r.text;
    EXPECT_EQ(all, u"Irradiated RED\nBLOOD CELLS\n\n\n");
}

TEST(LabelPreviewCore, DefaultTextReadFailureGivesNothing) {
    // A first row whose separator is "; " and two antigen rows are enough
    // for the builder's path; an error row anywhere gives "".
    TStringArray row(18);
    row[3] = u"1";
    row[4] = u"1";
    row[5] = u"0";
    row[6] = u"2";
    row[7] = u"3456789";
    row[8] = u"T";
    row[10] = u"C+";
    row[11] = u"C-";
    row[14] = u"1";
    row[15] = u"1";
    row[16] = u";^";
    row[17] = u"T";
    const std::u16string code = u"=\\100000000000000000";
    EXPECT_EQ(ds12TextFromRows({row}, code), u"C+");
    // An error row makes the whole result empty even when a good row follows it. A row of empty
    // cells also gives "".
    EXPECT_EQ(ds12TextFromRows({{u"ERROR", u"Connection refused"}, row}, code), u"");
    EXPECT_EQ(ds12TextFromRows({{u"", u""}}, code), u"");
}

TEST(LabelPreviewCore, GroupDisplayByKind) {
    TStringArray group = {u"O Pos", u"51", u"1", u"T", u"O_Pos.png", u"O_Pooled.png", u"O", u"+Rh POSITIVE",
                          u"O", u"7", u"", u"51"};
    const TStringArray volunteer = {u"Volunteer", u"V", u"0", u"", u"", u"VOLUNTEER DONOR", u""};
    const TStringArray directed = {u"Directed", u"D", u"-1", u"DIRECTED DONATION", u"", u"DIRECTED DONOR", u"A3"};
    // A Volunteer type with offset "0" keeps the group's picture and Rh band.
    GroupDisplay picture = groupDisplay(group, &volunteer);
    EXPECT_TRUE(picture.listed && picture.picture && picture.rhBand);
    EXPECT_EQ(picture.pictureName, u"O_Pos.png");
    // The Directed type's "A3" code replaces the picture with memo lines. The second line is 7
    // point, not narrow, and its first line is the type's donation text.
    GroupDisplay a3 = groupDisplay(group, &directed);
    EXPECT_FALSE(a3.picture);
    EXPECT_EQ(a3.memo[0].text, u"DIRECTED DONATION");
    EXPECT_EQ(a3.memo[1].pointSize, 7);
    EXPECT_FALSE(a3.memo[1].narrow);
    // With the flag "F" the donation type no longer changes the group, so the picture returns. A
    // column 2 of "9" leaves the group unlisted.
    group[3] = u"F";  // the flag keeps the group's own kind
    EXPECT_TRUE(groupDisplay(group, &directed).picture);
    group[2] = u"9";
    EXPECT_FALSE(groupDisplay(group, &volunteer).listed);
    // A row whose printer code the label prints in large letters shows
    // them in place of its picture, beside the intended use that stays.
    TStringArray oNeg = {u"O Neg", u"95", u"1", u"T", u"O_Neg.png", u"", u"O", u"-Rh NEGATIVE", u"O", u"12", u"", u"1"};
    const TStringArray directedA2 = {u"Directed", u"D", u"-1", u"DIRECTED DONATION", u"", u"", u"A2"};
    for (const TStringArray *type : {&volunteer, &directedA2}) {
        GroupDisplay letters = groupDisplay(oNeg, type);
        EXPECT_FALSE(letters.picture);
        EXPECT_TRUE(letters.rhBand);
        EXPECT_EQ(letters.letters.lines, std::vector<std::u16string>{u"O"});
        EXPECT_TRUE(letters.letters.reversed);
        EXPECT_EQ(letters.memo[3].text, type == &volunteer ? u"" : u"DIRECTED DONATION");
    }
    // Directed's "A3" selects small letters, so no large-letter lines are built. Emptying column
    // 11 below brings back the picture.
    EXPECT_TRUE(groupDisplay(oNeg, &directed).letters.lines.empty());  // small letters: the kind's texts
    oNeg[11] = u"";
    EXPECT_TRUE(groupDisplay(oNeg, &volunteer).picture);
    // Only a plain file name inside the image folder is accepted. A parent step, a subfolder or an
    // empty name all give no path.
    EXPECT_FALSE(groupPicturePath(u"/c", u"Data/Images/ABO-Rh", u"../secret.png"));
    EXPECT_FALSE(groupPicturePath(u"/c", u"Data/Images/ABO-Rh", u"sub/x.png"));
    EXPECT_FALSE(groupPicturePath(u"/c", u"Data/Images/ABO-Rh", u""));
    EXPECT_TRUE(groupPicturePath(u"/c", u"Data/Images/ABO-Rh", u"O_Pos.png"));
}

// The group's letters and Rh band the preview draws stand at least 1 mm
// (12 dots) inside the 101.6 mm label (dots 0 to 1218), for every row of
// the shipped group list on every full face, as they print: the group
// area begins 51 mm (612 dots) across the label, and a field at x draws
// from dot x + 1 (the job's label home ^LH1,1) over its width.
TEST(LabelPreviewCore, GroupLettersKeepAMillimetreInsideTheLabel) {
    // Reads the shipped group list from the source tree, so every row that ships is checked, not a
    // copy.
    const auto groups = loadDataFile(u"ABORh\\ABORhGroups.txt", fromWire(CV_SOURCE_DIR "/client"));
    ASSERT_TRUE(groups);
    ASSERT_GE(groups->size(), 27u);
    // The label runs from dot 0 to 1218. Keeping 12 dots (1 mm) clear on each side leaves dots 12
    // to 1206 usable.
    constexpr int kArea = 612, kFirst = 12, kLast = 1218 - 12;
    for (const GroupFace face : {GroupFace::kLinear, GroupFace::k2D, GroupFace::kTransition}) {
        for (const TStringArray &row : *groups) {
            const GroupLetters letters = groupLetters(row, face);
            SCOPED_TRACE(toWire(row.at(0)) + " on face " + std::to_string(static_cast<int>(face)));
            ASSERT_FALSE(letters.lines.empty());
            for (size_t i = 0; i < letters.lines.size(); ++i) {
                // A line's left offset is relative to the group area at dot 612. Its first mark is
                // drawn at x + 1, and its last at x plus its width in dots.
                const int x = kArea + letters.lineLeftDots[i];
                EXPECT_GE(x + 1, kFirst) << toWire(letters.lines[i]);
                EXPECT_LE(x + letters.lineDots[i], kLast) << toWire(letters.lines[i]);
            }
            // A row with no Rh band reports width 0 and is skipped.
            if (letters.rhBandWidthDots > 0) {
                const int x = kArea + letters.rhLeftDots;
                EXPECT_GE(x + 1, kFirst);
                EXPECT_LE(x + letters.rhBandWidthDots, kLast);
            }
        }
    }
}
