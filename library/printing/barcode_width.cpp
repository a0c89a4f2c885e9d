#include "library/printing/barcode_width.h"

#include "library/printing/pilf.h"

namespace cv {
namespace {

bool isSubset(char c) { return c == 'A' || c == 'B' || c == 'C'; }

// Code 128 in modules: 11 per symbol character, 35 for start, check and
// stop.  s counts subset A/B characters and code-set changes, p subset C
// characters (two digits to a symbol character).
double code128Modules(std::string_view data) {
    double s = 0, p = 0;
    char subset = 0;
    std::size_t i = 0;
    if (!data.empty()) {
        if (data[0] != '$') {
            subset = 'B';
            s += 2;
            i = 1;
        } else if (data.size() > 1 && isSubset(data[1])) {
            subset = data[1];
            s += 1;
            i = 2;
        } else {
            // "$" and another character (or "$" alone, as the last one).
            subset = 'B';
            s += 3;
            i = 2;
        }
    }
    while (i < data.size()) {
        if (data[i] == '^') {
            if (i + 1 < data.size() && isSubset(data[i + 1])) {
                subset = data[i + 1];
                s += 1;
            } else {
                s += 2;
            }
            i += 2;
            continue;
        }
        if (subset == 'C') {
            p += 1;
        } else {
            s += 1;
        }
        ++i;
    }
    if (static_cast<long long>(p) % 2 == 1) p += 1;
    return 11 * s + 35 + 11 * p / 2;
}

// Symbol characters of Code 39 and Code 93 data: the start and stop "*"
// count once whether the data carry them or not.  Empty data count both.
double code39Characters(std::string_view data) {
    double s = static_cast<double>(data.size());
    if (data.empty() || data.front() != '*') s += 1;
    if (data.empty() || data.back() != '*') s += 1;
    return s;
}

}  // namespace

double BarCodeWidth(int32_t symbology, double ratio, double narrow, std::string_view data) {
    const double n = narrow;
    const double w = n / ratio;
    const double L = static_cast<double>(data.size());
    switch (symbology) {
    case kSymCodabar:
        return 6 * n * (L - 1) + 2 * w * L + 5 * n;
    case kSymCode128:
        return n * code128Modules(data);
    case kSymCode39: {
        double s = code39Characters(data);
        return 6 * n * s + 3 * w * s;
    }
    case kSymCode93: {
        double s = code39Characters(data) + 2;
        return 6 * n * s + 3 * w * s;
    }
    case kSymInt2of5: {
        double s = (data.size() % 2 == 0) ? L : L + 1;
        return 6 * n + 2 * w + 3 * n * s + 2 * w * s;
    }
    case kSymInd2of5:
        return 6 * n + 4 * w + 7 * n * L + 2 * w * L;
    default:  // none, EAN8, PDF417, POSTNET, UPCA, UPCE, DATAMATRIX
        return 10;
    }
}

}  // namespace cv
