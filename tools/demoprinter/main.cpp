// cvdemoprinter: the demo printer of a fresh installation.  An LPD queue on
// loopback that keeps every job as a file.
//   cvdemoprinter FOLDER [PORT] [QUEUE]
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "tools/demoprinter/lpd_receiver.h"

namespace {
cv::demo::LpdReceiver *g_receiver = nullptr;
void onSignal(int) {
    if (g_receiver) g_receiver->stop();
}
}  // namespace

int main(int argc, char **argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cvdemoprinter FOLDER [PORT] [QUEUE]\n");
        return 2;
    }
    cv::demo::ReceiverOptions opt;
    opt.folder = argv[1];
    if (argc > 2) opt.port = std::atoi(argv[2]);
    if (argc > 3) opt.queue = argv[3];
    cv::demo::LpdReceiver receiver(opt);
    std::string error;
    if (!receiver.start(&error)) {
        std::fprintf(stderr, "cvdemoprinter: %s\n", error.c_str());
        return 1;
    }
    g_receiver = &receiver;
    std::signal(SIGINT, onSignal);
    std::signal(SIGTERM, onSignal);
    std::printf("Demo printer: queue %s on 127.0.0.1:%d, jobs kept in %s\n", opt.queue.c_str(), receiver.port(),
                opt.folder.c_str());
    std::fflush(stdout);
    receiver.run();
    return 0;
}
