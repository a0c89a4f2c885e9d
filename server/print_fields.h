#pragma once
// Reading the text fields of a print request, by the names of the verb's
// table (protocol/verb_fields.h), into the library's packed label records.
// Any field that does not fit its place (a number out of its table range, a
// text longer than its array, a flag that is neither "T" nor "F") marks the
// reader bad; the verb then answers 702 and prints nothing.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "server/dispatcher.h"

namespace cv::server {

class FieldReader {
public:
    FieldReader(const wire::VerbFields &table, const std::vector<std::string> &fields)
        : table_(table), fields_(fields) {}
    explicit FieldReader(const Call &call) : FieldReader(call.table, call.fields) {}
    bool ok() const { return ok_; }
    // The field's text; "" (and the reader bad) for a name the verb's table
    // does not have or a field the request left off.
    const std::string &at(std::string_view name);
    bool has(std::string_view name) const { return table_.find(name) != nullptr; }

    // A number within the limits of its table entry (an empty field is the
    // entry's empty value).
    long number(std::string_view name);
    uint16_t u16(std::string_view name) { return static_cast<uint16_t>(number(name)); }
    bool flag(std::string_view name);
    // The text into a char array of size bytes (NUL-terminated when shorter).
    void text(std::string_view name, char *dest, size_t size);
    template <size_t N>
    void text(std::string_view name, char (&dest)[N]) {
        text(name, dest, N);
    }
    // The text into an array that always keeps a NUL after it (at most
    // N - 1 bytes), for records whose fields count their NUL.
    template <size_t N>
    void cText(std::string_view name, char (&dest)[N]) {
        if (at(name).size() >= N) {
            ok_ = false;
            std::memset(dest, 0, N);
            return;
        }
        text(name, dest, N);
    }
    // Marks the request bad (a group that does not fit).
    void fail() { ok_ = false; }

private:
    const wire::VerbFields &table_;
    const std::vector<std::string> &fields_;
    bool ok_ = true;
};

}  // namespace cv::server
