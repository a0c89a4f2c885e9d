// From log-in to a ready main window: the log-in request, the user's record
// and the whole session set-up (users, 64 printers and their offsets,
// print-server settings, statement tables, lookup lists, licences, the
// default-test switches), against a real print server whose data folder
// holds 10,000 products and 64 ports.  Goal: at most 1 s.  The widgets'
// share (filling one list and showing menu items) is left out: it sends no
// request.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/main/session_setup.h"
#include "testsupport/loopback.h"

namespace {

using namespace cv::client;

struct QuietUi : SetupUi {
    int boxes = 0;
    void errorBox(const std::u16string &) override { ++boxes; }
    bool openChangePassword() override { return false; }
};

class Site {
public:
    bool start() {
        dir_ = "/tmp/cvloginbench" + std::to_string(getpid());
        std::filesystem::remove_all(dir_);
        port_ = cv::test::freeTcpPort();
        std::string make = std::string(CV_BINARY_DIR) + "/tools/demodata/cv_make_demo_data " + dir_ + " --port " +
                           std::to_string(port_) + " --lpd-port " + std::to_string(cv::test::freeTcpPort()) +
                           " > /dev/null";
        if (std::system(make.c_str()) != 0) return false;
        pid_ = fork();
        if (pid_ == 0) {
            std::string exe = std::string(CV_BINARY_DIR) + "/server/cvprintserver";
            std::string p = std::to_string(port_);
            execl(exe.c_str(), exe.c_str(), "--data", dir_.c_str(), "--port", p.c_str(), (char *)nullptr);
            _exit(127);
        }
        for (int i = 0; i < 100 && !cv::test::tcpListening(port_); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        gRemoteIP = u"127.000.000.001";
        gRemotePort = fromWire(std::to_string(port_));
        gClientDir = fromWire(CV_SOURCE_DIR "/client");
        return cv::test::tcpListening(port_) && logIn() && fill();
    }
    ~Site() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
        }
        std::filesystem::remove_all(dir_);
    }

    // As the log-in dialog does it.
    static bool logIn() {
        gSecurityLvl.clear();
        if (LogInUser(u"ADMIN", u"Demo2025")[0] != u"ACK") return false;
        gUserID = u"ADMIN";
        gUserPassword = u"Demo2025";
        TStringArray rec = GetUser(u"ADMIN");
        if (rec.size() < 13 || rec[0] == u"ERROR") return false;
        gSecurityLvl = rec[6];
        gMenuSet = rec[12];
        return true;
    }

private:
    // 10,000 products and 64 printer ports through the client's own requests.
    static bool fill() {
        TStringArray2D products;
        for (int i = 0; i < 10000; ++i) {
            char code[8], key[16];
            std::snprintf(code, sizeof code, "E%04d", i);
            std::snprintf(key, sizeof key, "%012d", i);
            TStringArray row(38);
            row[0] = fromWire(code);
            row[1] = fromWire(key);
            row[2] = u"RED BLOOD CELLS";
            row[35] = u"42";
            row[36] = u"D";
            row[37] = u"1";
            products.push_back(row);
        }
        if (SetProducts(products)[0] == u"ERROR") return false;
        for (int p = 1; p <= 64; ++p) {
            PortStruct port{fromWire(std::to_string(p)), u"127.0.0.1", u"Bench printer", u"9600", u"3", u"0",
                            u"0", u"0", u"6"};
            if (!SetPortDefinition(port).empty()) return false;
        }
        return GetPortList().size() == 64;
    }

    std::string dir_;
    int port_ = 0;
    pid_t pid_ = -1;
};

void BM_LogInToReadyWindow(benchmark::State &state) {
    static Site site;
    static bool started = site.start();
    if (!started) {
        state.SkipWithError("the print server or its data did not start");
        return;
    }
    SessionData session;
    LabelState label;
    SetupOptions options;
    options.today = localNow().date;
    for (auto _ : state) {
        QuietUi ui;
        if (!Site::logIn()) {
            state.SkipWithError("log-in failed");
            return;
        }
        if (setUpSession(session, label, options, ui) != SetupOutcome::kReady || ui.boxes != 0) {
            state.SkipWithError("the session was not built");
            return;
        }
    }
    state.counters["ports"] = static_cast<double>(session.gPortList.size());
}
BENCHMARK(BM_LogInToReadyWindow)->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
