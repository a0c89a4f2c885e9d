#include "common/cipher.h"

#include <cerrno>
#include <mutex>
#include <random>
#include <sstream>

#include "platform/paths.h"

namespace cv {
namespace {

// Far more than the four tables' text takes.
constexpr size_t kMaxCipherFileBytes = 64 * 1024;

CipherTables g_tables = CipherTables::builtIn();

struct Rotors {
    int r1, r2;
    explicit Rotors(std::string_view key)
        : r1(keyChar(key, 0)), r2(keyChar(key, 1)) {}
    static int keyChar(std::string_view key, size_t i) {
        if (i >= key.size()) return 0;  // padded with a blank
        int c = static_cast<uint8_t>(key[i]);
        // A key character outside the alphabet is reduced into it.
        return ((c - 32) % 95 + 95) % 95;
    }
    void step() {
        r1 += 2;
        if (r1 > 94) {
            r1 -= 95;
            ++r2;
        }
        if (r2 > 94) r2 = 0;
    }
};

int mod95(int v) { return ((v % 95) + 95) % 95; }

}  // namespace

CipherTables CipherTables::builtIn() {
    CipherTables c;
    for (int i = 0; i < 95; ++i) {
        c.t[2][i] = static_cast<uint8_t>((17 * i + 41) % 95);
        c.t[3][i] = static_cast<uint8_t>((29 * i + 7) % 95);
    }
    for (int i = 0; i < 95; ++i) {
        c.t[0][c.t[2][i]] = static_cast<uint8_t>(i);
        c.t[1][c.t[3][i]] = static_cast<uint8_t>(i);
    }
    return c;
}

bool CipherTables::parse(std::string_view text, CipherTables *out) {
    CipherTables c;
    std::istringstream in{std::string(text)};
    std::string line;
    int row = 0;
    while (row < 4 && std::getline(in, line)) {
        std::istringstream nums(line);
        int n = 0, v;
        while (nums >> v) {
            if (n >= 95 || v < 0 || v > 94) return false;
            c.t[row][n++] = static_cast<uint8_t>(v);
        }
        if (n == 0) continue;  // blank line
        if (n != 95) return false;
        ++row;
    }
    if (row != 4) return false;
    for (int i = 0; i < 95; ++i) {
        if (c.t[0][c.t[2][i]] != i || c.t[1][c.t[3][i]] != i) return false;
    }
    *out = c;
    return true;
}

const CipherTables &cipherTables() { return g_tables; }
void setCipherTables(const CipherTables &tables) { g_tables = tables; }

bool loadCipherTables(const std::string &dataPath) {
    auto path = resolvePath(dataPath, "Config/cipher.tab");
    // A link, a pipe or a file larger than any table set in its place is
    // not read.
    std::string text;
    int error = 0;
    if (!readRegularFile(path, &text, nullptr, &error, kMaxCipherFileBytes)) return error == ENOENT;
    CipherTables c;
    if (!CipherTables::parse(text, &c)) return false;
    setCipherTables(c);
    return true;
}

namespace {
// Runs the key's rotors over the text; each printable character goes through
// turn(rotors, 0..94) and comes back as 0..94, others stay as they are.  The
// rotors step on every character so that both directions keep in step.
template <typename Turn>
std::string runRotors(std::string_view key, std::string_view text, Turn turn) {
    Rotors r(key);
    std::string out(text.substr(0, kCipherMaxText));
    for (auto &ch : out) {
        int c = static_cast<uint8_t>(ch);
        if (c >= 32 && c <= 126) ch = static_cast<char>(turn(r, c - 32) + 32);
        r.step();
    }
    return out;
}
}  // namespace

std::string encrypt(std::string_view key, std::string_view text) {
    return runRotors(key, text, [](const Rotors &r, int c) {
        const auto &t = g_tables.t;
        return t[3][mod95(r.r2 + t[2][mod95(r.r1 + c)])];
    });
}

std::string decrypt(std::string_view key, std::string_view text) {
    return runRotors(key, text, [](const Rotors &r, int c) {
        const auto &t = g_tables.t;
        return mod95(t[0][mod95(t[1][c] - r.r2)] - r.r1);
    });
}

std::string newCipherKey() {
    static std::mutex m;
    static std::mt19937 gen{std::random_device{}()};
    std::lock_guard<std::mutex> lock(m);
    std::uniform_int_distribution<int> d(0, 94);
    std::string k(2, ' ');
    k[0] = static_cast<char>(32 + d(gen));
    k[1] = static_cast<char>(32 + d(gen));
    return k;
}

}  // namespace cv
