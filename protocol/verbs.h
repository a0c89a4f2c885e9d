#pragma once
// The verb tables: for every request verb its fields in wire order, each
// with its form on the wire and its limit.  The lists themselves are in
// protocol/verb_fields.h; the client builds its requests from them and the
// print server reads each request's fields by name through them.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace cv::wire {

enum class FieldForm {
    kPlain,        // as sent; a backslash is an ordinary byte
    kEscaped,      // one escaped value; parseRequestText unescapes it
    kEscapedList,  // escaped items joined with "|"; kept escaped for
                   // splitEscapedList
    kRest,         // TCR's definition: the rest of the text, unquoted
};

// What a field may hold.
struct FieldLimit {
    enum Kind {
        kText,    // a text of at most maxLength bytes (0: no bound of its own)
        kNumber,  // a whole number in lo..hi; an empty field is emptyValue
        kFlag,    // "T"/"F", "1"/"0", "True"/"False"; empty is false
    } kind = kText;
    FieldForm form = FieldForm::kPlain;
    // kText: at most this many bytes; kNumber: digits only, at most this
    // many (0: no bound of its own).
    size_t maxLength = 0;
    int64_t lo = 0, hi = 0;
    // The value of an empty number field; nullopt: an empty field is refused.
    std::optional<int64_t> emptyValue;
    bool optional = false;  // may be left off the end of the request
};

struct FieldSpec {
    std::string_view name;
    FieldLimit limit;
};

struct VerbFields {
    std::string_view verb;
    std::vector<FieldSpec> fields;  // in wire order
    size_t minFields = 0;           // fields before the first optional one

    // The field's position, or nullopt when the verb has no such field.
    std::optional<size_t> indexOf(std::string_view name) const;
    const FieldSpec *find(std::string_view name) const;
};

// The table of a verb, or null for a verb that does not exist.
const VerbFields *verbFields(std::string_view verb);
// Every verb's table, in the order of protocol/verb_fields.h.
const std::vector<VerbFields> &allVerbFields();

// The form of a verb's field at index: kPlain for an unknown verb or index.
FieldForm fieldForm(std::string_view verb, size_t index);

// Checks a field's text against its limit; true when it fits.  A number
// that fits is stored in *number (the empty value for an empty field).
bool fieldFits(const FieldLimit &limit, std::string_view text, int64_t *number = nullptr);
// Reads a flag field ("T"/"F" and the like); nullopt when it is neither.
std::optional<bool> flagValue(std::string_view text);

}  // namespace cv::wire
