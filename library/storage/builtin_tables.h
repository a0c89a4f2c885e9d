#pragma once
// The folders and built-in tables that opening the library creates when
// they are missing.
#include <string>
#include <vector>

namespace cv {
// Creates "Data/", "Data/Old/" and every missing built-in table below the
// data folder (dataPath ends in "/").  Returns a library result code.
int createBuiltInTables(const std::string &dataPath);

struct BuiltInTable {
    std::string folder;  // below "Data/": "" or "Old"
    std::string name;
    std::string definition;
};
// In the order they are created.
std::vector<BuiltInTable> builtInTables();
std::string currentProductDefinition();
std::string olderProductDefinition(const std::string &table);
}  // namespace cv
