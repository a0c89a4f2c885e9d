#pragma once
// The system's event-log source: warnings go to syslog under the ident
// "Corvanta".  Tests may capture them instead.
#include <functional>
#include <string>

namespace cv {
void logWarning(const std::string &text);
void setEventSinkForTesting(std::function<void(const std::string &)> sink);
}  // namespace cv
