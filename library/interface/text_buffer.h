#pragma once
// A library-owned result text: valid until the next call of the same export.
#include <string>

namespace cv {
class TextBuffer {
public:
    const char *set(std::string text) {
        text_ = std::move(text);
        return text_.c_str();
    }

private:
    std::string text_;
};
}  // namespace cv
