/*
 * Checks that errorText maps numeric result codes to fixed message texts. Listed codes give their
 * exact text, while gaps in the table and every code from 233 upward give "Undefined error code".
 * Each text below 233 fits in 40 characters, and engine codes shifted down by kEngineBase land on
 * the ISAM texts.
 */
#include "library/storage/result_codes.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace cv {
namespace {

// Each pair is compared with EXPECT_STREQ, and streaming the code names the failing entry.
TEST(ResultCodes, TextsOfTheVocabulary) {
    struct Case {
        unsigned code;
        const char *text;
    } cases[] = {
        {0, "No error"},
        {8, "Empty donation type definitions file"},
        {9, "No donation type definitions file"},
        {20, "CVSetPort error occured"},
        {67, "Empty label: no field to print"},  // a blank label refused
        {69, "Port number out of range 1 - 64"},
        {71, "Port not defined"},
        {78, "Port set printer model invalid"},
        {79, "Port set port number out of range"},
        {99, "CorvantaLIB not initialized"},
        {138, "Mapped file create failed"},
        {152, "CVOpen failed - Path undefined"},
        {154, "FR lock failed"},
        {155, "FR end of file"},
        {157, "FR index is full"},
        {158, "FR file not found"},
        {159, "FR file read timed out"},
        {160, "ISAM - Path name too long"},
        {211, "ISAM - Read past end of file"},
        {216, "ISAM - Index open failed"},
        {217, "Table copy incomplete"},  // a whole-table replacement refused
        {218, "User file could not be read"},  // a user record read failed: no end of the users
        {219, "CVOpen failed - settings file unreadable"},  // never opened on built-in values
        {223, "File date and time set failed"},
        {224, "No date/time stamp"},
        {227, "Read of dte file failed"},
        {228, "FR file open failed"},
        {229, "FR read closed to make room for another"},
        {230, "FR file larger than 4 MiB"},
        {231, "FR file holds NUL, ETX or lone CR/LF"},
        {232, "FR file path too long"},
    };
    for (const auto &c : cases) EXPECT_STREQ(errorText(c.code), c.text) << c.code;
}

// The first eight values are the empty slots inside the table. The rest run from just past it up
// to 4000000000, which still fits an unsigned int, and all of them share the one fallback text.
TEST(ResultCodes, EmptyEntriesAndCodesAboveTheTable) {
    for (unsigned code : {7u, 17u, 64u, 68u, 72u, 80u, 85u, 86u, 233u, 1000u, 1011u,
                          65535u, 4000000000u})
        EXPECT_STREQ(errorText(code), "Undefined error code") << code;
}

TEST(ResultCodes, EveryTextFitsItsFieldAndOnlyTheKnownGapsAreEmpty) {
    int undefined = 0;
    // Code 233 is the first code past the table, so this walks every slot once.
    for (unsigned code = 0; code < 233; ++code) {
        const char *t = errorText(code);
        // 40 characters is the width the texts must fit.
        EXPECT_LE(std::strlen(t), 40u) << code;
        if (std::string(t) == "Undefined error code") ++undefined;
    }
    // Eight matches the gap codes listed above (7, 17, 64, 68, 72, 80, 85, 86), so any new empty
    // slot or any text set to the fallback wording fails here.
    EXPECT_EQ(undefined, 8);
}

TEST(ResultCodes, EngineCodesMapOntoTheirTexts) {
    // Both subtractions imply kEngineBase is 9841: 10001 - 9841 = 160, the ISAM path text, and
    // 10057 - 9841 = 216, the index-open text.
    EXPECT_EQ(10001 - kEngineBase, 160);
    EXPECT_EQ(10057 - kEngineBase, 216);
    EXPECT_EQ(kReadPastEnd, 211);
}

}  // namespace
}  // namespace cv
