// Randomized records for the product and expiration quadrants (fixed seed,
// bounded): wrapping and fitting always end, never pass the line list's
// capacity (a full list is reported as 98, not overrun), and every label
// they finish reads back as PILF without a tokenizer error.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>

#include "library/formatting/expiration.h"
#include "library/formatting/product.h"
#include "library/formatting/special_testing.h"
#include "library/formatting/tests/formatter_test_util.h"
#include "library/storage/result_codes.h"

namespace cv {
namespace {

// A deterministic source of random choices: the same seed gives the same sequence of records, so a
// failing round can be replayed.
class Fuzz {
public:
    explicit Fuzz(uint32_t seed) : rng_(seed) {}
    // Both ends are included.
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
    // Texts rich in the characters the layouts break at or treat specially.
    std::string text(size_t maxLen) {
        // Each draw picks a position uniformly, so the repeated letters come up more often than
        // the others.
        static const std::string alphabet = "AAAAAEEEIIOORSTmLl  ||+/?-.,;cks~}\\{0123456789";
        // The length can be 0, so empty fields are tried as well.
        const size_t n = static_cast<size_t>(between(0, static_cast<int>(maxLen)));
        std::string s;
        for (size_t i = 0; i < n; ++i)
            s.push_back(alphabet[static_cast<size_t>(between(0, static_cast<int>(alphabet.size()) - 1))]);
        return s;
    }
    // Fills a fixed char array with at most N-1 characters, leaving its last byte free.
    template <size_t N>
    void fill(char (&field)[N]) {
        test::setField(field, text(N - 1));
    }

private:
    std::mt19937 rng_;
};

// Checks that the result is one of the allowed codes and that the index stays between 1 and the
// list's size. Only a kOk label is read back, and every one of its commands must parse as kPilfOk.
// A failing ASSERT returns from this helper only, so the calling round still goes on.
void expectSound(const PilfLineList &lines, int index, int result, const std::set<int> &allowed, const char *what) {
    ASSERT_TRUE(allowed.count(result)) << what << " result " << result;
    ASSERT_GE(index, 1) << what;
    // An index equal to the size is allowed: that is a list filled exactly.
    ASSERT_LE(index, lines.size()) << what;
    if (result == kOk) {
        PilfReader reader(lines.lines());
        IntLStruct cmd;
        std::string cmdText;
        int32_t rc = 0;
        while (reader.next(cmd, cmdText, rc)) ASSERT_EQ(rc, kPilfOk) << what << ": " << cmdText;
    }
}

// '0' is loaded as a donation type too, while '!' is never loaded.
void setTypes(GlobalStruct &g) { test::setDonationTypes(g, {{'V', 0}, {'T', 0}, {'0', 0}}); }

TEST(QuadrantFuzz, ProductLayoutsEndWithinTheList) {
    Fuzz f(20240105);
    GlobalStruct g;
    setTypes(g);
    const std::set<int> allowed = {kOk,
                                   4,
                                   5,
                                   6,
                                   kProductInfoMissing,
                                   kProductCodeLength,
                                   kDonationTypeInvalid,
                                   kVolumeOutOfRange,
                                   kCommandsExceedBuffer};
    // Capacities from 2 to 40 lines make a full list common, which is why kCommandsExceedBuffer is
    // an allowed result.
    for (int round = 0; round < 5000; ++round) {
        g.gLabelComplianceAuthority = f.between(0, 1);
        const int size = f.between(2, 40);
        NewProdStruct p{};
        // Three rounds in four use a valid code. The rest use up to 5 random characters, which may
        // be short or contain command characters.
        test::setField(p.ICCBBACode, f.between(0, 3) ? "E0001" : f.text(5));
        test::setField(p.DonationCode, std::string(1, "VT0!"[f.between(0, 3)]));
        test::setField(p.Division1Code, f.between(0, 1) ? "0" : "A");
        test::setField(p.Division2Code, f.between(0, 1) ? "0" : "b");
        f.fill(p.Modifier);
        f.fill(p.ComponentClass);
        f.fill(p.AdditiveSol);
        f.fill(p.Attributes);
        f.fill(p.AddAttributes);
        for (auto &vp : p.VolPrompts) {
            test::setField(vp.VolCode, std::string(1, "012"[f.between(0, 2)]));
            f.fill(vp.Response);
        }
        {
            PilfLineList lines(size);
            int index = 1;
            // The formatter and CVNewProdLblTxt write into the record, so they work on a copy, and
            // p stays as drawn for the old record built below.
            NewProdStruct copy = p;
            // Half the rounds use the text filled from the record, the other half up to 200 random
            // characters.
            const std::string add = f.between(0, 1) ? CVNewProdLblTxt(copy, g) : f.text(200);
            const int r = FmtNewProd(0, 51, 0, 1, lines, index, copy, add, g, static_cast<uint16_t>(f.between(0, 4)));
            expectSound(lines, index, r, allowed, "FmtNewProd");
            // The result is not checked: the call only has to finish.
            AppendDividedInfo(copy, add);
        }
        {
            OldProdStruct o{};
            std::memcpy(o.ICCBBACode, p.ICCBBACode, sizeof o.ICCBBACode);
            // Copies the character and its terminator from each one-character code field.
            std::memcpy(o.DonationCode, p.DonationCode, 2);
            std::memcpy(o.Division1Code, p.Division1Code, 2);
            std::memcpy(o.Division2Code, p.Division2Code, 2);
            std::memcpy(o.Modifier, p.Modifier, sizeof o.Modifier);
            std::memcpy(o.ComponentClass, p.ComponentClass, sizeof o.ComponentClass);
            f.fill(o.Attributes);
            f.fill(o.MfrCaution);
            f.fill(o.AddAttributes);
            f.fill(o.OtherInfo);
            PilfLineList lines(size);
            int index = 1;
            // The old layout is always run with printer 3 and with the text filled from its own
            // record.
            const int r = FmtOldProd(0, 0, 0, 1, lines, index, o, CVOldProdLblTxt(o, g), g, 3);
            expectSound(lines, index, r, allowed, "FmtOldProd");
            // The plasma block gets its own list of the same capacity, and only kOk or a full list
            // are accepted from it.
            PilfLineList plasma(size);
            int pi = 1;
            const int rp = FmtOldPlasmaProduct(0, 0, 0, 1, plasma, pi, o);
            expectSound(plasma, pi, rp, {kOk, kCommandsExceedBuffer}, "FmtOldPlasmaProduct");
        }
    }
}

TEST(QuadrantFuzz, ExpirationLayoutsEndWithinTheList) {
    Fuzz f(5012024);
    GlobalStruct g;
    setTypes(g);
    const std::set<int> allowed = {kOk, kInvalidDate, kInvalidTime, kExpirationPassed, kCommandsExceedBuffer};
    for (int round = 0; round < 5000; ++round) {
        g.gLabelComplianceAuthority = f.between(0, 1);
        g.gEDTFmt = f.between(0, 1);
        g.gReversePrint = f.between(0, 1);
        // This home directory does not exist, so the default-message table mentioned below cannot
        // be found.
        g.gHomeDir = "/nonexistent-cv-home/";
        DateTimeStruct d{};
        // Each date and time part is drawn from just past its valid range on both sides, so
        // invalid dates and times occur.
        d.Month = static_cast<uint16_t>(f.between(0, 13));
        d.Day = static_cast<uint16_t>(f.between(0, 32));
        // Half the rounds use a fixed year, 2030. The rest take any year from 0 to 10000.
        d.Year = static_cast<uint16_t>(f.between(0, 1) ? 2030 : f.between(0, 10000));
        d.Hour = static_cast<uint16_t>(f.between(0, 25));
        d.Minute = static_cast<uint16_t>(f.between(0, 60));
        d.TimeFlag = f.between(0, 1);
        const char *codes[] = {"", "N0001", "&{123456789012345678X", "=\\123456789012345678X"};
        // Four rounds in five take one of the four fixed codes, the empty one included. The rest
        // take up to 21 random characters.
        test::setField(d.TestCode, f.between(0, 4) < 4 ? codes[f.between(0, 3)] : f.text(21));
        // Red-cell codes with an empty message ask for the default text; the
        // table is missing here, which must print an empty line.
        f.fill(d.TestMsg);
        // Half the rounds also fill the other statement.
        if (f.between(0, 1)) f.fill(d.OtherStmt);
        FacilityStruct fac{};
        f.fill(fac.ProcessMsg);
        f.fill(fac.Name);
        f.fill(fac.LicenseeName);
        f.fill(fac.CityStateZip);
        f.fill(fac.RegNo);
        f.fill(fac.LicNo);
        const int size = f.between(2, 40);
        PilfLineList lines(size);
        int index = 1;
        const int r = FmtNewExp(static_cast<uint16_t>(f.between(0, 4)), 51, 51, 0, 1, lines, index, d, fac, "", g);
        std::set<int> allowedNew = allowed;  // a code the bar code cannot carry is refused
        allowedNew.insert({kPilfSatoError, kPilfZebraError});
        expectSound(lines, index, r, allowedNew, "FmtNewExp");
        PilfLineList old(size);
        int oi = 1;
        // The older expiration layout is held to the base set, without the two printer errors.
        const int ro = FmtExp(static_cast<uint16_t>(f.between(0, 4)), 51, 51, 0, 1, old, oi, d, fac, g);
        expectSound(old, oi, ro, allowed, "FmtExp");
    }
}

// Reverse printing of random texts into lists of 2 to 30 lines must never move the index past the
// capacity.
TEST(QuadrantFuzz, ReversePrintFitsAnyLine) {
    Fuzz f(77);
    for (int round = 0; round < 5000; ++round) {
        const int size = f.between(2, 30);
        PilfLineList lines(size);
        int index = 1;
        LineWriter out(lines, index);
        const std::string text = f.text(120);
        RevPrintCKS(static_cast<uint16_t>(f.between(0, 4)), text, 1.7, 1.4, 0.16666666, 31, 0.1, f.between(1, 60), out);
        ASSERT_LE(index, size);
        // Since the index starts at 1, the list holds size-1 lines. The writer must report full
        // exactly when the text has more reverse-print marks than that.
        ASSERT_EQ(out.full(), reversePrintMarks(text).size() > static_cast<size_t>(size - 1));
    }
}

}  // namespace
}  // namespace cv
