#pragma once
// The library opened on a home folder of its own for a whole benchmark
// run, removed after it.
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "library/interface/public/CorvantaLIB.h"

namespace cv::bench {

struct LibraryHome {
    std::string dir;
    // prefix: the folder's name before its random end; prepare: what the
    // folder holds before the library opens it (its "Data" folder is made).
    explicit LibraryHome(const std::string &prefix, const std::function<void(const std::string &dir)> &prepare = {}) {
        std::string tmpl = "/tmp/" + prefix + "XXXXXX";
        dir = mkdtemp(tmpl.data()) ? tmpl : std::string();
        std::filesystem::create_directories(dir + "/Data");
        if (prepare) prepare(dir);
        if (CVOpen(dir.c_str(), 0, 0) != 0) std::fprintf(stderr, "CVOpen failed\n");
    }
    ~LibraryHome() {
        CVClose();
        std::filesystem::remove_all(dir);
    }
    LibraryHome(const LibraryHome &) = delete;
    LibraryHome &operator=(const LibraryHome &) = delete;
};

}  // namespace cv::bench
