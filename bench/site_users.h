#pragma once
// The users of a demo site padded for a benchmark: deleted users first,
// then users that act ("WS0000" ...), each with SUPER's level and rights.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "library/storage/password.h"
#include "library/storage/user_file.h"
#include "platform/file_io.h"

namespace cv::bench {

inline std::string actingId(int i) {
    char id[16];
    std::snprintf(id, sizeof id, "WS%04d", i);
    return id;
}

// Pads the demo folder's user file to `total` users: deleted users, then
// `acting` users with SUPER's level and rights and `password`.
inline bool padUsers(const std::string &dir, int total, int acting, const std::string &password) {
    const std::string folder = dir + "/Config";
    UserRecStruct super;
    int onFile = 0;
    {
        auto file = cv::UserFile::open(folder, cv::UserFile::Access::kRead);
        if (!file || file->find("SUPER", &super) < 0) return false;
        onFile = file->count();
    }
    const int deleted = total - onFile - acting;
    if (deleted < 0) return false;
    // The verifiers are slow on purpose: made on every core.
    std::vector<std::string> verifiers(static_cast<size_t>(acting));
    std::vector<std::thread> makers;
    const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    for (int t = 0; t < cores; ++t)
        makers.emplace_back([&, t] {
            for (int i = t; i < acting; i += cores)
                verifiers[static_cast<size_t>(i)] = cv::makeVerifier(actingId(i), password);
        });
    for (auto &m : makers) m.join();
    std::string lines;
    for (int i = 0; i < deleted; ++i) {
        UserRecStruct u = super;
        char id[16];
        std::snprintf(id, sizeof id, "GONE%05d", i);
        CV_SET_FIELD(u, UserID, id);
        CV_SET_FIELD(u, Paswrd, "$AAAAAAAAA");
        CV_SET_FIELD(u, Memo, "Inactive deleted");
        lines += cv::encodeUserLine(u);
    }
    for (int i = 0; i < acting; ++i) {
        UserRecStruct u = super;
        CV_SET_FIELD(u, UserID, actingId(i));
        CV_SET_FIELD(u, Paswrd, verifiers[static_cast<size_t>(i)]);
        lines += cv::encodeUserLine(u);
    }
    const int fd = ::open(cv::userFilePath(folder).c_str(), O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool ok = cv::writeAllAt(fd, lines.data(), lines.size(), static_cast<off_t>(onFile) * cv::kUserLineSize);
    ::close(fd);
    return ok;
}

}  // namespace cv::bench
