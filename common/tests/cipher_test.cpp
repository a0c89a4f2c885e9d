#include "common/cipher.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace cv {
namespace {

// Restores the built-in tables after a test that replaces them.
struct TablesGuard {
    CipherTables saved = cipherTables();
    ~TablesGuard() { setCipherTables(saved); }
};

TEST(Cipher, RoundTripKeepsLengthForEveryKeyAndText) {
    const std::string texts[] = {"", "A", "[CVPrtSrvr]", "AutologousDonor=True", std::string(200, '~'),
                                 std::string("a\tb\x7f\x80\xff\x01z", 8)};
    const std::string keys[] = {"  ", "AB", "~~", "}!", "Z", ""};
    for (const auto &k : keys) {
        for (const auto &t : texts) {
            std::string e = encrypt(k, t);
            EXPECT_EQ(e.size(), t.size()) << "key '" << k << "'";
            EXPECT_EQ(decrypt(k, e), t) << "key '" << k << "'";
        }
    }
}

TEST(Cipher, PrintableStaysPrintable) {
    std::string all;
    for (int c = 32; c <= 126; ++c) all.push_back(static_cast<char>(c));
    for (const std::string key : {"AB", "~ ", "0z"}) {
        for (unsigned char c : encrypt(key, all)) {
            EXPECT_GE(c, 32);
            EXPECT_LE(c, 126);
        }
    }
}

TEST(Cipher, BytesOutsideAlphabetPassButRotorsStep) {
    // The byte in the middle comes out unchanged, and the character after it
    // is enciphered as the third character of the text, not the second.
    const std::string key = "K7";
    for (char odd : {'\t', '\x7f', '\x80', '\xff', '\x1f'}) {
        std::string text = std::string("A") + odd + "B";
        std::string e = encrypt(key, text);
        EXPECT_EQ(e[1], odd);
        EXPECT_EQ(e, std::string("!") + odd + "{");  // "AxB" enciphers to "!m{"
        EXPECT_EQ(decrypt(key, e), text);
    }
}

TEST(Cipher, RotorsCarryIntoSecondRotor) {
    // 200 characters step R1 past 94 several times; the round trip must hold
    // across the carries and the wrap of R2.
    std::string text;
    for (int i = 0; i < 200; ++i) text.push_back(static_cast<char>(32 + (i * 7) % 95));
    for (const std::string key : {"~~", "}~", "  "}) EXPECT_EQ(decrypt(key, encrypt(key, text)), text);
}

TEST(Cipher, OneCharacterKeyIsThatCharacterAndBlank) {
    EXPECT_EQ(encrypt("Q", "Some text"), "S55(Ea53n");
    EXPECT_EQ(encrypt("Q ", "Some text"), "S55(Ea53n");
    EXPECT_EQ(encrypt("", "Some text"), "8yyl*FywS");
    EXPECT_EQ(encrypt("  ", "Some text"), "8yyl*FywS");
}

TEST(Cipher, DifferentKeysDifferentResultsSameKeySameResult) {
    const std::string text = "PasswordLease=30";
    // Enciphered files written by earlier versions must stay readable: the
    // built-in tables give exactly this text.
    EXPECT_EQ(encrypt("AB", text), ">wc(5(#hXc?+p],y");
    EXPECT_EQ(encrypt("AB", text), ">wc(5(#hXc?+p],y");  // no state carries over between calls
    std::set<std::string> seen;
    for (const std::string key : {"AB", "BA", "AC", "  ", "~~"}) seen.insert(encrypt(key, text));
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_NE(encrypt("AB", text), text);
}

TEST(Cipher, LongTextIsCutNotOverrun) {
    std::string text(kCipherMaxText + 100, 'x');
    EXPECT_EQ(encrypt("AB", text).size(), kCipherMaxText);
    EXPECT_EQ(decrypt("AB", text).size(), kCipherMaxText);
}

TEST(Cipher, KeyCharacterOutsideAlphabetStillRoundTrips) {
    const std::string key("\x05\xf0", 2);
    EXPECT_EQ(decrypt(key, encrypt(key, "Hello")), "Hello");
}

TEST(Cipher, NewKeysArePrintableAndVary) {
    std::set<std::string> keys;
    for (int i = 0; i < 50; ++i) {
        std::string k = newCipherKey();
        ASSERT_EQ(k.size(), 2u);
        for (unsigned char c : k) {
            EXPECT_GE(c, 32);
            EXPECT_LE(c, 126);
        }
        keys.insert(k);
    }
    EXPECT_GT(keys.size(), 10u);
}

std::string tableText(const CipherTables &c) {
    std::ostringstream out;
    for (const auto &row : c.t) {
        for (size_t i = 0; i < row.size(); ++i) out << (i ? " " : "") << int(row[i]);
        out << "\n";
    }
    return out.str();
}

TEST(CipherTables, BuiltInFollowsTheAgreedFormulas) {
    CipherTables c = CipherTables::builtIn();
    for (int i = 0; i < 95; ++i) {
        EXPECT_EQ(c.t[2][i], (17 * i + 41) % 95);
        EXPECT_EQ(c.t[3][i], (29 * i + 7) % 95);
        EXPECT_EQ(c.t[0][c.t[2][i]], i);
        EXPECT_EQ(c.t[1][c.t[3][i]], i);
    }
    CipherTables parsed;
    ASSERT_TRUE(CipherTables::parse(tableText(c), &parsed));
    EXPECT_EQ(parsed.t, c.t);
}

// Tables of another pair of permutations.
CipherTables otherTables() {
    CipherTables c;
    for (int i = 0; i < 95; ++i) {
        c.t[2][i] = static_cast<uint8_t>((3 * i + 5) % 95);
        c.t[3][i] = static_cast<uint8_t>((94 - i));
    }
    for (int i = 0; i < 95; ++i) {
        c.t[0][c.t[2][i]] = static_cast<uint8_t>(i);
        c.t[1][c.t[3][i]] = static_cast<uint8_t>(i);
    }
    return c;
}

TEST(CipherTables, InvalidTextsAreRefusedAndLeaveOutputAlone) {
    CipherTables good = CipherTables::builtIn();
    std::string valid = tableText(good);
    CipherTables bad = good;
    std::swap(bad.t[0][0], bad.t[0][1]);  // T0 no longer the inverse of T2
    CipherTables notPerm = good;
    notPerm.t[2][0] = notPerm.t[2][1];
    notPerm.t[0] = good.t[0];
    const std::string cases[] = {
        "",
        valid.substr(0, valid.rfind('\n', valid.size() - 2) + 1),  // three lines
        tableText(bad),
        tableText(notPerm),
        valid + "1 2 3\n",                                           // fifth line ignored? no: complete already
        "95" + valid.substr(valid.find(' ')),                        // value out of range
        "-1" + valid.substr(valid.find(' ')),
        "x " + valid,
    };
    // The fifth case is a valid text followed by extra text: reading stops
    // after four lines, so it is accepted; every other case is refused.
    for (size_t i = 0; i < std::size(cases); ++i) {
        CipherTables out = otherTables();
        bool ok = CipherTables::parse(cases[i], &out);
        if (i == 4) {
            EXPECT_TRUE(ok);
            continue;
        }
        EXPECT_FALSE(ok) << "case " << i;
        EXPECT_EQ(out.t, otherTables().t) << "case " << i;
    }
}

TEST(CipherTables, FileReplacesTablesForEveryCall) {
    TablesGuard guard;
    char tmpl[] = "/tmp/cv_cipher_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    std::filesystem::path dir(tmpl);
    // No file: tables stay as they are.
    EXPECT_TRUE(loadCipherTables(dir.string() + "/"));
    EXPECT_EQ(cipherTables().t, CipherTables::builtIn().t);
    std::string before = encrypt("AB", "Hello");

    std::filesystem::create_directories(dir / "config");  // any letter case
    std::ofstream(dir / "config" / "CIPHER.TAB") << tableText(otherTables());
    EXPECT_TRUE(loadCipherTables(dir.string() + "/"));
    EXPECT_EQ(cipherTables().t, otherTables().t);
    EXPECT_NE(encrypt("AB", "Hello"), before);
    EXPECT_EQ(decrypt("AB", encrypt("AB", "Hello")), "Hello");

    // An invalid file is refused and the tables stay.
    std::ofstream(dir / "config" / "CIPHER.TAB", std::ios::trunc) << "1 2 3\n";
    EXPECT_FALSE(loadCipherTables(dir.string() + "/"));
    EXPECT_EQ(cipherTables().t, otherTables().t);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cv
