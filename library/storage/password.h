#pragma once
// Password verifiers of the user file.
//
// The user file never holds a password, in clear or under the reversible
// cipher.  Its password field and its password history hold verifiers:
//
//   "$" + first 9 characters of base64url(PBKDF2-HMAC-SHA256(password,
//          salt = "CVU1:" + user ID, 200000 iterations))
//
// exactly 10 characters, so the record layout keeps its field sizes.  A value
// of 10 characters that begins with "$" is taken as a verifier wherever a
// password arrives (user maintenance sends stored values back); a plain
// password that begins with "$" is therefore refused.
//
// One PBKDF2 computation costs about 100 ms on purpose: compute it before
// taking any lock.
#include <string>
#include <string_view>

namespace cv {

constexpr size_t kVerifierLength = 10;
constexpr int kVerifierIterations = 200000;

// A 10-character "$" value made of the base64url alphabet.
bool isVerifier(std::string_view text);
// True when a given password text cannot be accepted: a "$" text that is
// not a well-formed verifier.
bool isRefusedPassword(std::string_view text);
std::string makeVerifier(std::string_view userId, std::string_view password);
// The stored value as a verifier: itself when it already is one, else the
// verifier of the plain text.
std::string toVerifier(std::string_view userId, std::string_view passwordOrVerifier);
// Checks a plain password against a stored verifier in constant time.  A
// stored value that is not a verifier (a user without a password here)
// never matches, and neither does a verifier given in place of the
// password; the key is derived all the same, so that such a user costs the
// time of a wrong password.
bool verifyPassword(std::string_view userId, std::string_view password, std::string_view stored);
// The key derivations this process has made (tests count them: a refusal
// must cost the same work whatever it refuses).
unsigned long keyDerivationCount();

}  // namespace cv
