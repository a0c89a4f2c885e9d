/*
 * A TCP client on a nonblocking IPv4 socket, with every wait bounded by poll and a deadline. The
 * address and port are checked into dotted form and a port number, the connect waits up to
 * gConnectTimeoutMs, and the server's first reply must be the wire greeting, otherwise its error
 * text is kept as the refusal. Each request is framed with the user ID and a new key and sent by
 * sendAll. receiveRaw collects reply or file-block bytes until the wire layer reports them
 * complete, the size cap is reached, the peer closes or gReplyTimeoutMs runs out. fd_ of -1 means
 * no connection, and the public calls check it first.
 */
#include "client/link/connection.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

#include "client/link/session.h"
#include "protocol/wire.h"
#include "common/cipher.h"

namespace cv::client {
namespace {

using Clock = std::chrono::steady_clock;

// How long a framed reply that ends with its line end but fails its check
// may still be growing.
constexpr int kDamagedGraceMs = 300;

// A deadline already past gives 0, so poll only checks and returns at once.
int remainingMs(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    return left.count() > 0 ? static_cast<int>(left.count()) : 0;
}

// Waits for events on fd until the deadline, riding out signals.
bool waitFor(int fd, short events, Clock::time_point deadline) {
    // After a signal, poll is retried with the time still left; any other error counts as a
    // timeout.
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, remainingMs(deadline));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

}  // namespace

std::optional<std::string> normaliseAddress(std::u16string_view address) {
    std::string out;
    int octets = 0;
    size_t i = 0;
    while (true) {
        size_t start = i;
        unsigned value = 0;
        while (i < address.size() && address[i] >= u'0' && address[i] <= u'9') {
            value = value * 10 + (address[i] - u'0');
            // Checking after each digit also stops a long run of digits before unsigned overflow.
            if (value > 255) return std::nullopt;
            ++i;
        }
        if (i == start) return std::nullopt;
        // A fifth octet fails at once instead of after the whole text is read.
        if (++octets > 4) return std::nullopt;
        out += std::to_string(value);
        if (i == address.size()) break;
        if (address[i] != u'.') return std::nullopt;
        out.push_back('.');
        ++i;
    }
    if (octets != 4) return std::nullopt;
    return out;
}

std::optional<uint16_t> parsePort(std::u16string_view port) {
    // Five digits at most keeps the value at or below 99999, so it cannot overflow; "0" and
    // "65536" are refused, while "00080" gives 80.
    if (port.empty() || port.size() > 5) return std::nullopt;
    unsigned value = 0;
    for (char16_t c : port) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c - u'0');
    }
    if (value < 1 || value > 65535) return std::nullopt;
    return static_cast<uint16_t>(value);
}

bool sendAll(int fd, std::string_view bytes, int timeoutMs) {
    // A single deadline covers the whole send, not each partial write.
    auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL: a server that went away gives EPIPE, not a dead client.
        ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n > 0) {
            sent += static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            // A full send buffer waits for POLLOUT until the deadline; a zero-byte send or any
            // other error fails.
            if (!waitFor(fd, POLLOUT, deadline)) return false;
        } else {
            return false;
        }
    }
    return true;
}

// Each call makes a fresh cipher key, so every request frame gets its own key.
std::u16string MakeFrameKey() { return fromWire(cv::newCipherKey()); }

Connection::~Connection() { closeConnection(); }

bool Connection::openConnection(std::u16string_view address, std::u16string_view port) {
    // Any earlier socket is closed first, so a failed open leaves no connection.
    closeConnection();
    auto host = normaliseAddress(address);
    auto portNumber = parsePort(port);
    if (!host || !portNumber) return false;
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(*portNumber);
    // The address given to inet_pton is the normalised one.
    if (inet_pton(AF_INET, host->c_str(), &peer.sin_addr) != 1) return false;

    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, IPPROTO_TCP);
    if (fd < 0) return false;
    auto deadline = Clock::now() + std::chrono::milliseconds(gConnectTimeoutMs);
    int r = ::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer);
    // A nonblocking connect usually reports EINPROGRESS; once POLLOUT arrives, SO_ERROR gives the
    // result, and a timeout keeps ETIMEDOUT, so either one fails.
    if (r != 0 && errno == EINPROGRESS) {
        int err = ETIMEDOUT;
        if (waitFor(fd, POLLOUT, deadline)) {
            socklen_t len = sizeof err;
            if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
        }
        r = err == 0 ? 0 : -1;
    }
    // On failure the socket is closed and fd_ stays -1.
    if (r != 0) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

bool Connection::connectToServer() {
    refusal_.clear();
    refusedBusy_ = false;
    if (!openConnection(gRemoteIP, gRemotePort)) return false;
    // The greeting is read under the reply timeout; an empty or partial reply does not match it
    // and is handled as a refusal.
    const std::string first = toWire(receiveReply());
    if (first == wire::kGreeting) return true;
    const std::string refusal = wire::replyErrorText(first);
    refusal_ = fromWire(refusal);
    // Busy means the error text begins with "ERR(", the busy code and ")".
    refusedBusy_ = refusal.starts_with("ERR(" + std::to_string(kServerBusyCode) + ")");
    closeConnection();
    return false;
}

bool Connection::closedByPeer() const {
    if (fd_ < 0) return true;
    pollfd p{fd_, POLLIN | POLLRDHUP, 0};
    int r;
    do r = ::poll(&p, 1, 0);
    while (r < 0 && errno == EINTR);
    // No event pending (or a poll error) means the connection is taken as still open.
    if (r <= 0) return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    // Readable between two requests: its end, unless the server sent more.
    char byte;
    ssize_t n;
    do n = ::recv(fd_, &byte, 1, MSG_PEEK | MSG_DONTWAIT);
    while (n < 0 && errno == EINTR);
    // A peek of zero bytes is an orderly close and a hard error counts as closed; pending data or
    // EAGAIN counts as open, and the peek leaves the data in place.
    return n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK);
}

size_t Connection::sendRequest(std::u16string_view request) {
    if (fd_ < 0) return 0;
    auto frame = wire::buildRequestFrame(toWire(gUserID), toWire(request), toWire(MakeFrameKey()));
    if (!frame) return 0;
    // Returns the number of bytes sent, or 0 for no socket, a frame that could not be built, or a
    // send that failed.
    return sendAll(fd_, *frame, gReplyTimeoutMs) ? frame->size() : 0;
}

std::string Connection::receiveRaw(Mode mode, bool *cut) {
    std::string got;
    if (cut) *cut = false;
    if (fd_ < 0) return got;
    auto deadline = Clock::now() + std::chrono::milliseconds(gReplyTimeoutMs);
    char buf[4096];
    // kMaxMessageBytes caps the total, and room keeps one read from going past it.
    while (got.size() < wire::kMaxMessageBytes) {
        if (!waitFor(fd_, POLLIN, deadline)) break;
        size_t room = std::min(sizeof buf, wire::kMaxMessageBytes - got.size());
        ssize_t n = ::recv(fd_, buf, room, 0);
        // These errors retry within the same deadline; an EAGAIN after a readable poll just polls
        // again.
        if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) continue;
        if (n <= 0) {  // closed by the server, or an error
            if (cut) *cut = true;
            break;
        }
        got.append(buf, static_cast<size_t>(n));
        // Completeness is decided by the wire layer after each read, and the rule differs between
        // replies and file blocks.
        bool complete = mode == Mode::kReply ? wire::replyComplete(got) : wire::fileBlockComplete(got);
        if (complete) break;
        // A framed reply that has reached its line end but whose check fails
        // is either damaged or still arriving: a short pause tells which, so
        // a damaged reply is reported at once instead of after the whole wait.
        if (got.back() == '\n') {
            // The pause never runs past the overall deadline, and new bytes within it let
            // collection go on.
            auto grace = std::min(deadline, Clock::now() + std::chrono::milliseconds(kDamagedGraceMs));
            if (!waitFor(fd_, POLLIN, grace)) break;
        }
    }
    // Whatever arrived is returned, even if incomplete; only receiveFileBlock uses cut to reject
    // it.
    return got;
}

std::u16string Connection::receiveReply() {
    std::string got = receiveRaw(Mode::kReply);
    // A timeout or close with no bytes gives an empty reply without decoding.
    if (got.empty()) return {};
    return fromWire(wire::decodeReply(got));
}

TStringArray &Connection::receiveFileBlock(TStringArray &block) {
    bool cut = false;
    std::string got = receiveRaw(Mode::kFileBlock, &cut);
    // Part of a block is no block: its text would join the file short.
    if (got.empty() || cut) return block;
    wire::FileBlock b = wire::decodeFileBlock(got);
    // gLastBlock is updated only for a whole block that was decoded.
    gLastBlock = b.lastBlock;
    // The array grows to two entries when shorter; any entries past the second are left as they
    // were.
    if (block.size() < 2) block.resize(2);
    block[0] = u"ACK";
    block[1] = fromWire(b.text);
    return block;
}

void Connection::closeConnection() {
    // Safe to call repeatedly: fd_ becomes -1, so a second call does nothing.
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
}

}  // namespace cv::client
