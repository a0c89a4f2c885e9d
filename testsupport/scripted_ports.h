#pragma once
// Ports and offsets of a scripted print server, for the tests of the
// windows that read and change them: "GPT" and "GXY" answer from the maps
// (a port not in them is not defined), "SPT" and "SXY" and every print
// request are recorded and answered as the test says.
#include <map>
#include <string>
#include <vector>

#include "protocol/wire.h"
#include "testsupport/scripted_server.h"

namespace cv::client::test {

struct ScriptedPorts {
    // Port number -> the seven fields of its GPT answer.
    std::map<int, std::vector<std::string>> ports;
    // Port number -> X and Y.
    std::map<int, std::pair<std::string, std::string>> offsets;
    std::string portListFailure;  // when set: the error reply of every GPT
    std::string sptReply = "ACK", sxyReply = "ACK", printReply = "ACK";
    std::vector<std::string> sent;  // every request but GPT and GXY, in order

    void attach(ScriptedServer &server) {
        server.setHandler([this](const ScriptedServer::Request &q) { return answer(q.text); });
    }

    ScriptedServer::Reply answer(const std::string &text) {
        const std::string verb = text.substr(0, 3);
        if (verb == "GPT" || verb == "GXY") {
            int port = std::atoi(text.c_str() + 5);
            if (verb == "GPT" && !portListFailure.empty()) return {portListFailure};
            if (verb == "GPT" && ports.count(port)) return {wire::dataReply(ports[port], true)};
            if (verb == "GXY" && offsets.count(port))
                return {wire::dataReply({std::to_string(port), offsets[port].first, offsets[port].second}, true)};
            return {"ERR,\"071\",\"Port not defined\""};
        }
        sent.push_back(text);
        if (verb == "SPT") return {sptReply};
        if (verb == "SXY") return {sxyReply};
        return {printReply};
    }
};

}  // namespace cv::client::test
