#include "library/storage/builtin_tables.h"

#include "platform/paths.h"

namespace cv {
// Creates the data folders; the table engine adds the built-in tables.
int createBuiltInTables(const std::string &dataPath) {
    std::string data = resolvePath(dataPath, "Data");
    makeDirs(data);
    makeDirs(resolvePath(data, "Old"));
    return 0;
}
}  // namespace cv
