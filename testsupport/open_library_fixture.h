#pragma once
// A fresh data folder with the library opened on it, removed again (with
// its shared-memory objects) after each test.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "library/interface/public/CorvantaLIB.h"
#include "library/storage/global_state.h"

class OpenLibraryTest : public ::testing::Test {
protected:
    void SetUp() override {
        CVClose();
        char tmpl[] = "/tmp/cv_exports_XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir_ = tmpl;
        std::filesystem::create_directories(dir_ / "Data");
        std::ofstream(dir_ / "Data" / "DnrTyp.txt") << "Volunteer=V,2\r\n";
        ASSERT_EQ(CVOpen(dir_.c_str(), 0, 0), 0);
        scope_ = cv::globals().gSharedScope;
    }
    void TearDown() override {
        CVClose();
        cv::globals().gpMemMapFR.reset();
        cv::globals().ghMutexFR.reset();
        if (!scope_.empty())
            for (auto &e : std::filesystem::directory_iterator("/dev/shm"))
                if (e.path().filename().string().rfind(scope_, 0) == 0) std::filesystem::remove(e.path());
        std::filesystem::remove_all(dir_);
    }
    std::filesystem::path dir_;
    std::string scope_;
};
