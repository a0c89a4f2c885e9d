/*
 * Tests opening and closing the library in a fresh home folder. openLibrary reads settings from
 * Config/CVPrintServer.ini, which is written here through TProtIniFile. It then makes the Data/Old
 * folder, reads the donation types from Data/DnrTyp.txt and fills the shared globals().
 * readDonationTypes and donationTypeIndex are also tested on their own. The globals outlive each
 * test and a second open on an open library keeps the values it already had, so the fixture closes
 * the library before and after every test.
 */
#include "library/storage/library_open.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sys/file.h>
#include <sys/stat.h>

#include "library/storage/global_state.h"
#include "common/settings_file.h"
#include "platform/event_log.h"
#include "testsupport/event_capture.h"
#include "testsupport/flock_held.h"
#include "common/prot_ini.h"
#include "library/storage/result_codes.h"

namespace cv {
namespace {

namespace fs = std::filesystem;

// The settings file's lock wait, shortened for this program: a file held
// past it is waited out once, whatever its length.
const bool kShortLockWait = [] { return setenv("CORVANTA_SETTINGS_LOCK_WAIT_MS", "300", 1) == 0; }();

class LibraryOpen : public ::testing::Test {
protected:
    // closeLibrary runs first because globals() outlive each test and an already open library
    // would ignore this test's open. mkdtemp makes a unique folder by replacing the XXXXXX in
    // place.
    void SetUp() override {
        closeLibrary();
        char tmpl[] = "/tmp/cv_open_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        closeLibrary();
        fs::remove_all(dir_);
    }
    // Binary mode writes the text exactly, so a line break given as \r\n reaches the reader
    // unchanged.
    void donationTypes(const std::string &text) {
        fs::create_directories(dir_ / "Data");
        std::ofstream(dir_ / "Data" / "DnrTyp.txt", std::ios::binary) << text;
    }
    // Writes each pair as a key of section CVPrtSrvr in the enciphered settings file.
    void settings(const std::vector<std::pair<std::string, std::string>> &values) {
        fs::create_directories(dir_ / "Config");
        TProtIniFile ini((dir_ / "Config" / "CVPrintServer.ini").string());
        for (const auto &[k, v] : values) ini.WriteString("CVPrtSrvr", k, v);
    }
    fs::path dir_;
};

// closeLibrary returns kOk even when nothing is open, and again on a second close.
TEST_F(LibraryOpen, CloseBeforeOpenAndOpenTwice) {
    EXPECT_EQ(closeLibrary(), kOk);
    donationTypes("Volunteer=V,2\r\n");
    settings({{"AutologousDonor", "True"}});
    // Opened with 1 and true, the library has gPrintServer and gQuenmar set; the later opens pass
    // 0 and false.
    ASSERT_EQ(openLibrary(dir_.string(), 1, true), kOk);
    EXPECT_TRUE(globals().gLibInit);
    EXPECT_TRUE(globals().gAutologousDonorEnabled);
    EXPECT_TRUE(globals().gPrintServer);
    EXPECT_TRUE(globals().gQuenmar);
    // A second open changes nothing, not even from changed settings.
    settings({{"AutologousDonor", "False"}});
    EXPECT_EQ(openLibrary(dir_.string(), 0, false), kOk);
    EXPECT_TRUE(globals().gAutologousDonorEnabled);
    EXPECT_TRUE(globals().gPrintServer);
    EXPECT_EQ(closeLibrary(), kOk);
    EXPECT_FALSE(globals().gLibInit);
    EXPECT_EQ(closeLibrary(), kOk);
    // Open again after a close reads anew.
    ASSERT_EQ(openLibrary(dir_.string(), 0, false), kOk);
    EXPECT_FALSE(globals().gAutologousDonorEnabled);
}

// An empty types file is still a file, so the open succeeds with no types. gHomeDir takes the
// given folder plus one "/".
TEST_F(LibraryOpen, FoldersAndBuiltInTablesAreCreated) {
    donationTypes("");
    ASSERT_EQ(openLibrary(dir_.string(), 0, false), kOk);
    EXPECT_EQ(globals().gHomeDir, dir_.string() + "/");
    EXPECT_TRUE(fs::is_directory(dir_ / "Data" / "Old"));
    EXPECT_EQ(globals().gDnrTypCnt, 0);  // an empty file gives no types
}

// With no Data/DnrTyp.txt the open fails with kNoDonationTypes, but only after it has read the
// settings and made the folders, so both steps run before the types are read.
TEST_F(LibraryOpen, WithoutDonationTypesStaysClosed) {
    settings({{"NotRxPrint", "TRUE"}});
    EXPECT_EQ(openLibrary(dir_.string(), 0, false), kNoDonationTypes);
    EXPECT_FALSE(globals().gLibInit);
    EXPECT_TRUE(globals().gNotRxPrint);  // settings were read
    EXPECT_TRUE(fs::is_directory(dir_ / "Data" / "Old"));  // folders were made
    // A folder of that name exists but cannot be read as a file, which counts the same as no file.
    fs::create_directory(dir_ / "Data" / "DnrTyp.txt");  // there, but not a file to read
    EXPECT_EQ(openLibrary(dir_.string(), 0, false), kNoDonationTypes);
    EXPECT_FALSE(globals().gLibInit);
}

TEST_F(LibraryOpen, PathsThatCannotBeUsed) {
    EXPECT_EQ(openLibrary("", 0, false), kPathUndefined);
    EXPECT_FALSE(globals().gLibInit);
    // A folder name longer than the field holds is refused, never cut to
    // another folder.
    donationTypes("V=V,1\r\n");
    ASSERT_EQ(openLibrary(dir_.string(), 0, false), kOk);
    closeLibrary();
    // The long path is the folder, "/" and enough x's for 261 characters. It is refused, and
    // gHomeDir keeps the folder of the earlier open, which closeLibrary did not clear.
    std::string longPath = dir_.string() + "/" + std::string(260 - dir_.string().size(), 'x');
    fs::create_directories(fs::path(longPath) / "Data");
    std::ofstream(fs::path(longPath) / "Data" / "DnrTyp.txt") << "V=V,1\r\n";
    EXPECT_EQ(openLibrary(longPath, 0, false), kPathUndefined);
    EXPECT_FALSE(globals().gLibInit);
    EXPECT_EQ(globals().gHomeDir, dir_.string() + "/");
    // 254 characters and the added "/" still fit.
    std::string fits = dir_.string() + "/" + std::string(254 - dir_.string().size() - 1, 'y');
    ASSERT_EQ(fits.size(), 254u);
    fs::create_directories(fs::path(fits) / "Data");
    std::ofstream(fs::path(fits) / "Data" / "DnrTyp.txt") << "V=V,1\r\n";
    EXPECT_EQ(openLibrary(fits, 0, false), kOk);
    EXPECT_EQ(globals().gHomeDir, fits + "/");
}

// A trailing backslash becomes the single "/" the home folder ends with; it is not kept beside it.
TEST_F(LibraryOpen, BackslashesAndTrailingSeparator) {
    donationTypes("V=V,1\r\n");
    std::string back = dir_.string() + "\\";
    ASSERT_EQ(openLibrary(back, 0, false), kOk);
    EXPECT_EQ(globals().gHomeDir, dir_.string() + "/");
}

// With no settings file every flag is off and both numbers are 0. The Rh texts and four warning
// lines come from built-in values, and the last two lines are empty.
TEST_F(LibraryOpen, SettingsDefaults) {
    donationTypes("V=V,1\r\n");
    ASSERT_EQ(openLibrary(dir_.string(), 0, false), kOk);
    const GlobalStruct &g = globals();
    EXPECT_FALSE(g.gAutologousDonorEnabled);
    EXPECT_EQ(g.gLabelComplianceAuthority, 0);
    EXPECT_FALSE(g.gNotRegNmbrPrint);
    EXPECT_FALSE(g.gNotLicNmbrPrint);
    EXPECT_FALSE(g.gNotRxPrint);
    EXPECT_EQ(g.gEDTFmt, 0);
    EXPECT_FALSE(g.gCheckExp);
    EXPECT_FALSE(g.gReversePrint);
    EXPECT_FALSE(g.gCheckAimSpot);
    EXPECT_EQ(g.gPasswrdLease, 0);
    EXPECT_EQ(g.gstrRhFactor, (std::array<std::string, 3>{"", "Rh NEGATIVE", "Rh POSITIVE"}));
    EXPECT_EQ(g.gPIIRText[0], "Properly identify intended recipient.");
    EXPECT_EQ(g.gPIIRText[1], "See circular of information for indications,");
    EXPECT_EQ(g.gPIIRText[2], "contraindications, cautions, and methods of infusion.");
    EXPECT_EQ(g.gPIIRText[3], "This product may transmit infectious agents.");
    EXPECT_EQ(g.gPIIRText[4], "");
    EXPECT_EQ(g.gPIIRText[5], "");
}

// Booleans are set only by TRUE in any letter case: "true", "True" and "TRUE" count, "yes" does
// not. FDACompliance and USDateTimeFormat give 1 when they are not TRUE, while a missing key
// leaves them at their default of 0.
TEST_F(LibraryOpen, SettingsFromTheEncipheredFile) {
    donationTypes("V=V,1\r\n");
    settings({{"AutologousDonor", "true"}, {"FDACompliance", "False"}, {"NotRegNmbrPrint", "TRUE"},
              {"NotLicNmbrPrint", "True"}, {"NotRxPrint", "yes"}, {"USDateTimeFormat", "0"},
              {"CheckExpDate", "True"}, {"ReversePrint", "True"}, {"CheckAimSpot", "True"},
              {"AltRhEnabled", "True"}, {"AltRhNeg", "NEG"}, {"AltRhPos", "POS"},
              {"AltPIIRSeeCircularEnabled", "True"}, {"Line1", "one"}, {"Line3", "three"}, {"Line5", "five"},
              {"PasswordLease", "30"}});
    // A non-empty file shows the values were written before the open reads them.
    ASSERT_NE(fs::file_size(dir_ / "Config" / "CVPrintServer.ini"), 0u);
    ASSERT_EQ(openLibrary(dir_.string(), 0, false), kOk);
    const GlobalStruct &g = globals();
    EXPECT_TRUE(g.gAutologousDonorEnabled);
    EXPECT_EQ(g.gLabelComplianceAuthority, 1);
    EXPECT_TRUE(g.gNotRegNmbrPrint);
    EXPECT_TRUE(g.gNotLicNmbrPrint);
    EXPECT_FALSE(g.gNotRxPrint);  // "yes" is not TRUE
    EXPECT_EQ(g.gEDTFmt, 1);      // "0" is not TRUE
    EXPECT_TRUE(g.gCheckExp);
    EXPECT_TRUE(g.gReversePrint);
    EXPECT_TRUE(g.gCheckAimSpot);
    // With AltRhEnabled TRUE, AltRhNeg and AltRhPos replace the two Rh texts; slot 0 stays empty.
    EXPECT_EQ(g.gstrRhFactor, (std::array<std::string, 3>{"", "NEG", "POS"}));
    // With AltPIIRSeeCircularEnabled TRUE, Line1 to Line6 replace the six lines one for one. A
    // Line that is not given reads as empty and does not keep its built-in text.
    EXPECT_EQ(g.gPIIRText[0], "one");
    EXPECT_EQ(g.gPIIRText[1], "");
    EXPECT_EQ(g.gPIIRText[2], "three");
    EXPECT_EQ(g.gPIIRText[4], "five");
    EXPECT_EQ(g.gPasswrdLease, 30);
}

TEST_F(LibraryOpen, PasswordLeaseThatIsNoNumberGivesZero) {
    donationTypes("V=V,1\r\n");
    // 65535 is kept. 70000 is above it, and -1, plain text and a number followed by letters all
    // give 0.
    for (const std::string v : {"abc", "70000", "-1", "12days", "65535"}) {
        settings({{"PasswordLease", v}});
        ASSERT_EQ(openLibrary(dir_.string(), 0, false), kOk) << v;
        EXPECT_EQ(globals().gPasswrdLease, v == "65535" ? 65535 : 0) << v;
        // The library is closed each round, because a second open would keep the first round's
        // lease.
        closeLibrary();
    }
}

// A settings file there that cannot be read never opens the library on
// built-in values (which would print an expired label the site refuses):
// the open fails, told in the event log naming the file; a text the caller
// read whole (the print server's) is opened with in place of the file.
TEST_F(LibraryOpen, ASettingsFileThatCannotBeReadNeverOpensOnBuiltInValues) {
    // The file is written with CheckExpDate TRUE, and its enciphered text is saved whole before
    // any case changes the file.
    donationTypes("Volunteer=V,2\r\n");
    settings({{"CheckExpDate", "True"}});
    const std::string ini = (dir_ / "Config" / "CVPrintServer.ini").string();
    const std::string text = [&] {
        std::string t;
        readFile(ini, &t);
        return t;
    }();
    ASSERT_TRUE(kShortLockWait);
    std::unique_ptr<test::FlockHeld> holder;
    const struct {
        const char *what;
        std::function<void()> make;
        std::string told;  // the event log's line begins so
    } cases[] = {
        {"held by a writer past the wait",
         [&] { holder = std::make_unique<test::FlockHeld>(ini, LOCK_EX); },
         ini + " is held by another program: its lock was not given up within"},
        {"a symbolic link in its place",
         [&] {
             fs::rename(ini, ini + ".real");
             fs::create_symlink(ini + ".real", ini);
         },
         ini + " is a symbolic link, which is never followed"},
        {"a sparse file past the bound", [&] { fs::resize_file(ini, 20LL << 30); },
         ini + " is 21474836480 bytes long, more than any settings file"},
    };
    // Each case starts from a closed library, a file rewritten from the saved text with no link or
    // .real file left over, and gCheckExp cleared. A true gCheckExp later can then only come from
    // the text.
    for (const auto &c : cases) {
        closeLibrary();
        fs::remove(ini);
        fs::remove(ini + ".real");
        std::ofstream(ini, std::ios::binary) << text;
        globals().gCheckExp = false;
        // The first case holds an exclusive flock past the 300 ms wait. The last case grows the
        // file sparsely to 20 << 30 = 21474836480 bytes, the number the message gives.
        c.make();
        test::EventCapture events;
        EXPECT_EQ(openLibrary(dir_.string(), 1, false), kSettingsUnreadable) << c.what;
        EXPECT_FALSE(globals().gLibInit) << c.what;
        ASSERT_EQ(events.lines().size(), 1u) << c.what;
        // rfind(told, 0) is 0 only when the single logged line begins with told.
        EXPECT_EQ(events.lines()[0].rfind(c.told, 0), 0u) << c.what << ": " << events.lines()[0];
        EXPECT_NE(events.lines()[0].find("; the library did not open, for it never prints by built-in values in "
                                         "place of the site's settings"),
                  std::string::npos)
            << events.lines()[0];
        // The text the caller read whole opens it, whatever the file is.
        ASSERT_EQ(openLibrary(dir_.string(), 1, false, text.c_str()), kOk) << c.what;
        // Passed as the fourth argument, the saved text is read in place of the file. Its
        // CheckExpDate reaches gCheckExp, and the text is kept in gSettingsText.
        EXPECT_TRUE(globals().gCheckExp) << c.what;
        EXPECT_EQ(globals().gSettingsText, text) << c.what;
        // Releases the first case's lock before the next case rewrites the file; the other cases
        // hold none.
        holder.reset();
    }
}

// Each case is the line Desc=<afterEq> followed by Next=N,1. The code is the character after "=",
// the character after it is skipped as a separator, and then comes a number. A lone field after
// the number is the product; two fields are the ABO text and then the product, both read
// upper-cased.
TEST(DonationTypes, LineForms) {
    struct Case {
        std::string afterEq;
        int count;
        std::string code, abo, prod;
        int aboN;
    } cases[] = {
        {"V,2", 1, "V", "", "", 2},
        {"V,2,A,P", 1, "V", "A", "P", 2},
        {"V,2,P", 1, "V", "", "P", 2},
        {"V,2,,P", 1, "V", "", "P", 2},
        {"V,2,A,", 1, "V", "A", "", 2},
        {"V;17", 1, "V", "", "", 17},   // any separator character
        {"V,-3,O Pos,E0001", 1, "V", "O POS", "E0001", -3},
        {"V,x", 1, "V", "", "", 0},     // a number that does not convert counts 0
        {"V", 0, "", "", "", 0},
        {"", 0, "", "", "", 0},
        {"V,", 0, "V", "", "", 0},      // not taken; its code stays appended
    };
    for (const auto &c : cases) {
        readDonationTypes("Desc=" + c.afterEq + "\r\nNext=N,1\r\n");
        const GlobalStruct &g = globals();
        SCOPED_TRACE(c.afterEq);
        // A line that is taken lets the next one be read; any other ends the list.
        EXPECT_EQ(g.gDnrTypCnt, c.count ? 2 : 0);
        EXPECT_EQ(g.gDnrTypCode, c.count ? c.code + "N" : c.code);
        if (c.count == 1) {
            EXPECT_EQ(g.gDnrTypDesc[0], "DESC");
            EXPECT_EQ(g.gDnrTypABOn[0], c.aboN);
            EXPECT_EQ(g.gDnrTypABO[0], c.abo);
            EXPECT_EQ(g.gDnrTypProd[0], c.prod);
        }
    }
}

TEST(DonationTypes, ReadingRules) {
    // A line without "=" ends the list, so Never is not read. PAID wins over AUTOLOGOUS when the
    // upper-cased line holds both, as row 2 shows.
    readDonationTypes("Autologous donor=A,1\r\n"
                      "paid autologous=P,2\r\n"
                      "Volunteer=V,3,,BIOhazard\r\n"
                      "Directed=D,4,autologous,x\r\n"
                      "No equals sign here\r\n"
                      "Never=N,5\r\n");
    const GlobalStruct &g = globals();
    ASSERT_EQ(g.gDnrTypCnt, 4);
    EXPECT_EQ(g.gDnrTypCode, "APVD");
    EXPECT_EQ(g.gDnrTypText[0], "AUTOLOGOUS");
    EXPECT_EQ(g.gDnrTypText[1], "PAID");
    EXPECT_EQ(g.gDnrTypText[2], "VOLUNTEER");
    EXPECT_EQ(g.gDnrTypText[3], "AUTOLOGOUS");  // the whole line counts
    // gDnrTypBioH is set for a product text of BIOHAZARD after upper-casing; row 1 has no product.
    EXPECT_FALSE(g.gDnrTypBioH[0]);
    EXPECT_TRUE(g.gDnrTypBioH[2]);
    EXPECT_EQ(g.gDnrTypDesc[1], "PAID AUTOLOGOUS");
    EXPECT_EQ(g.gDnrTypProd[2], "BIOHAZARD");
}

// Lines are read upper-cased: a code written in lower case in the file is
// found by the capital a label asks for, and its texts print in capitals.
TEST(DonationTypes, LowerCaseLineIsReadUpperCased) {
    // donationTypeIndex looks up the code as stored, so only the capital finds it and lower-case
    // 'a' gives -1. A "|" in the ABO text is kept as written.
    readDonationTypes("autologous donor=a,-4,for autologous|use only,autologous\r\nvolunteer=v,0\r\n");
    const GlobalStruct &g = globals();
    ASSERT_EQ(g.gDnrTypCnt, 2);
    EXPECT_EQ(g.gDnrTypCode, "AV");
    EXPECT_EQ(donationTypeIndex(g, 'A'), 0);
    EXPECT_EQ(donationTypeIndex(g, 'V'), 1);
    EXPECT_EQ(donationTypeIndex(g, 'a'), -1);
    EXPECT_EQ(g.gDnrTypDesc[0], "AUTOLOGOUS DONOR");
    EXPECT_EQ(g.gDnrTypABO[0], "FOR AUTOLOGOUS|USE ONLY");
    EXPECT_EQ(g.gDnrTypProd[0], "AUTOLOGOUS");
    EXPECT_EQ(g.gDnrTypText[0], "AUTOLOGOUS");
}

TEST(DonationTypes, AtMostSixtyAndReadingAgainStartsEmpty) {
    std::string text;
    // The codes are the 70 characters from '!' onward, one per line ending in \n alone. Only
    // kMaxDonationTypes are taken, and the size check pins that at 60.
    for (int i = 0; i < 70; ++i) text += "T" + std::to_string(i) + "=" + static_cast<char>('!' + i) + ",1\n";
    readDonationTypes(text);
    EXPECT_EQ(globals().gDnrTypCnt, kMaxDonationTypes);
    EXPECT_EQ(globals().gDnrTypCode.size(), 60u);
    // A new read clears what the last one left: the count, the codes, and slot 1's description and
    // biohazard flag.
    readDonationTypes("One=O,1");  // no final line break
    EXPECT_EQ(globals().gDnrTypCnt, 1);
    EXPECT_EQ(globals().gDnrTypCode, "O");
    EXPECT_EQ(globals().gDnrTypDesc[1], "");
    EXPECT_FALSE(globals().gDnrTypBioH[1]);
}

}  // namespace
}  // namespace cv
