/*
 * Tests the password helpers with fixed reference values: makeVerifier derives a stored verifier
 * from a user ID and a password, verifyPassword checks a candidate against what is stored, and
 * isVerifier, isRefusedPassword and toVerifier sort stored text into verifier form, refused form
 * or clear text.
 */
#include "library/storage/password.h"

#include <gtest/gtest.h>

namespace cv {
namespace {

// Reference values computed independently (Python hashlib.pbkdf2_hmac).
TEST(Password, VerifierMatchesReferenceDerivation) {
    EXPECT_EQ(makeVerifier("ABCD", "secret1"), "$sjP6KxaZ2");
    EXPECT_EQ(makeVerifier("@Admin", "W4k8sPzR6D"), "$4pUE8j2e5");
}

TEST(Password, VerifyAcceptsOnlyThePasswordItself) {
    const std::string stored = "$sjP6KxaZ2";
    EXPECT_TRUE(verifyPassword("ABCD", "secret1", stored));
    EXPECT_FALSE(verifyPassword("ABCD", "secret2", stored));
    EXPECT_FALSE(verifyPassword("ABCE", "secret1", stored)) << "the user ID salts the verifier";
    EXPECT_FALSE(verifyPassword("ABCD", stored, stored)) << "the verifier is not a password";
    // Stored clear text is never compared with the candidate, so even the right password fails
    // against it.
    EXPECT_FALSE(verifyPassword("ABCD", "secret1", "secret1")) << "a clear stored value never matches";
    EXPECT_FALSE(verifyPassword("ABCD", "", stored));
}

TEST(Password, VerifierAndRefusedForms) {
    struct Case {
        const char *text;
        bool verifier, refused;
    } cases[] = {
        {"$sjP6KxaZ2", true, false}, {"$AAAAAAAA-", true, false}, {"$AAAAAAAA_", true, false},
        {"$AAAAAAAA", false, true},  {"$AAAAAAAAAA", false, true}, {"$AAAA!AAAA", false, true},
        {"$", false, true},          {"secret", false, false},      {"", false, false},
        {"A$AAAAAAAA", false, false},
    };
    // Per the table, a verifier is '$' and exactly nine characters such as letters, digits, '-' or
    // '_'; other text starting with '$' is refused, and text not starting with '$' is neither.
    for (const Case &c : cases) {
        EXPECT_EQ(isVerifier(c.text), c.verifier) << c.text;
        EXPECT_EQ(isRefusedPassword(c.text), c.refused) << c.text;
    }
    // A value already in verifier form passes through unchanged; clear text is derived with the
    // user ID.
    EXPECT_EQ(toVerifier("ABCD", "$AAAAAAAA-"), "$AAAAAAAA-");
    EXPECT_EQ(toVerifier("ABCD", "secret1"), "$sjP6KxaZ2");
}

}  // namespace
}  // namespace cv
