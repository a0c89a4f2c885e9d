#pragma once
// A fresh data folder with the library opened on it, removed again (with
// its shared state) after each test.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "library/interface/public/CorvantaLIB.h"
#include "library/storage/engine_table_access.h"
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
    }
    void TearDown() override {
        CVClose();
        cv::globals().gpMemMapFR.reset();
        cv::globals().ghMutexFR.reset();
        std::filesystem::remove_all(dir_);
    }
    // Runs fn in another process of the same library, on open files of its
    // own (the tables this one keeps open are closed there first); fails
    // the test unless fn answers true.
    static void elsewhere(const std::function<bool()> &fn) {
        pid_t pid = fork();
        if (pid == 0) {
            cv::closeKeptTables();
            _exit(fn() ? 0 : 1);
        }
        int st = 0;
        waitpid(pid, &st, 0);
        ASSERT_TRUE(WIFEXITED(st) && WEXITSTATUS(st) == 0);
    }

    std::filesystem::path dir_;
};
