#pragma once
// The client's transport to the print server: one TCP connection, the
// greeting check, one framed request and one reply (or file block) at a
// time.  Every request function opens its own connection and closes it
// before it returns; a list read keeps one for its whole loop.
//
// Bounds: the connect takes at most gConnectTimeoutMs; a reply is read until
// it is complete (framed: its check digits match; plain: it ends with LF),
// for at most gReplyTimeoutMs in all and kMaxMessageBytes bytes; what
// arrived by then is read as the reply.  A frame is sent whole or not at all
// as far as the caller can tell: sendRequest reports 0 unless every byte
// went out.
#include <cstdint>
#include <optional>
#include <string>

#include "client/link/containers.h"

namespace cv::client {

// The code a server at its connection caps sends in place of the greeting,
// having read nothing of the connection ("Server busy").
inline constexpr int kServerBusyCode = 706;

// "127.000.000.001" -> "127.0.0.1": four decimal octets, leading zeros
// dropped; nullopt for anything else, an octet over 255 included.
std::optional<std::string> normaliseAddress(std::u16string_view address);
// A decimal port 1..65535; nullopt otherwise.
std::optional<uint16_t> parsePort(std::u16string_view port);
// Sends every byte of bytes on fd, looping over partial sends and waiting
// while the socket is full, within timeoutMs.  False when the peer is gone,
// an error occurs or the time runs out.
bool sendAll(int fd, std::string_view bytes, int timeoutMs);
// Two characters drawn from 32..126, fresh for every frame.
std::u16string MakeFrameKey();

class Connection {
public:
    Connection() = default;
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    // Connects to gRemoteIP:gRemotePort and checks the greeting (trimmed,
    // exact).  False leaves nothing open; refusal() then holds the server's
    // error text when it answered with an error in place of the greeting
    // (a server at its connection caps: "ERR(706) Server busy").
    bool connectToServer();
    const std::u16string &refusal() const { return refusal_; }
    // The refusal was "Server busy": the server took nothing of it.
    bool refusedBusy() const { return refusedBusy_; }
    // True when the server has closed the open connection (its end seen,
    // nothing of a reply pending): checked without waiting, between two
    // requests.
    bool closedByPeer() const;
    // Connects the socket alone.  Refuses bad addresses and ports.
    bool openConnection(std::u16string_view address, std::u16string_view port);
    // Frames request for gUserID and sends it.  The frame's length when every
    // byte was sent; 0 when no connection is open, the frame cannot be built
    // (user ID over 10 characters, request over 4,077) or the send failed.
    size_t sendRequest(std::u16string_view request);
    // One reply, decoded (wire::decodeReply); "" when nothing arrived.
    std::u16string receiveReply();
    // One file block: block[0] = "ACK", block[1] = the text; sets gLastBlock.
    // Nothing arrived, or a block cut short by the server's close: block is
    // returned unchanged.
    TStringArray &receiveFileBlock(TStringArray &block);
    void closeConnection();
    bool isOpen() const { return fd_ >= 0; }

private:
    enum class Mode { kReply, kFileBlock };
    // Reads until complete in mode, the deadline or the size bound.
    // *cut: the server closed the connection before it was complete.
    std::string receiveRaw(Mode mode, bool *cut = nullptr);
    int fd_ = -1;
    std::u16string refusal_;
    bool refusedBusy_ = false;
};

}  // namespace cv::client
