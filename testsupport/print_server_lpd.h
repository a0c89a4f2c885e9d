#pragma once
// For tests that print through the server: a real LPD server for the whole program,
// registered before the library so that the data folder's settings name its
// port.  Include it once per test program, before any test.
#include <string>

#include "testsupport/lpd_peer.h"
#include "testsupport/print_server_fixture.h"

namespace cv::server::testing {

inline cv::test::LpdPeer *gLpd = nullptr;

class LpdEnvironment : public ::testing::Environment {
public:
    // The queue keeps its jobs, so that they can be counted (LpdPeer); a
    // program that prints hundreds of labels sets this false before its
    // tests run.
    static inline bool keepJobs = true;
    void SetUp() override {
        gLpd = new cv::test::LpdPeer("CVPRINTER", keepJobs);
        ASSERT_TRUE(gLpd->started()) << "the LPD test server did not start: " << gLpd->startError();
        LibraryEnvironment::extraConf["LPDPort"] = std::to_string(gLpd->port);
        // Only the print's whole wait (PrintWaitMs) bounds the queue's answers.
        LibraryEnvironment::extraConf["LPDConnectTimeoutMs"] = std::to_string(cv::test::kGenerousWaitMs);
        LibraryEnvironment::extraConf["LPDAckTimeoutMs"] = std::to_string(cv::test::kGenerousWaitMs);
    }
    void TearDown() override {
        delete gLpd;
        gLpd = nullptr;
    }
};

inline ::testing::Environment *const kLpdEnvironment = ::testing::AddGlobalTestEnvironment(new LpdEnvironment);
inline ::testing::Environment *const kLibraryEnvironment =
    ::testing::AddGlobalTestEnvironment(new LibraryEnvironment);

}  // namespace cv::server::testing
