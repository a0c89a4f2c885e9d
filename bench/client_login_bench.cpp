// From log-in to a ready main window: the log-in request, the user's record
// and the whole session set-up (users, 64 printers and their offsets,
// print-server settings, statement tables, lookup lists, licences, the
// default-test switches), against a real print server whose data folder
// holds 10,000 products and 64 ports.  Goal: at most 1 s.  The widgets'
// share (filling one list and showing menu items) is left out: it sends no
// request.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/model/session_setup.h"
#include "testsupport/demo_site.h"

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
        if (!site_.start("loginbench", "", false)) return false;
        site_.pointClient();
        gClientDir = fromWire(CV_SOURCE_DIR "/client");
        return logIn() && fill();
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

    cv::test::DemoSite site_;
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
