/*
 * Reads a print request's fields by name into fixed records: at() finds the field through the
 * verb's table and the other readers build on it, so an unknown name or a missing field marks the
 * reader bad as well as each reader's own checks. A failed read returns a harmless value and
 * leaves ok_ false, for the caller to check once all fields are read.
 */
#include "server/print_fields.h"

#include "protocol/verbs.h"

namespace cv::server {

const std::string &FieldReader::at(std::string_view name) {
    // A static empty string, so the reference returned on failure stays valid after the call.
    static const std::string kNone;
    auto i = table_.indexOf(name);
    if (!i || *i >= fields_.size()) {
        ok_ = false;
        return kNone;
    }
    return fields_[*i];
}

long FieldReader::number(std::string_view name) {
    const wire::FieldSpec *spec = table_.find(name);
    int64_t v = 0;
    if (!spec || spec->limit.kind != wire::FieldLimit::kNumber || !wire::fieldFits(spec->limit, at(name), &v)) {
        ok_ = false;
        // A failed number reads as its entry's lower limit, or 0 when the table has no entry.
        return spec ? static_cast<long>(spec->limit.lo) : 0;
    }
    return static_cast<long>(v);
}

bool FieldReader::flag(std::string_view name) {
    auto v = wire::flagValue(at(name));
    if (!v) ok_ = false;
    return v.value_or(false);
}

void FieldReader::text(std::string_view name, char *dest, size_t size) {
    // Cleared first, so a failed or shorter text leaves the rest of dest zero.
    std::memset(dest, 0, size);
    const std::string &f = at(name);
    if (f.size() > size || f.find('\0') != std::string::npos) {
        ok_ = false;
        return;
    }
    // A text that fills the array exactly carries no NUL: the records end
    // a field at its size.
    std::memcpy(dest, f.data(), f.size());
}

}  // namespace cv::server
