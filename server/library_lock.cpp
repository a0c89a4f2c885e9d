#include "server/library_lock.h"

#include <map>
#include <memory>
#include <string>

#include "CorvantaLIB.h"

namespace cv::server {
namespace {

// This thread holds the library lock through a LibraryLock; and it let go
// of it for a wait.  A thread that calls the library without the lock (a
// tool, a test) is left alone by the hooks.
thread_local bool tHolding = false;
thread_local bool tReleased = false;

std::mutex &printerMutex(const std::string &printer) {
    static std::mutex mapMutex;
    static std::map<std::string, std::unique_ptr<std::mutex>> printers;
    std::lock_guard<std::mutex> lock(mapMutex);
    auto &m = printers[printer];
    if (!m) m = std::make_unique<std::mutex>();
    return *m;
}

// Lets go of the library lock before waiting for the printer's, and lets go
// of the printer's before taking the library lock again: no thread ever
// waits for one while holding the other.
void enterWait(const char *resource, void *) {
    if (!tHolding || tReleased) return;
    tReleased = true;
    libraryMutex().unlock();
    if (resource && *resource) printerMutex(resource).lock();
}

void leaveWait(const char *resource, void *) {
    if (!tReleased) return;
    if (resource && *resource) printerMutex(resource).unlock();
    libraryMutex().lock();
    tReleased = false;
}

}  // namespace

std::mutex &libraryMutex() {
    static std::mutex m;
    return m;
}

LibraryLock::LibraryLock(std::mutex &m) : m_(m) {
    m_.lock();
    tHolding = &m_ == &libraryMutex();
}

LibraryLock::~LibraryLock() {
    tHolding = false;
    m_.unlock();
}

void installWaitHooks() { CVSetWaitHooks(enterWait, leaveWait, nullptr); }

}  // namespace cv::server
