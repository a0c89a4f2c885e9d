/*
 * Parses port numbers and dotted IPv4 addresses, and works out where a log-in goes using only the
 * installation file's ServerPort, RemoteIP and RemotePort. serverAddresses takes the local port
 * through localServerPort and, for a central installation, validates the central address and port.
 * The values of the operator-written files are compared in parsed form and only ever produce
 * "told" messages; they never fill the result. The first bad installation value sets error and
 * returns, leaving the later fields at their defaults.
 */
#include "common/server_addresses.h"

#include <charconv>

namespace cv {

std::optional<int> portNumber(std::string_view text) {
    // At most five digits keeps from_chars within int. "08080" gives 8080, while "0" and "65536"
    // fall outside the range.
    if (text.empty() || text.size() > 5) return std::nullopt;
    for (char c : text)
        if (c < '0' || c > '9') return std::nullopt;
    int port = 0;
    std::from_chars(text.data(), text.data() + text.size(), port);
    if (port < 1 || port > 65535) return std::nullopt;
    return port;
}

std::string badPortMessage(const std::string &file, const std::string &key, const std::string &value) {
    return key + "=" + value + " of " + file + " is no port number (1 to 65535)";
}

std::optional<std::string> paddedAddress(std::string_view text) {
    std::string out;
    for (int part = 0; part < 4; ++part) {
        if (part) {
            if (text.empty() || text[0] != '.') return std::nullopt;
            text.remove_prefix(1);
            out += '.';
        }
        size_t n = 0;
        while (n < text.size() && n < 4 && text[n] >= '0' && text[n] <= '9') ++n;
        if (n == 0 || n > 3) return std::nullopt;
        int value = 0;
        std::from_chars(text.data(), text.data() + n, value);
        if (value > 255) return std::nullopt;
        out += std::string(3 - n, '0') + std::string(text.substr(0, n));
        text.remove_prefix(n);
    }
    if (!text.empty()) return std::nullopt;
    return out;
}

std::optional<int> localServerPort(const Installation &installation, const std::string &installationFile,
                                   std::string *error) {
    const std::optional<std::string> serverPort = installation.get("ServerPort");
    // Only a missing key takes the default. A key that is present but empty is no port and sets
    // *error.
    if (!serverPort) return kDefaultServerPort;
    const std::optional<int> port = portNumber(*serverPort);
    if (!port) *error = badPortMessage(installationFile, "ServerPort", *serverPort);
    return port;
}

namespace {
const char *kWhy = " (the operators' group writes that file, so it never decides where a password goes)";
}

ServerAddresses serverAddresses(const Installation &installation, const std::string &installationFile,
                                const SharedAddressValues &shared, bool central) {
    ServerAddresses a;
    const bool serverPort = installation.has("ServerPort");
    const std::optional<int> own = localServerPort(installation, installationFile, &a.error);
    if (!own) return a;
    a.localPort = *own;
    const std::string local = std::to_string(a.localPort);
    // The comparison is made on the parsed number, so "05500" matches 5500 and is not told. A
    // value that is no port parses to nullopt and is always told.
    if (shared.serverIniPort && !shared.serverIniPort->empty() && portNumber(*shared.serverIniPort) != a.localPort)
        a.told.push_back("Port=" + *shared.serverIniPort + " of " + shared.serverIniFile +
                         " is not used: this machine's print server is reached at port " + local +
                         (serverPort ? ", as ServerPort of " + installationFile + " says"
                                     : ", the port it takes while ServerPort of " + installationFile + " names none") +
                         kWhy);
    if (!central) return a;

    const std::optional<std::string> ip = installation.get("RemoteIP");
    const std::optional<std::string> port = installation.get("RemotePort");
    // A key that is missing or empty counts as unset. centralIP then stays empty and centralPort
    // stays 0.
    if (!ip || ip->empty() || !port || port->empty()) {
        // What the shared file holds, as it holds it: the file is
        // enciphered, and an administrator upgrading a site that routed by
        // it copies these into the installation file.
        std::vector<std::string> held;
        if (shared.remoteIP && !shared.remoteIP->empty()) held.push_back("RemoteIP=" + *shared.remoteIP);
        if (shared.remotePort && !shared.remotePort->empty()) held.push_back("RemotePort=" + *shared.remotePort);
        const std::string unused = held.empty()      ? "RemoteIP and RemotePort of " + shared.clientIniFile + " are"
                                   : held.size() == 1 ? held[0] + " of " + shared.clientIniFile + " is"
                                                      : held[0] + " and " + held[1] + " of " + shared.clientIniFile +
                                                            " are";
        a.told.push_back("The central print server's address is not set: the administrator sets RemoteIP and "
                         "RemotePort in " +
                         installationFile + "; " + unused + " not used" + kWhy);
        return a;
    }
    // The address is checked before the port, so a bad RemoteIP is reported even when RemotePort
    // is also bad. Messages already in told stay there.
    const std::optional<std::string> padded = paddedAddress(*ip);
    if (!padded) {
        a.error = "RemoteIP=" + *ip + " of " + installationFile + " is no IPv4 address (four numbers 0 to 255)";
        return a;
    }
    const std::optional<int> number = portNumber(*port);
    if (!number) {
        a.error = badPortMessage(installationFile, "RemotePort", *port);
        return a;
    }
    a.centralIP = *padded;
    a.centralPort = *number;
    if (shared.remoteIP && !shared.remoteIP->empty() && paddedAddress(*shared.remoteIP) != a.centralIP)
        a.told.push_back("RemoteIP=" + *shared.remoteIP + " of " + shared.clientIniFile +
                         " is not used: the central print server is " + a.centralIP + ", as RemoteIP of " +
                         installationFile + " says" + kWhy);
    if (shared.remotePort && !shared.remotePort->empty() && portNumber(*shared.remotePort) != a.centralPort)
        a.told.push_back("RemotePort=" + *shared.remotePort + " of " + shared.clientIniFile +
                         " is not used: the central print server is reached at port " +
                         std::to_string(a.centralPort) + ", as RemotePort of " + installationFile + " says" + kWhy);
    return a;
}

}  // namespace cv
