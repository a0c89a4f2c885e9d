// Linked into every test program of cv_add_tests.  A program a test
// started (testsupport/programs.h) and left running when the test program
// ends, after its environments' tear-down, fails the run here, naming it;
// it is ended then, with what it started (SIGTERM, SIGKILL past a bound),
// so that nothing outlives the test program (a server left listening,
// holding ctest's output) nor what a killed server leaves.
#include <gtest/gtest.h>

#include "testsupport/programs.h"

namespace {

class LeftPrograms : public ::testing::EmptyTestEventListener {
    void OnEnvironmentsTearDownEnd(const ::testing::UnitTest &) override {
        for (const std::string &name : cv::test::endLeftPrograms())
            ADD_FAILURE() << "a program this test program started is left running at its end: " << name;
    }
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new LeftPrograms);
    return true;
}();

}  // namespace
