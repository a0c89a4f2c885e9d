#pragma once
// No exception crosses the C interface.  Every export runs its body through
// guarded(): an exception that escapes the body is written to the event log
// with the export's name and its cause, and the export returns the failure
// the caller of that export already knows how to handle (a result code of its
// own family, an empty text, false).
#include <cstdint>
#include <exception>
#include <type_traits>

#include "library/printing/printer_results.h"
#include "library/storage/result_codes.h"

namespace cv {

// The print functions' failure: 95 "Communications errors", the printer
// family's code for a job that could not be made or sent.
constexpr uint16_t kPrintFunctionFailed = static_cast<uint16_t>(int{kPrinterResultBase} + int{kPrtCommErrors});

// Writes "<export> failed: <cause>" to the event log; never throws.
void reportEscapedException(const char *exportName, const char *cause) noexcept;

// The export's result type is the body's; failure is what the export
// returns when the body throws.
template <typename Body>
std::invoke_result_t<Body> guarded(const char *exportName, std::invoke_result_t<Body> failure, Body &&body) noexcept {
    try {
        return body();
    } catch (const std::exception &e) {
        reportEscapedException(exportName, e.what());
    } catch (...) {
        reportEscapedException(exportName, "an exception of unknown type");
    }
    return failure;
}

// The form for exports that return nothing.
template <typename Body>
void guarded(const char *exportName, Body &&body) noexcept {
    guarded(exportName, 0, [&] {
        body();
        return 0;
    });
}

}  // namespace cv
