#pragma once
// The rules of the log-in and connection dialogs, kept apart from the
// widgets so that tests can drive them: digit filtering of the address
// edits, padding, the composed address, and when local mode is offered.
#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace cv::client {

// Removes every character that is not a digit; *removed tells whether one
// was.
std::u16string digitsOnly(const std::u16string &text, bool *removed);
// Leading zeros up to width ("7" -> "007"; longer texts stay as they are).
std::u16string padLeft(const std::u16string &text, size_t width);
// The port as the address edits show it: the number without the leading
// zeros it is stored with ("07412" -> "7412"; "" stays "").
std::u16string portShown(const std::u16string &port);
// The address as people write it: each octet without the leading zeros it
// is stored with ("127.000.000.001" -> "127.0.0.1").
std::u16string shownAddress(const std::u16string &address);
// "127.000.000.001" from four octet texts, each padded to three digits.
std::u16string composeAddress(const std::array<std::u16string, 4> &octets);
// The four octet texts of a composed address (characters 1-3, 5-7, 9-11,
// 13-15); missing characters give shorter texts.
std::array<std::u16string, 4> splitAddress(const std::u16string &address);

// This machine's IPv4 addresses, each as a composed address with three
// digits an octet, from its network interfaces (the host name resolves to a
// loop-back address on many systems, so it tells nothing).
std::vector<std::u16string> ownAddresses();
// The address shown for this machine: the first non-loop-back interface
// address, else the first one, else "No. IP Address".
std::u16string machineAddress();

// Local mode is offered only on a "Client" installation, when the typed
// address and port name this machine's own print server: the address a
// loop-back one (first octet 127, last neither 000 nor above 255) or one of
// this machine's own, and the port ownPort, this machine's server's `Port`
// (compared as numbers, "06001" is 6001).  A loop-back address with another
// port is a remote server on this machine (a central server beside the
// workstation's own, as in the demo).  When ownPort is no port number the
// address alone decides.
bool isLocalModeCandidate(const std::u16string &serverType, const std::array<std::u16string, 4> &octets,
                          const std::u16string &port, const std::vector<std::u16string> &own,
                          const std::u16string &ownPort);

// The version shown in the window title: the text from the tenth character
// after the first ":" up to, not including, the first "["; empty when there
// is no "[" or it comes before that character.
std::u16string versionFromReply(const std::u16string &reply);
// "Corvanta Standalone v" or "Corvanta Client v" and the version; in local
// mode after kLocalModeTitle, so that the operator sees at every moment that
// what is changed here does not last.  It comes first and is short: a
// title bar too narrow for the whole caption cuts it (openbox cuts its
// middle), and the caption fits the main window's narrowest title bar.
inline constexpr std::u16string_view kLocalModeTitle = u"Local Mode, changes not kept - ";
std::u16string windowTitle(const std::u16string &serverType, const std::u16string &version, bool localMode);

}  // namespace cv::client
