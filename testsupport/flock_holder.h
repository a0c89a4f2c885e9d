#pragma once
// A real process that holds a file's lock, as an operator's
// `flock -x FILE sleep 1d` does: a shell takes it with flock(1) on a
// descriptor of its own and then sleeps holding it, until the test ends it
// (the Program's end), or the test program ends.
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "testsupport/programs.h"
#include "testsupport/wait.h"

namespace cv::test {

// Whether another process holds path's lock against this one.
inline bool lockHeldElsewhere(const std::string &path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool held = flock(fd, LOCK_SH | LOCK_NB) != 0;
    ::close(fd);
    return held;
}

// Starts the holder and waits until it holds the lock (its pid is -1 when
// it never did).
inline Program holdFlock(const std::string &path) {
    Program holder(startProgram({"/bin/sh", "-c", "exec 9<\"$0\" && flock -x 9 && exec sleep 100000", path}));
    if (!waitUntil([&] { return lockHeldElsewhere(path); })) stopProgram(holder.release());
    return holder;
}

}  // namespace cv::test
