/*
 * Hands each warning or notice either to a sink a test installed or to syslog; one mutex guards
 * the sink and serializes every message.
 */
#include "platform/event_log.h"

#include <syslog.h>

#include <mutex>

namespace cv {
namespace {
std::mutex g_m;
std::function<void(const std::string &)> g_sink;
}  // namespace

namespace {
void log(int priority, const std::string &text) {
    std::lock_guard<std::mutex> lock(g_m);
    // An empty std::function tests false, so setting an empty sink sends messages to syslog again.
    if (g_sink) {
        g_sink(text);
        return;
    }
    openlog("Corvanta", LOG_PID, LOG_USER);
    syslog(priority, "%s", text.c_str());
    closelog();
}
}  // namespace

void logWarning(const std::string &text) { log(LOG_WARNING, text); }
void logNotice(const std::string &text) { log(LOG_NOTICE, text); }

void setEventSinkForTesting(std::function<void(const std::string &)> sink) {
    std::lock_guard<std::mutex> lock(g_m);
    g_sink = std::move(sink);
}

}  // namespace cv
