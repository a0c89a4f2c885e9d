/*
 * Receives print jobs over LPD on one TCP socket and serves connections one at a time. start()
 * binds and learns the port, run() accepts until stop() sets the flag, and serve() walks a
 * connection through its queue line and subcommands. Each data file is written whole under the
 * number nextJobPath() picks, while control files are read and dropped. Every answer is one byte:
 * 0 for yes, 1 for no.
 */
#include "tools/demoprinter/lpd_receiver.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "platform/paths.h"

namespace cv::demo {
namespace {

// Reads one line ending in LF (without it); false on time-out or close.
bool readLine(int fd, int timeoutMs, std::string *line) {
    line->clear();
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        char c;
        ssize_t n = recv(fd, &c, 1, 0);
        if (n <= 0) return false;
        if (c == '\n') return true;
        // A line longer than 1024 bytes ends the connection like a close, so a peer that never
        // sends LF cannot grow the line without bound.
        if (line->size() > 1024) return false;
        line->push_back(c);
    }
}

bool readExact(int fd, int timeoutMs, size_t count, std::string *out) {
    out->clear();
    char buf[8192];
    while (out->size() < count) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) return false;
        // Asks only for what is still missing, so bytes past count stay in the socket for the next
        // read.
        ssize_t n = recv(fd, buf, std::min(sizeof buf, count - out->size()), 0);
        if (n <= 0) return false;
        out->append(buf, static_cast<size_t>(n));
    }
    return true;
}

// MSG_NOSIGNAL keeps a peer that has gone away from raising SIGPIPE; a failed send is ignored.
void ack(int fd, char code) { send(fd, &code, 1, MSG_NOSIGNAL); }

}  // namespace

LpdReceiver::LpdReceiver(ReceiverOptions options) : opt_(std::move(options)) {}

LpdReceiver::~LpdReceiver() {
    if (listenFd_ >= 0) close(listenFd_);
}

bool LpdReceiver::start(std::string *error) {
    if (!makeDirs(opt_.folder)) {
        *error = "cannot create the job folder " + opt_.folder;
        return false;
    }
    listenFd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int one = 1;
    setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(opt_.port));
    if (inet_pton(AF_INET, opt_.bindAddress.c_str(), &a.sin_addr) != 1) {
        *error = "bad bind address " + opt_.bindAddress;
        return false;
    }
    if (bind(listenFd_, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0 || listen(listenFd_, 16) != 0) {
        *error = std::string("cannot listen: ") + std::strerror(errno);
        return false;
    }
    socklen_t len = sizeof a;
    // With port 0 the system picks the port, and getsockname reads back which one it chose.
    getsockname(listenFd_, reinterpret_cast<sockaddr *>(&a), &len);
    port_ = ntohs(a.sin_port);
    return true;
}

void LpdReceiver::run() {
    while (!stopping_) {
        pollfd p{listenFd_, POLLIN, 0};
        // The 200 ms wait bounds how long a stop() takes to end the loop.
        if (poll(&p, 1, 200) <= 0) continue;
        int fd = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        // The connection is served to its end before the next accept, so other peers wait while
        // one keeps sending within the idle time-out.
        serve(fd);
        close(fd);
    }
}

std::string LpdReceiver::nextJobPath() {
    int n = 0;
    for (const auto &e : std::filesystem::directory_iterator(opt_.folder)) {
        std::string name = e.path().filename().string();
        // atoi reads the digits after "job-" and stops at the dot: with "job-0007.zpl" present the
        // next path is job-0008.<extension>, and an empty folder gives job-0001.
        if (name.rfind("job-", 0) == 0) n = std::max(n, std::atoi(name.c_str() + 4));
    }
    char buf[32];
    std::snprintf(buf, sizeof buf, "job-%04d.", n + 1);
    return joinPath(opt_.folder, buf + opt_.extension);
}

void LpdReceiver::serve(int fd) {
    std::string line;
    // "\2queue\n": receive a printer job.
    if (!readLine(fd, opt_.idleTimeoutMs, &line) || line.empty() || line[0] != '\2' ||
        line.substr(1) != opt_.queue) {
        ack(fd, 1);
        return;
    }
    ack(fd, 0);
    // Subcommands: "\2count cfname\n" control file, "\3count dfname\n" data.
    while (readLine(fd, opt_.idleTimeoutMs, &line)) {
        if (line.empty() || (line[0] != '\2' && line[0] != '\3')) {
            ack(fd, 1);
            return;
        }
        // strtoul stops at the space before the file name, so "\3" followed by "42 dfA001host"
        // gives 42; a count above maxJobBytes is refused before any body is read.
        size_t count = std::strtoul(line.c_str() + 1, nullptr, 10);
        if (count > opt_.maxJobBytes) {
            ack(fd, 1);
            return;
        }
        ack(fd, 0);
        std::string body, end;
        // The body must be followed by one zero byte; without it the connection ends with no
        // answer.
        if (!readExact(fd, opt_.idleTimeoutMs, count, &body) || !readExact(fd, opt_.idleTimeoutMs, 1, &end) ||
            end[0] != 0) {
            return;
        }
        // Only data files become jobs; a control file's body is dropped after its answer.
        if (line[0] == '\3') {
            if (!writeFileAtomic(nextJobPath(), body)) {
                ack(fd, 1);
                return;
            }
            ++jobs_;
        }
        ack(fd, 0);
    }
}

}  // namespace cv::demo
