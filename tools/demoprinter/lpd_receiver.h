#pragma once
// A small LPD receiver (RFC 1179, "receive a printer job" only) that keeps
// each job's data file as a file of its own: the demo printer of a fresh
// installation, which needs no hardware and lets the operator look at every
// label the system printed.
//
// Jobs land in <folder>/job-<n>.<extension>, n counting on from the files
// already there.  Only the named queue is accepted.
#include <atomic>
#include <string>

namespace cv::demo {

struct ReceiverOptions {
    std::string folder;             // where jobs are kept
    std::string queue = "CVPRINTER";
    std::string extension = "zpl";
    std::string bindAddress = "127.0.0.1";
    int port = 0;                   // 0: any free port
    int idleTimeoutMs = 10000;      // a silent peer is dropped
    size_t maxJobBytes = 16 << 20;  // larger jobs are refused
};

class LpdReceiver {
public:
    explicit LpdReceiver(ReceiverOptions options);
    ~LpdReceiver();
    // Binds and listens; false with a message in *error.
    bool start(std::string *error);
    int port() const { return port_; }
    // Serves connections one at a time until stop() is called.
    void run();
    void stop() { stopping_ = true; }
    int jobsReceived() const { return jobs_; }

private:
    void serve(int fd);
    std::string nextJobPath();
    ReceiverOptions opt_;
    int listenFd_ = -1;
    int port_ = 0;
    std::atomic<bool> stopping_{false};
    std::atomic<int> jobs_{0};
};

}  // namespace cv::demo
