#pragma once
// The folders and built-in tables that opening the library creates when
// they are missing.
#include <string>

namespace cv {
// Creates "Data/", "Data/Old/" and every missing built-in table below the
// data folder (dataPath ends in "/").  Returns a library result code.
int createBuiltInTables(const std::string &dataPath);
}  // namespace cv
