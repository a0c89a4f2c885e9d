#include "common/number_format.h"

#include <cmath>
#include <algorithm>
#include <charconv>
#include <string>

namespace cv {
namespace {

// Number of binary fraction digits of a double: its exact decimal expansion
// has just as many fraction digits.
int fractionBits(double v) {
    int k = 0;
    while (k < 1100 && std::ldexp(v, k) != std::floor(std::ldexp(v, k))) ++k;
    return k;
}

// Exact decimal digits of |value|: the integer part and the whole fraction
// (at least decimals + 1 digits).  to_chars is exact and, unlike printf,
// ignores the C locale.
void exactDigits(double value, int decimals, std::string *intPart, std::string *frac) {
    const double v = std::fabs(value);
    const int precision = std::max(decimals + 1, fractionBits(v));
    std::string buf(static_cast<size_t>(precision) + 400, '\0');
    auto res = std::to_chars(buf.data(), buf.data() + buf.size(), v, std::chars_format::fixed, precision);
    std::string s(buf.data(), res.ptr);
    auto dot = s.find('.');
    *intPart = s.substr(0, dot);
    *frac = dot == std::string::npos ? std::string() : s.substr(dot + 1);
}

// Adds one unit in the last place of a digit string; returns true on carry out.
bool incrementDigits(std::string *digits) {
    for (size_t i = digits->size(); i-- > 0;) {
        if ((*digits)[i] == '9') {
            (*digits)[i] = '0';
        } else {
            ++(*digits)[i];
            return false;
        }
    }
    return true;
}

}  // namespace

std::string formatFixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (decimals < 0) decimals = 0;
    if (decimals > 1100) decimals = 1100;  // past the last digit of the smallest double
    std::string ip, fr;
    exactDigits(value, decimals, &ip, &fr);
    std::string digits = ip + fr.substr(0, decimals);
    bool roundUp = fr.size() > static_cast<size_t>(decimals) && fr[decimals] >= '5';
    if (roundUp && incrementDigits(&digits)) digits.insert(digits.begin(), '1');
    size_t intLen = digits.size() - decimals;
    std::string out = digits.substr(0, intLen);
    if (decimals > 0) out += "." + digits.substr(intLen);
    bool zero = out.find_first_not_of("0.") == std::string::npos;
    if (value < 0 && !zero) out.insert(out.begin(), '-');
    return out;
}

std::string formatGeneral(double value) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
    if (value == 0) return "0";
    // Round to 15 significant digits first, then drop trailing zeros.
    int exp10 = static_cast<int>(std::floor(std::log10(std::fabs(value))));
    int decimals = 14 - exp10;
    std::string s;
    if (decimals >= 0) {
        s = formatFixed(value, decimals);
    } else {
        // Large magnitudes: round the integer part at the 15th digit.
        s = formatFixed(value, 0);
        size_t start = (s[0] == '-') ? 1 : 0;
        size_t sig = 15;
        if (s.size() - start > sig) {
            std::string d = s.substr(start, sig);
            bool up = s[start + sig] >= '5';
            size_t zeros = s.size() - start - sig;
            if (up && incrementDigits(&d)) d.insert(d.begin(), '1');
            s = s.substr(0, start) + d + std::string(zeros, '0');
        }
    }
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s == "-0") s = "0";
    return s;
}

bool parseNumber(const std::string &text, double *out) {
    if (text.empty()) return false;
    bool digit = false;
    for (char c : text) {
        if (c >= '0' && c <= '9') digit = true;
        else if (c != '.' && c != '-' && c != '+' && c != 'e' && c != 'E') return false;
    }
    if (!digit) return false;
    const char *first = text.c_str();
    if (*first == '+') ++first;
    double v = 0;
    auto res = std::from_chars(first, text.c_str() + text.size(), v);
    if (res.ec != std::errc() || res.ptr != text.c_str() + text.size()) return false;
    *out = v;
    return true;
}

}  // namespace cv
