#pragma once
// A process locale whose decimal separator is the comma, for the tests of
// number reading.  A locale the machine has is used; otherwise the one the
// build made once with localedef (de_DE.UTF-8 from the "locales" package's
// sources, target cv_comma_locale) in the build folder's "locale", which
// LOCPATH points the C library at.  Nothing on the machine changes.  The end
// of the object puts the "C" locale back.
//
//   cv::test::CommaLocale comma;
//   ASSERT_EQ(comma.use(), "");   // "" once the comma locale is the process's
#include <clocale>
#include <cstdlib>
#include <string>

namespace cv::test {

class CommaLocale {
public:
    CommaLocale() = default;
    CommaLocale(const CommaLocale &) = delete;
    CommaLocale &operator=(const CommaLocale &) = delete;
    ~CommaLocale() {
        std::setlocale(LC_ALL, "C");
        if (built_) unsetenv("LOCPATH");
    }

    // Makes the comma locale the process's (LC_ALL); "" when done, else why not.
    std::string use() {
        for (const char *name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
            if (std::setlocale(LC_ALL, name) && decimalComma()) return {};
        setenv("LOCPATH", kBuilt, 1);
        built_ = true;
        if (std::setlocale(LC_ALL, "de_DE.UTF-8") && decimalComma()) return {};
        return std::string("the build made no de_DE.UTF-8 in ") + kBuilt +
               " (target cv_comma_locale; localedef needs the \"locales\" package's sources)";
    }

private:
    static constexpr const char *kBuilt = CV_BINARY_DIR "/locale";
    static bool decimalComma() { return std::localeconv()->decimal_point[0] == ','; }
    bool built_ = false;
};

}  // namespace cv::test
