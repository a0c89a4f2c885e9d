/*
 * Builds the verb tables once from the lists in verb_fields.h and checks a field's text against
 * its limit. buildTables expands every verb's list into FieldSpec values made by the limit
 * builders in the limits namespace. allVerbFields keeps the result in a function-local static.
 * verbFields and fieldForm search that table linearly by verb. fieldFits chooses its check by the
 * limit's kind and hands flags to flagValue.
 */
#include "protocol/verbs.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <cstdint>
#include <strings.h>

#include "protocol/verb_fields.h"

namespace cv::wire {
namespace {

// The limits the lists in verb_fields.h name.
namespace limits {
FieldLimit make(FieldLimit::Kind kind, FieldForm form = FieldForm::kPlain) {
    FieldLimit l;
    l.kind = kind;
    l.form = form;
    return l;
}
// Kind stays the default kText; only the byte bound is set.
FieldLimit TextMax(size_t n) {
    FieldLimit l;
    l.maxLength = n;
    return l;
}
FieldLimit NumReq(int64_t lo, int64_t hi) {
    FieldLimit l = make(FieldLimit::kNumber);
    l.lo = lo;
    l.hi = hi;
    return l;
}
// Like NumReq, but an empty field reads as empty; Count passes 1, so an empty label count prints
// one label.
FieldLimit Num(int64_t lo, int64_t hi, int64_t empty = 0) {
    FieldLimit l = NumReq(lo, hi);
    l.emptyValue = empty;
    return l;
}
// On a number, maxLength means digits only, at most n of them, which fieldFits checks before
// from_chars: Digits(11, INT32_MAX) reads "00000000042" as 42 but refuses "+42", "-1" or twelve
// digits.
FieldLimit Digits(size_t n, int64_t hi) {
    FieldLimit l = Num(0, hi);
    l.maxLength = n;
    return l;
}
const FieldLimit Text = make(FieldLimit::kText);
const FieldLimit Escaped = make(FieldLimit::kText, FieldForm::kEscaped);
const FieldLimit List = make(FieldLimit::kText, FieldForm::kEscapedList);
const FieldLimit Rest = make(FieldLimit::kText, FieldForm::kRest);
const FieldLimit Flag = make(FieldLimit::kFlag);
const FieldLimit Port = NumReq(1, 64);
const FieldLimit Count = Num(1, 9999, 1);
FieldLimit optionalText() {
    FieldLimit l = Text;
    l.optional = true;
    return l;
}
const FieldLimit Optional = optionalText();
FieldLimit optionalEscaped() {
    FieldLimit l = Escaped;
    l.optional = true;
    return l;
}
const FieldLimit OptionalEscaped = optionalEscaped();
}  // namespace limits

// minFields stops at the first optional field, so LGO, whose one field is optional, gets 0, and
// DIR gets 1.
VerbFields makeVerb(std::string_view verb, std::vector<FieldSpec> fields) {
    VerbFields v{verb, std::move(fields), 0};
    while (v.minFields < v.fields.size() && !v.fields[v.minFields].limit.optional) ++v.minFields;
    return v;
}

std::vector<VerbFields> buildTables() {
    using namespace limits;
// The # operator makes each field and verb name a string literal, so the string_view names point
// at static storage.
#define CV_SPEC_FIELD(name, limit) FieldSpec{#name, limit},
#define CV_SPEC_VERB(verb, LIST) makeVerb(#verb, {LIST(CV_SPEC_FIELD)}),
    return {CV_EVERY_VERB(CV_SPEC_VERB)};
#undef CV_SPEC_VERB
#undef CV_SPEC_FIELD
}

}  // namespace

std::optional<size_t> VerbFields::indexOf(std::string_view name) const {
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].name == name) return i;
    return std::nullopt;
}

const FieldSpec *VerbFields::find(std::string_view name) const {
    auto i = indexOf(name);
    return i ? &fields[*i] : nullptr;
}

const std::vector<VerbFields> &allVerbFields() {
    // Built on the first call only; the language runs a function-local static's initialiser once,
    // even with concurrent callers.
    static const std::vector<VerbFields> tables = buildTables();
    return tables;
}

const VerbFields *verbFields(std::string_view verb) {
    const auto &all = allVerbFields();
    auto it = std::find_if(all.begin(), all.end(), [&](const VerbFields &v) { return v.verb == verb; });
    return it == all.end() ? nullptr : &*it;
}

FieldForm fieldForm(std::string_view verb, size_t index) {
    const VerbFields *v = verbFields(verb);
    // An unknown verb or an index past its fields reads as plain, so parseRequestText can still
    // split such requests.
    if (!v || index >= v->fields.size()) return FieldForm::kPlain;
    return v->fields[index].limit.form;
}

std::optional<bool> flagValue(std::string_view s) {
    // Letters compare case-insensitively but as whole words, so "true" and "f" pass while "Tr" or
    // "yes" give nullopt; "0" and "1" compare exactly.
    auto is = [&](const char *word) { return s.size() == std::strlen(word) && !strncasecmp(s.data(), word, s.size()); };
    if (s.empty() || is("F") || s == "0" || is("False")) return false;
    if (is("T") || s == "1" || is("True")) return true;
    return std::nullopt;
}

bool fieldFits(const FieldLimit &limit, std::string_view text, int64_t *number) {
    switch (limit.kind) {
    case FieldLimit::kText: return limit.maxLength == 0 || text.size() <= limit.maxLength;
    case FieldLimit::kFlag: return flagValue(text).has_value();
    case FieldLimit::kNumber: break;
    }
    int64_t v = 0;
    // Only Digits sets maxLength on a number, making it digits only; Num and NumReq fields still
    // reach from_chars with a sign allowed, as PIN's Justify "-1" needs.
    if (limit.maxLength != 0 &&
        (text.size() > limit.maxLength || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })))
        return false;
    if (text.empty()) {
        // NumReq and Port have no empty value, so an empty port is refused rather than read as 0.
        if (!limit.emptyValue) return false;
        v = *limit.emptyValue;
    } else {
        auto r = std::from_chars(text.data(), text.data() + text.size(), v);
        // The whole text must be consumed and in range: "12a" fails on ptr, a value past int64
        // fails on ec, and port "65" fails on hi 64.
        if (r.ec != std::errc() || r.ptr != text.data() + text.size() || v < limit.lo || v > limit.hi) return false;
    }
    if (number) *number = v;
    return true;
}

}  // namespace cv::wire
