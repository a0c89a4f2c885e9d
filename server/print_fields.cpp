#include "server/print_fields.h"

#include <strings.h>

#include "server/dispatcher.h"

namespace cv::server {

long FieldReader::number(size_t i, long lo, long hi, long def) {
    if (i >= f_.size()) {
        ok_ = false;
        return lo;
    }
    if (f_[i].empty()) {
        if (def < lo || def > hi) ok_ = false;
        return def;
    }
    long v = 0;
    if (!parseNumber(f_[i], lo, hi, &v)) {
        ok_ = false;
        return lo;
    }
    return v;
}

bool FieldReader::flag(size_t i) {
    if (i >= f_.size()) {
        ok_ = false;
        return false;
    }
    const std::string &s = f_[i];
    if (s.empty() || s == "F" || s == "f" || s == "0" || !strcasecmp(s.c_str(), "False")) return false;
    if (s == "T" || s == "t" || s == "1" || !strcasecmp(s.c_str(), "True")) return true;
    ok_ = false;
    return false;
}

void FieldReader::text(size_t i, char *dest, size_t size) {
    std::memset(dest, 0, size);
    if (i >= f_.size() || f_[i].size() > size || f_[i].find('\0') != std::string::npos) {
        ok_ = false;
        return;
    }
    // A text that fills the array exactly carries no NUL: the records end
    // a field at its size.
    std::memcpy(dest, f_[i].data(), f_[i].size());
}

}  // namespace cv::server
