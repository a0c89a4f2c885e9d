#pragma once
// The system's event-log source: warnings and notices go to syslog under
// the ident "Corvanta".  Tests may capture them instead.
#include <functional>
#include <string>

namespace cv {
void logWarning(const std::string &text);
// Something an auditor wants to see that is no fault (a template log-in).
void logNotice(const std::string &text);
void setEventSinkForTesting(std::function<void(const std::string &)> sink);
}  // namespace cv
