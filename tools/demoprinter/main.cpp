// cvdemoprinter: the demo printer of a fresh installation.  An LPD queue on
// loopback that keeps every job as a file.
//   cvdemoprinter FOLDER [PORT] [QUEUE]
#include <csignal>
#include <cstdio>
#include <string>

#include "common/command_line.h"
#include "tools/demoprinter/lpd_receiver.h"

namespace {
// Set before the handlers are installed, so a signal always finds the receiver; stop() only stores
// an atomic flag, which run() sees within its poll wait.
cv::demo::LpdReceiver *g_receiver = nullptr;
void onSignal(int) {
    if (g_receiver) g_receiver->stop();
}
}  // namespace

int main(int argc, char **argv) {
    cv::demo::ReceiverOptions opt;
    cv::CommandLine cl("cvdemoprinter",
                       "The demo printer: an LPD queue on 127.0.0.1 that keeps every job as a file in FOLDER.\n"
                       "PORT 0 (the default) takes any free port; QUEUE is CVPRINTER unless given.");
    cl.positional("FOLDER", &opt.folder);
    cl.positionalNumber("PORT", &opt.port, 0, 65535, false);
    cl.positional("QUEUE", &opt.queue, false);
    // A non-negative result from parse ends the program with that code before anything is bound.
    if (int rc = cl.parse(argc, argv); rc >= 0) return rc;
    cv::demo::LpdReceiver receiver(opt);
    std::string error;
    if (!receiver.start(&error)) {
        std::fprintf(stderr, "cvdemoprinter: %s\n", error.c_str());
        return 1;
    }
    g_receiver = &receiver;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::signal(SIGHUP, onSignal);
    // The port printed is the one start() bound, which differs from PORT when PORT is 0.
    std::printf("Demo printer: queue %s on 127.0.0.1:%d, jobs kept in %s\n", opt.queue.c_str(), receiver.port(),
                opt.folder.c_str());
    // Flushed so that a reader on a pipe sees the line before run() blocks.
    std::fflush(stdout);
    receiver.run();
    return 0;
}
