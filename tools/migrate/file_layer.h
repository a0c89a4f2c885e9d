#pragma once
// The file operations of the migration, behind one small interface so that
// tests can make any one of them fail.
//
// Every call that reads, makes, moves or removes is one operation.
// FaultyFileLayer fails the n-th operation (from 1) once and passes every
// other one to the real files, so a test can walk a fault through every
// step of a run.  The two questions (exists, isDir) always answer truly: a
// wrong answer is not a failure the migration could see.
#include <string>
#include <string_view>

namespace cv::migrate {

class FileLayer {
public:
    virtual ~FileLayer() = default;
    virtual bool exists(const std::string &path) = 0;
    virtual bool isDir(const std::string &path) = 0;
    // Creates one folder (its parent must exist); true when it exists after.
    virtual bool makeDir(const std::string &path) = 0;
    virtual bool readFile(const std::string &path, std::string *content) = 0;
    // Creates or empties path and writes content to disk.
    virtual bool writeFile(const std::string &path, std::string_view content) = 0;
    // Opens source first (a missing source creates nothing), then creates
    // target and copies in blocks of 65536 bytes, synced to disk.
    virtual bool copyFile(const std::string &source, const std::string &target) = 0;
    // Replaces target when it exists.
    virtual bool rename(const std::string &from, const std::string &to) = 0;
    virtual bool remove(const std::string &path) = 0;
    virtual bool removeDir(const std::string &path) = 0;
};

class PosixFileLayer : public FileLayer {
public:
    bool exists(const std::string &path) override;
    bool isDir(const std::string &path) override;
    bool makeDir(const std::string &path) override;
    bool readFile(const std::string &path, std::string *content) override;
    bool writeFile(const std::string &path, std::string_view content) override;
    bool copyFile(const std::string &source, const std::string &target) override;
    bool rename(const std::string &from, const std::string &to) override;
    bool remove(const std::string &path) override;
    bool removeDir(const std::string &path) override;
};

class FaultyFileLayer : public FileLayer {
public:
    // failAt 0 never fails.
    explicit FaultyFileLayer(int failAt) : failAt_(failAt) {}
    int operations() const { return count_; }
    bool fired() const { return failAt_ > 0 && count_ >= failAt_; }

    bool exists(const std::string &p) override { return real_.exists(p); }
    bool isDir(const std::string &p) override { return real_.isDir(p); }
    bool makeDir(const std::string &p) override { return step() && real_.makeDir(p); }
    bool readFile(const std::string &p, std::string *c) override { return step() && real_.readFile(p, c); }
    bool writeFile(const std::string &p, std::string_view c) override { return step() && real_.writeFile(p, c); }
    bool copyFile(const std::string &s, const std::string &t) override { return step() && real_.copyFile(s, t); }
    bool rename(const std::string &f, const std::string &t) override { return step() && real_.rename(f, t); }
    bool remove(const std::string &p) override { return step() && real_.remove(p); }
    bool removeDir(const std::string &p) override { return step() && real_.removeDir(p); }

private:
    bool step() { return ++count_ != failAt_; }
    int failAt_;
    int count_ = 0;
    PosixFileLayer real_;
};

}  // namespace cv::migrate
