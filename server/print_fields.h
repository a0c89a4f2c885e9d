#pragma once
// Reading the text fields of a print request into the library's packed
// label records.  Any field that does not fit its place (a number out of
// range, a text longer than its array, a flag that is neither "T" nor "F")
// marks the reader bad; the verb then answers 702 and prints nothing.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace cv::server {

class FieldReader {
public:
    explicit FieldReader(const std::vector<std::string> &fields) : f_(fields) {}
    bool ok() const { return ok_; }
    const std::string &at(size_t i) const { return f_.at(i); }

    // A number in lo..hi; an empty field is def.
    long number(size_t i, long lo, long hi, long def = 0);
    uint16_t u16(size_t i, long lo, long hi, long def = 0) { return static_cast<uint16_t>(number(i, lo, hi, def)); }
    // The printer port, 1..64.
    uint16_t port(size_t i) { return u16(i, 1, 64, -1); }
    // The label count: empty means one label.
    uint16_t count(size_t i) { return u16(i, 1, 999, 1); }
    // "T" or "F" (also "1"/"0", "True"/"False"); empty is false.
    bool flag(size_t i);
    // The text into a char array of size bytes (NUL-terminated when shorter).
    void text(size_t i, char *dest, size_t size);
    template <size_t N>
    void text(size_t i, char (&dest)[N]) {
        text(i, dest, N);
    }
    // The text into an array that always keeps a NUL after it (at most
    // size - 1 bytes), for records whose fields count their NUL.
    template <size_t N>
    void cText(size_t i, char (&dest)[N]) {
        if (i < f_.size() && f_[i].size() >= N) {
            ok_ = false;
            std::memset(dest, 0, N);
            return;
        }
        text(i, dest, N);
    }
    // Marks the request bad (a group that does not fit).
    void fail() { ok_ = false; }

private:
    const std::vector<std::string> &f_;
    bool ok_ = true;
};

}  // namespace cv::server
