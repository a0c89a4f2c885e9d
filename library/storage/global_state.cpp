/*
 * Keeps the library's one GlobalStruct as a function-local static, and looks up donation codes and
 * data-folder paths.
 */
#include "library/storage/global_state.h"

#include <algorithm>

#include "platform/paths.h"

namespace cv {

GlobalStruct &globals() {
    static GlobalStruct g;
    return g;
}

int donationTypeIndex(const GlobalStruct &g, char code) {
    // Only the first gDnrTypCnt codes count, clamped to 0 and to the string's length.
    const size_t count = std::min(static_cast<size_t>(std::max(g.gDnrTypCnt, 0)), g.gDnrTypCode.size());
    const size_t at = g.gDnrTypCode.substr(0, count).find(code);
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

std::string homePath(const std::string &relative) { return resolvePath(globals().gHomeDir, relative); }

}  // namespace cv
