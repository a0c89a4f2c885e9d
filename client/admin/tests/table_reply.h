#pragma once
// A scripted print server's answer to the library's table walk: "RGE"/"RNX"
// over rows in key order on column 0.
#include <string>
#include <vector>

#include "protocol/wire.h"
#include "testsupport/scripted_server.h"

namespace cv::client::test {

inline const std::string kEnd = "ERR,\"211\",\"ISAM - Read past end of file\"";

inline ScriptedServer::Reply tableReply(const std::vector<std::vector<std::string>> &rows,
                                        const std::string &request) {
    cv::wire::RequestText r;
    if (!cv::wire::parseRequestText(request, &r)) return {"ERR,\"700\",\"Malformed request\""};
    std::string key = cv::wire::splitEscapedList(r.fields[2])[0];
    size_t i = 0;
    while (i < rows.size() && rows[i][0] < key) ++i;
    if (r.verb == "RNX") ++i;
    if (i >= rows.size()) return {kEnd};
    return {cv::wire::recordReply(std::to_string(rows[i].size()), "names", rows[i])};
}

}  // namespace cv::client::test
