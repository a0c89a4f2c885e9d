#pragma once
// The one lock around every call into the library: it is not re-entrant.
// The server calls the library only through its public headers
// (library/interface/public).
#include <mutex>

namespace cv::server {

std::mutex &libraryMutex();
using LibraryLock = std::lock_guard<std::mutex>;

}  // namespace cv::server
