#pragma once
// A format file's bytes put in place for a test, replacing whatever file
// was there: its text, or a sparse file of a size (a member of the
// operators' group makes one of many GB in a moment, and it takes no room).
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace cv::test {

inline bool putFormatFile(const std::string &path, const std::string &text, int64_t sparseSize = 0) {
    std::remove(path.c_str());
    if (sparseSize == 0) return bool(std::ofstream(path, std::ios::binary) << text) || text.empty();
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0640);
    if (fd < 0) return false;
    const bool sized = ftruncate(fd, sparseSize) == 0;
    ::close(fd);
    return sized;
}

}  // namespace cv::test
