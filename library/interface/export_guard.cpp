#include "library/interface/export_guard.h"

#include <string>

#include "platform/event_log.h"

namespace cv {

void reportEscapedException(const char *exportName, const char *cause) noexcept {
    try {
        logWarning(std::string(exportName) + " failed: " + (cause ? cause : ""));
    } catch (...) {
        // Out of memory even for the message: the result code still tells
        // the caller that the call failed.
    }
}

}  // namespace cv
