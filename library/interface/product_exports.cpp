// Product look-up exports: the C texts and buffers around the product
// look-up (library/storage/product_lookup.h).
#include <cstring>
#include <string>
#include <string_view>

#include "library/interface/public/cv_products.h"
#include "library/interface/export_guard.h"
#include "library/storage/product_lookup.h"
#include "library/storage/result_codes.h"

using namespace cv;

namespace {

// A null pointer becomes an empty view, so the look-up never receives null, and a null text is
// treated exactly like "".
std::string_view str(const char *p) { return p ? std::string_view(p) : std::string_view(); }

// The look-up never hands out texts longer than kProductRowTextMax, so the
// whole text and its terminator fit the caller's buffer.
void copyOut(char *dest, const std::string &text) {
    // A null buffer skips only its own copy, so a caller may leave out the names buffer, the
    // values buffer or both.
    if (!dest) return;
    // Longer texts are cut at kProductRowTextMax; for example, a text of kProductRowTextMax + 5
    // characters yields kProductRowTextMax characters and a NUL at dest[kProductRowTextMax], so
    // each buffer needs kProductRowTextMax + 1 bytes.
    size_t n = std::min(text.size(), kProductRowTextMax);
    std::memcpy(dest, text.data(), n);
    dest[n] = 0;
}

// Copies both texts whatever the result is, so on failure the buffers get what the look-up left in
// them (empty if it wrote nothing), then narrows the result to the export's return type.
template <typename Result>
Result handOut(int result, const std::string &names, const std::string &values, char *namesBuf,
               char *valuesBuf) {
    copyOut(namesBuf, names);
    copyOut(valuesBuf, values);
    return static_cast<Result>(result);
}

}  // namespace

CV_API uint16_t CVGetProdFirst(const char *subFolder, uint16_t keyType, const char *lowKey, const char *highKey,
                               char *names, char *values) {
    return guarded(__func__, kProductTableOpen, [&]() -> uint16_t {
        std::string n, v;
        int r = getProdFirst(str(subFolder), keyType, str(lowKey), str(highKey), &n, &v);
        return handOut<uint16_t>(r, n, v, names, values);
    });
}

CV_API uint16_t CVGetProdNext(const char *subFolder, char *names, char *values) {
    return guarded(__func__, kProductTableOpen, [&]() -> uint16_t {
        std::string n, v;
        // Takes no key range, so any position this call continues from is held inside the look-up,
        // not in this file.
        int r = getProdNext(str(subFolder), &n, &v);
        return handOut<uint16_t>(r, n, v, names, values);
    });
}

CV_API uint16_t CVGetProdFinish(void) {
    return guarded(__func__, kProductTableOpen, [&]() -> uint16_t {
        return static_cast<uint16_t>(getProdFinish());
    });
}

CV_API int32_t CVGetProdInfo(const char *subFolder, const char *code, char *names, char *values) {
    // Returns int32_t, so the look-up's result reaches the caller without the uint16_t narrowing
    // the other reads apply.
    return guarded(__func__, kProductTableOpen, [&]() -> int32_t {
        std::string n, v;
        int r = getProdInfo(str(subFolder), str(code), &n, &v);
        return handOut<int32_t>(r, n, v, names, values);
    });
}

CV_API uint16_t CVSetProdInfo(const char *subFolder, const char *names, const char *values) {
    // Writes run under kProductCodeWrite, where the reads use kProductTableOpen.
    return guarded(__func__, kProductCodeWrite, [&]() -> uint16_t {
        return static_cast<uint16_t>(setProdInfo(str(subFolder), str(names), str(values)));
    });
}

CV_API int32_t CVRemoveProdInfo(const char *subFolder, const char *code) {
    return guarded(__func__, kProductCodeWrite, [&]() -> int32_t {
        return removeProdInfo(str(subFolder), str(code));
    });
}
