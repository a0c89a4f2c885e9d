// cvprintserver: the print server.
//
//   cvprintserver [--data DIR] [--port N] [--bind ADDRESS]
//
// The data folder is DataPath of the installation settings unless --data
// names one; the port is Port of "Config/CVPrintServer.ini" (section
// "CVPrtSrvr") unless --port names one.  Runs in the foreground until
// SIGINT or SIGTERM.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "common/cipher.h"
#include "platform/installation.h"
#include "server/dispatcher.h"
#include "CorvantaLIB.h"
#include "server/library_lock.h"
#include "server/listener.h"
#include "server/settings.h"

using namespace cv::server;

int main(int argc, char **argv) {
    std::string data, bind;
    int port = -1;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--data" && i + 1 < argc) {
            data = argv[++i];
        } else if (a == "--port" && i + 1 < argc) {
            port = std::atoi(argv[++i]);
        } else if (a == "--bind" && i + 1 < argc) {
            bind = argv[++i];
        } else {
            std::fprintf(stderr, "usage: cvprintserver [--data DIR] [--port N] [--bind ADDRESS]\n");
            return 2;
        }
    }
    auto inst = cv::readInstallation();
    if (data.empty()) {
        if (!inst || inst->dataPath().empty()) {
            std::fprintf(stderr, "cvprintserver: no data folder (installation file %s, or --data)\n",
                         cv::installationFile().c_str());
            return 1;
        }
        data = inst->dataPath();
    }
    cv::loadCipherTables(data);
    ServerSettings settings = loadSettings(data);
    if (inst) settings.buildNumber = inst->value("BuildNumber");
    if (port >= 0) settings.port = port;
    if (!bind.empty()) settings.bindAddress = bind;

    // Signals are taken by sigwait below; every thread inherits the mask.
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    std::signal(SIGPIPE, SIG_IGN);

    int rc = CVOpen(data.c_str(), 1, settings.exportFiles ? 1 : 0);
    if (rc != 0) {
        const char *text = CVGetErrDesc(static_cast<uint16_t>(rc));
        std::fprintf(stderr, "cvprintserver: the library did not open %s: %d %s\n", data.c_str(), rc,
                     text ? text : "");
        return 1;
    }
    Dispatcher dispatcher(settings);
    Listener listener(dispatcher, ListenerOptions{settings.bindAddress, settings.port, settings.idleSeconds,
                                                  settings.maxConnections});
    std::string error;
    if (!listener.start(&error)) {
        std::fprintf(stderr, "cvprintserver: %s\n", error.c_str());
        CVClose();
        return 1;
    }
    std::fprintf(stderr, "cvprintserver: listening on %s:%d, data %s\n", settings.bindAddress.c_str(),
                 listener.port(), data.c_str());
    int sig = 0;
    sigwait(&set, &sig);
    std::fprintf(stderr, "cvprintserver: stopping (signal %d)\n", sig);
    listener.stop();
    {
        LibraryLock lock(libraryMutex());
        CVClose();
    }
    return 0;
}
