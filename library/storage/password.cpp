/*
 * Turns a password into the 10-character verifier the user file stores, and checks a password
 * against one. makeVerifier salts with the user ID, derives 32 bytes by PBKDF2-HMAC-SHA256 and
 * keeps 54 bits as nine base64url characters after "$". isVerifier and isRefusedPassword test that
 * shape, and verifyPassword derives first and compares after. Each derivation, failed or not, is
 * counted for keyDerivationCount.
 */
#include "library/storage/password.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>

#include <array>
#include <atomic>

namespace cv {
namespace {

std::atomic<unsigned long> gDerivations{0};

constexpr char kBase64Url[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";

bool isBase64UrlChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

}  // namespace

bool isVerifier(std::string_view text) {
    if (text.size() != kVerifierLength || text[0] != '$') return false;
    for (size_t i = 1; i < text.size(); ++i)
        if (!isBase64UrlChar(text[i])) return false;
    return true;
}

bool isRefusedPassword(std::string_view text) { return !text.empty() && text[0] == '$' && !isVerifier(text); }

std::string makeVerifier(std::string_view userId, std::string_view password) {
    gDerivations.fetch_add(1, std::memory_order_relaxed);
    std::string salt = "CVU1:";
    salt.append(userId);
    std::array<unsigned char, 32> dk{};
    if (PKCS5_PBKDF2_HMAC(password.data(), static_cast<int>(password.size()),
                          reinterpret_cast<const unsigned char *>(salt.data()), static_cast<int>(salt.size()),
                          kVerifierIterations, EVP_sha256(), static_cast<int>(dk.size()), dk.data()) != 1)
        return std::string();  // never a verifier: nothing can match it
    // Nine base64url characters need only the first 54 bits (7 bytes).
    std::string out = "$";
    uint64_t bits = 0;
    for (int i = 0; i < 7; ++i) bits = (bits << 8) | dk[static_cast<size_t>(i)];
    // Takes the top 54 of the 56 bits six at a time: the first character uses bits 55..50 and the
    // ninth bits 7..2, so the last two bits are dropped.
    for (int i = 0; i < 9; ++i) out += kBase64Url[(bits >> (56 - 6 * (i + 1))) & 63];
    return out;
}

std::string toVerifier(std::string_view userId, std::string_view passwordOrVerifier) {
    if (isVerifier(passwordOrVerifier)) return std::string(passwordOrVerifier);
    return makeVerifier(userId, passwordOrVerifier);
}

bool verifyPassword(std::string_view userId, std::string_view password, std::string_view stored) {
    if (password.empty()) return false;
    // Derived before the stored value is checked, so a user without a verifier costs the same work
    // as a wrong password.
    const std::string v = makeVerifier(userId, password);
    if (!isVerifier(stored) || v.size() != stored.size()) return false;
    // A failed derivation gives "", which already fails the size test above.
    return CRYPTO_memcmp(v.data(), stored.data(), v.size()) == 0;
}

unsigned long keyDerivationCount() { return gDerivations.load(std::memory_order_relaxed); }

}  // namespace cv
