#include "library/printing/lpd.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <thread>

#include "platform/event_log.h"

namespace cv {
namespace {

std::mutex g_jobMutex;
uint16_t g_jobCounter = 0;  // from 0 at load: the first job is 001

// The connection of one job; shut down and closed on every road out.
class LpdSocket {
public:
    ~LpdSocket() {
        if (fd >= 0) {
            shutdown(fd, SHUT_RDWR);
            ::close(fd);
        }
    }
    int fd = -1;
};

enum class Wait { Ready, TimedOut, Failed };

using Clock = std::chrono::steady_clock;

// Waits for `events` on the socket until `deadline`; a signal does not
// start the wait again from its full length, and the wait never times out
// before the deadline (poll counts whole milliseconds).
Wait waitUntil(int fd, short events, Clock::time_point deadline, short *revents = nullptr) {
    for (;;) {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p{fd, events, 0};
        int r = poll(&p, 1, left > 0 ? static_cast<int>(left) : 0);
        if (revents) *revents = p.revents;
        if (r > 0) return Wait::Ready;
        if (r == 0 && Clock::now() >= deadline) return Wait::TimedOut;
        if (r < 0 && errno != EINTR) return Wait::Failed;
    }
}

// Sends as much of `bytes` as the connection takes by `deadline`; the count
// sent.
std::size_t sendAll(int fd, std::string_view bytes, Clock::time_point deadline) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) &&
                   waitUntil(fd, POLLOUT, deadline) == Wait::Ready) {
            continue;
        } else {
            break;
        }
    }
    return done;
}

ssize_t receive(int fd, char *buf, std::size_t size) {
    for (;;) {
        ssize_t n = recv(fd, buf, size, 0);
        if (n < 0 && errno == EINTR) continue;
        return n;
    }
}

// One job's conversation with its queue: every send and every wait is its
// setting cut to what is left of the job's deadline.  A step that runs out of
// the job's time before the data file has gone gives kPrtNoTime: nothing of
// the job reached the printer.
class Exchange {
public:
    Exchange(int fd, const LpdSettings &settings, const PrintDeadline &deadline)
        : fd_(fd), settings_(settings), deadline_(deadline) {}

    int fd() const { return fd_; }
    const PrintDeadline &deadline() const { return deadline_; }
    int slowestAnswerMs() const { return slowestMs_; }

    bool sendWhole(std::string_view bytes) const { return sendPart(bytes) == bytes.size(); }
    std::size_t sendPart(std::string_view bytes) const {
        return sendAll(fd_, bytes, deadline_.end(settings_.ackTimeoutMs));
    }
    // Waits for the queue's answer; the slowest answer is kept.
    Wait awaitAnswer() { return timedWait(deadline_.end(settings_.ackTimeoutMs)); }
    // Waits for the answer to the data file, which has gone out: as long as
    // the host lets a job's printer answer, so that a queue slower here than
    // at its earlier steps is heard rather than reported failed with the
    // label in the printer.
    Wait awaitDataAnswer() { return timedWait(deadline_.answerEnd(settings_.ackTimeoutMs)); }
    // `code`, or kPrtNoTime when the job's time has run out: a step that
    // failed for want of time before the data file went out.
    int32_t beforeData(int32_t code) const { return deadline_.passed() ? kPrtNoTime : code; }

private:
    Wait timedWait(Clock::time_point end) {
        const auto t0 = Clock::now();
        const Wait w = waitUntil(fd_, POLLIN, end);
        const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t0).count();
        if (w == Wait::Ready) slowestMs_ = std::max(slowestMs_, static_cast<int>(ms));
        return w;
    }

    int fd_;
    const LpdSettings &settings_;
    const PrintDeadline &deadline_;
    int slowestMs_ = 0;
};

// Sends a file and the zero byte that ends it in one write; the count of
// its bytes (the zero byte counted last) that the connection took.
std::size_t sendFile(const Exchange &x, std::string file) {
    file.push_back('\0');
    return x.sendPart(file);
}

// What a queue says after its refusing byte (LPRng: "\3Maximum number of
// jobs in queue. Delete some and retry"): the printable text of its first
// line, so that it can go into the event log as it stands.
std::string refusalText(const char *buf, std::size_t n) {
    std::string text;
    for (std::size_t i = 1; i < n && buf[i] != '\n' && text.size() < 200; ++i)
        if (buf[i] >= 0x20 && buf[i] < 0x7f) text += buf[i];
    return text;
}

// One acknowledgement of a subcommand or of the control file: the codes for
// a failing wait, a closed connection and a refusal; a failing read and a
// missing answer give 108.  `single`: the answer must be exactly one zero
// byte.  A refusal's text goes to `reason` when given.
int32_t readAck(Exchange &x, int32_t waitFailed, int32_t closed, int32_t refused, bool single,
                std::string *reason = nullptr) {
    switch (x.awaitAnswer()) {
        case Wait::Failed: return waitFailed;
        case Wait::TimedOut: return x.beforeData(kLpdReadFailed);
        case Wait::Ready: break;
    }
    char buf[8192];
    ssize_t n = receive(x.fd(), buf, sizeof buf);
    if (n == 0) return closed;
    if (n < 0) return kLpdReadFailed;
    if (buf[0] != 0 || (single && n > 1)) {
        if (reason) *reason = refusalText(buf, static_cast<std::size_t>(n));
        return refused;
    }
    return kLpdOk;
}

int32_t connectTo(LpdSocket &sock, const std::string &address, const LpdSettings &settings,
                  const PrintDeadline &deadline) {
    sock.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock.fd < 0) return kLpdSocketCreate;
    int on = 1;
    if (setsockopt(sock.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0) return kLpdSocketOption;
    // Every step is a small write the queue must answer before the next: a
    // write held back until the queue's delayed acknowledgement of the one
    // before would hold up each job by tens of milliseconds.
    if (setsockopt(sock.fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on) != 0) return kLpdSocketOption;

    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(static_cast<uint16_t>(settings.port));
    if (inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1) return kLpdConnectFailed;

    int flags = fcntl(sock.fd, F_GETFL);
    if (flags < 0 || fcntl(sock.fd, F_SETFL, flags | O_NONBLOCK) != 0) return kLpdBlockingMode;
    if (connect(sock.fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) != 0) {
        if (errno != EINPROGRESS && errno != EINTR) return kLpdConnectFailed;
        short revents = 0;
        switch (waitUntil(sock.fd, POLLIN | POLLOUT, deadline.end(settings.connectTimeoutMs), &revents)) {
            case Wait::Failed: return kLpdConnectWait;
            case Wait::TimedOut: return deadline.passed() ? kPrtNoTime : kLpdConnectTimeout;
            case Wait::Ready: break;
        }
        // A failed connect also reports the socket writable: only SO_ERROR
        // tells a refused connection from an established one.
        int err = 0;
        socklen_t len = sizeof err;
        if (getsockopt(sock.fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) return kLpdConnectFailed;
        if (!(revents & (POLLIN | POLLOUT))) return kLpdConnectFailed;
    }
    if (fcntl(sock.fd, F_SETFL, flags & ~O_NONBLOCK) != 0) return kLpdBlockingMode;
    return kLpdOk;
}

std::string localHost(int fd) {
    sockaddr_in self{};
    socklen_t len = sizeof self;
    char text[INET_ADDRSTRLEN];
    if (getsockname(fd, reinterpret_cast<sockaddr *>(&self), &len) != 0 || self.sin_family != AF_INET ||
        !inet_ntop(AF_INET, &self.sin_addr, text, sizeof text)) {
        return "127.0.0.1";
    }
    return text;
}

}  // namespace

std::string lpdControlFile(const std::string &host, const std::string &jobNumber) {
    return "H" + host + "\nPROOT\nldfA" + jobNumber + host + "\n";
}

std::string GetJobNumber(const std::string &lockFile) {
    std::lock_guard<std::mutex> guard(g_jobMutex);
    int fd = lockFile.empty() ? -1 : ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        // Held only for the moment of counting; a holder that never lets go
        // (it cannot: flock dies with its process) is not waited for beyond 2 s.
        for (int i = 0; i < 200 && flock(fd, LOCK_EX | LOCK_NB) != 0; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    if (++g_jobCounter > 999) g_jobCounter = 1;
    char text[8];
    std::snprintf(text, sizeof text, "%3.3d", static_cast<int>(g_jobCounter));
    if (fd >= 0) ::close(fd);
    return text;
}

void setJobCounter(uint16_t value) {
    std::lock_guard<std::mutex> guard(g_jobMutex);
    g_jobCounter = value;
}

namespace {

// The receive-a-printer-job command and the queue's one-byte answer.
int32_t requestJob(Exchange &x) {
    if (!x.sendWhole("\x02" + std::string(kLpdQueue) + "\n")) return x.beforeData(kLpdRequestSend);
    switch (x.awaitAnswer()) {
        case Wait::Failed: return kLpdRequestWait;
        case Wait::TimedOut: return x.beforeData(kLpdRequestEmpty);
        case Wait::Ready: break;
    }
    char answer = 0;
    ssize_t n = receive(x.fd(), &answer, 1);
    if (n == 0) return kLpdRequestEmpty;
    if (n < 0) return kLpdReadFailed;
    return answer == 0 ? kLpdOk : kLpdRequestRefused;
}

// The control file under its job number.  A queue that refuses the job here
// names its reason in `reason` (a full queue, a job number it holds).
int32_t sendControlFile(Exchange &x, const std::string &control, const std::string &jobNumber,
                        std::string &reason) {
    const std::string subcommand = "\x02" + std::to_string(control.size()) + " cfA" + jobNumber + "\n";
    if (!x.sendWhole(subcommand)) return x.beforeData(kLpdJobNumberSend);
    int32_t r = readAck(x, kLpdJobNumberWait, kLpdJobNumberEmpty, kLpdJobNumberRefused, false, &reason);
    if (r != kLpdOk) return r;
    if (const std::size_t sent = sendFile(x, control); sent <= control.size())
        return x.beforeData(sent < control.size() ? kLpdControlSend : kLpdControlEorSend);
    return readAck(x, kLpdControlWait, kLpdControlEmpty, kLpdControlRefused, true, &reason);
}

// The data file: the job with CR LF FF after it.  `name` is the job number
// and the host text.  The file goes out only while the job's time covers
// the queue's answer to it; a queue dropped before its data file prints
// nothing.  Once any of the file has gone, only the queue's zero byte
// confirms the label: every other end may leave it in the printer.
int32_t sendDataFile(Exchange &x, std::string_view job, const std::string &name) {
    const std::string subcommand = "\x03" + std::to_string(job.size() + 3) + " dfA" + name + "\n";
    if (!x.sendWhole(subcommand)) return x.beforeData(kLpdDataNameSend);
    int32_t r = readAck(x, kLpdDataNameWait, kLpdDataNameEmpty, kLpdDataNameRefused, true);
    if (r != kLpdOk) return r;
    if (!x.deadline().coversAnswer(x.slowestAnswerMs())) return kPrtNoTime;
    std::string data;
    data.reserve(job.size() + 4);
    data.append(job);
    data += "\r\n\f";
    const std::size_t size = data.size() + 1;
    if (const std::size_t sent = sendFile(x, std::move(data)); sent < size)
        return sent == 0 ? kLpdDataSend : kLpdDataEorSend;

    if (x.awaitDataAnswer() != Wait::Ready) return kLpdDataWait;
    char buf[8192];
    ssize_t n = receive(x.fd(), buf, sizeof buf);
    // A queue that closes or resets the connection without a word, or whose
    // answer cannot be read, has had the whole label and not said what it
    // did with it.  One that answers anything but 0 has refused it.
    if (n <= 0) return kLpdDataEmpty;
    return buf[0] == 0 ? kLpdOk : kLpdDataRefused;
}

}  // namespace

int32_t LPD_Print(const std::string &address, std::string_view job, const LpdSettings &settings,
                  const PrintDeadline &deadline) {
    // Too little time to see the job through: the printer is not even asked.
    if (deadline.passed() || !deadline.coversAnswer()) return kPrtNoTime;
    LpdSocket sock;
    int32_t r = connectTo(sock, address, settings, deadline);
    if (r != kLpdOk) return r;
    const std::string host = localHost(sock.fd);
    Exchange x(sock.fd, settings, deadline);
    r = requestJob(x);
    if (r != kLpdOk) return r;
    // The job number is drawn only once the queue has taken the job, so a
    // refused job uses up none.
    const std::string jobNumber = GetJobNumber(settings.jobLockFile);
    std::string reason;
    r = sendControlFile(x, lpdControlFile(host, jobNumber), jobNumber, reason);
    if (r == kLpdJobNumberRefused || r == kLpdControlRefused) {
        // The operator is told the queue refused the job (lpdRefusedJob); the
        // administrator needs the queue's own words to clear it.
        logWarning("The LPD queue " + std::string(kLpdQueue) + " at " + address + " refused job " + jobNumber +
                   (reason.empty() ? std::string(" without a reason") : ": " + reason));
    }
    if (r != kLpdOk) return r;
    return sendDataFile(x, job, jobNumber + host);
}

}  // namespace cv
