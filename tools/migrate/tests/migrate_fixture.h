#pragma once
// Data folders for the migration's tests: an old-layout product table made
// by the demo-data maker (rows E0001 and E0002), copied fresh for each
// test, and readers for what a run leaves behind.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "library/storage/table.h"
#include "platform/installation.h"
#include "platform/paths.h"
#include "testsupport/demo_site.h"
#include "testsupport/loopback.h"
#include "testsupport/test_dirs.h"
#include "tools/migrate/migrator.h"

namespace cv::migrate::testing {

namespace fs = std::filesystem;
using Files = std::map<std::string, std::string>;  // file name -> bytes
using Row = std::map<std::string, std::string>;    // column -> value

// Every file of folder whose name starts with prefix (all files when empty).
inline Files filesIn(const std::string &folder, const std::string &prefix = "") {
    Files out;
    std::error_code ec;
    for (const auto &e : fs::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name.rfind(prefix, 0) != 0) continue;
        readFile(e.path().string(), &out[name]);
    }
    return out;
}

// The rows of a table in the order of its first index, every column.
inline std::vector<Row> tableRows(const std::string &folder, const std::string &table = "AltPCode") {
    std::vector<Row> rows;
    int h = PliSAM_TableOpen(folder + "/", table);
    if (h < 0) return rows;
    std::vector<std::string> columns;
    ColumnDefStruct def;
    for (int i = 1; PliSAM_GetColumnDef(h, &def, i) == i; ++i) columns.push_back(def.ColName);
    for (int rc = PliSAM_FindFirst(h); rc >= 0; rc = PliSAM_FindNext(h)) {
        if (PliSAM_RowRead(h) != PL_NOERROR) break;
        Row r;
        for (const auto &c : columns) r[c] = PliSAM_GetColumn(h, c);
        rows.push_back(r);
    }
    PliSAM_TableClose(h);
    return rows;
}

inline int runCommand(const std::string &command) {
    int rc = std::system(command.c_str());
    return WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
}

// A data folder with the old-layout product table.
class DemoFolder {
public:
    DemoFolder() {
        static cv::testing::TempDir made;
        static bool ok = runCommand(std::string(CV_DEMO_DATA_PROGRAM) + " " + made.path() +
                                    " --old-altpcode >/dev/null") == 0;
        if (!ok) std::fprintf(stderr, "the demo-data maker failed in %s\n", made.path().c_str());
        fs::copy(made.path(), dir_.path(), fs::copy_options::recursive);
    }
    const std::string &root() const { return dir_.path(); }
    std::string data() const { return dir_.path() + "/Data"; }
    std::string solvane() const { return dir_.path() + "/Data/Old/Solvane"; }
    Files table() const { return filesIn(data(), "AltPCode."); }
    Installation installation(bool installing = true) const {
        Installation i;
        i.values["DataPath"] = dir_.path();
        if (installing) i.values["Installing"] = "";
        return i;
    }
    // The installation file for a program run.
    std::string installationFile(bool installing = true) const {
        std::string path = dir_.path() + "/installation.ini";
        writeFileAtomic(path, "DataPath=" + dir_.path() + "\n" + (installing ? "Installing=\n" : ""));
        return path;
    }

private:
    cv::testing::TempDir dir_;
};

// A print server on a free loopback port holding a data folder, stopped
// when this goes.  held() tells whether it opened the folder.
class PrintServer {
public:
    explicit PrintServer(const std::string &root) {
        pid_ = cv::test::startProgram({CV_SERVER_PROGRAM, "--data", root, "--port", std::to_string(port_.port()),
                                       "--bind", "127.0.0.1"});
        held_ = pid_ > 0 && cv::test::waitUntil([&] { return printServerHolds(root); });
    }
    ~PrintServer() { stop(); }
    PrintServer(const PrintServer &) = delete;
    PrintServer &operator=(const PrintServer &) = delete;
    bool held() const { return held_; }
    pid_t pid() const { return pid_; }
    // What a migration refused by this server says.
    std::string refusal(const std::string &root) const {
        return std::string(kServerRunning) + " The data folder " + root + " is in use by cvprintserver (process " +
               std::to_string(pid_) + "), which holds " + root + "/Config/cvprintserver.lck.";
    }
    void stop() {
        cv::test::stopProgram(pid_);
        pid_ = -1;
    }

private:
    const cv::test::PortReservation port_;
    pid_t pid_;
    bool held_ = false;
};

}  // namespace cv::migrate::testing
