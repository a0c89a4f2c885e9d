// Linked into every test program of cv_add_tests.  A set-up for the whole
// program (a ::testing::Environment, such as the LPD server or the data
// folder every test uses) or for a suite (SetUpTestSuite) that fails makes
// Google Test mark each test that follows "skipped", and ctest then counts
// the program's tests as skipped, not failed, though none of them ran.
// Each such test fails here instead, pointing at the set-up's own failure
// printed above it.
#include <gtest/gtest.h>

namespace {

class SetUpFailures : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo &) override {
        const ::testing::UnitTest &run = *::testing::UnitTest::GetInstance();
        if (run.ad_hoc_test_result().Failed())
            ADD_FAILURE() << "the program's set-up failed (see above), so this test did not run";
        else if (const ::testing::TestSuite *suite = run.current_test_suite();
                 suite && suite->ad_hoc_test_result().Failed())
            ADD_FAILURE() << "the suite's set-up failed (see above), so this test did not run";
    }
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new SetUpFailures);
    return true;
}();

}  // namespace
