#include "server/library_lock.h"

namespace cv::server {

std::mutex &libraryMutex() {
    static std::mutex m;
    return m;
}

}  // namespace cv::server
