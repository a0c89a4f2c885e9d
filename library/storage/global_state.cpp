#include "library/storage/global_state.h"

#include "platform/paths.h"

namespace cv {

GlobalStruct &globals() {
    static GlobalStruct g;
    return g;
}

std::string homePath(const std::string &relative) { return resolvePath(globals().gHomeDir, relative); }

}  // namespace cv
