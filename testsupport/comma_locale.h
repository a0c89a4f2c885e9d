#pragma once
// A process locale whose decimal separator is the comma, for the tests of
// number reading.  A locale the machine has is used; otherwise localedef
// makes de_DE.UTF-8 (from the "locales" package's sources) in a folder of
// the test's own, and LOCPATH points the C library at it.  The end of the
// object puts the "C" locale back and removes the folder.
//
//   cv::test::CommaLocale comma;
//   ASSERT_EQ(comma.use(), "");   // "" once the comma locale is the process's
#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace cv::test {

class CommaLocale {
public:
    CommaLocale() = default;
    CommaLocale(const CommaLocale &) = delete;
    CommaLocale &operator=(const CommaLocale &) = delete;
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        if (dir_.empty()) return;
        unsetenv("LOCPATH");
        std::filesystem::remove_all(dir_);
    }

    // Makes the comma locale the process's (LC_ALL); "" when done, else why not.
    std::string use() {
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_ALL, name) && decimalComma()) return {};
        char folder[] = "/tmp/cvlocaleXXXXXX";
        if (!mkdtemp(folder)) return "no folder for the locale";
        dir_ = folder;
        const std::string made = dir_ + "/de_DE.UTF-8";
        // -c: a warning about the sources still writes the locale.
        const std::string command = "localedef -c -i de_DE -f UTF-8 '" + made + "' > /dev/null 2>&1";
        const int status = std::system(command.c_str());
        setenv("LOCPATH", dir_.c_str(), 1);
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") && decimalComma()) return {};
        return "localedef could not make de_DE.UTF-8 (status " + std::to_string(status) +
               "; the \"locales\" package holds its sources)";
    }

private:
    static bool decimalComma() { return std::localeconv()->decimal_point[0] == ','; }
    std::string dir_;
};

}  // namespace cv::test
