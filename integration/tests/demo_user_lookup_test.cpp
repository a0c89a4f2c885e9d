// The demo data's users as the library finds them: the user file decoded
// once and kept answers every lookup as a read of the file line by line
// does, for each user on file and for IDs that are not there, on the first
// lookup and on those served from what was kept.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "common/cipher.h"
#include "library/storage/result_codes.h"
#include "library/storage/user_file.h"
#include "library/storage/users.h"

namespace cv {
namespace {

struct Answer {
    int index = -1;
    std::string record;  // the record text, "" when not found
    bool operator==(const Answer &) const = default;
};

// The first line holding exactly that ID, decoding every line in turn.
Answer lineByLine(const std::string &bytes, const std::string &id) {
    for (size_t i = 0; (i + 1) * kUserLineSize <= bytes.size(); ++i) {
        UserRecStruct u;
        decodeUserLine(std::string_view(bytes).substr(i * kUserLineSize, kUserLineSize), &u);
        if (CV_FIELD(u, UserID) == id) return {static_cast<int>(i), userRecordText(u)};
    }
    return {};
}

Answer throughTheLibrary(const std::string &folder, const std::string &id) {
    UserRecStruct u;
    std::memset(&u, 0, sizeof u);
    CV_SET_FIELD(u, UserID, id);
    int index = -1;
    if (userFind(folder, &u, &index) != kOk) return {index, ""};
    return {index, userRecordText(u)};
}

TEST(DemoUsers, EveryLookupAnswersAsTheFileReadLineByLine) {
    char tmpl[] = "/tmp/cvdemo_users_XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    const std::string cmd = std::string(CV_BINARY_DIR) + "/tools/demodata/cv_make_demo_data " + dir + " > /dev/null";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const CipherTables builtIn = cipherTables();
    ASSERT_TRUE(loadCipherTables(dir));
    const std::string folder = dir + "/Config";
    std::stringstream bytes;
    bytes << std::ifstream(userFilePath(folder), std::ios::binary).rdbuf();

    std::vector<std::string> asked;
    for (size_t i = 0; (i + 1) * kUserLineSize <= bytes.str().size(); ++i) {
        UserRecStruct u;
        decodeUserLine(bytes.str().substr(i * kUserLineSize, kUserLineSize), &u);
        const std::string id = CV_FIELD(u, UserID);
        std::string lower = id;
        for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        for (const std::string &q : {id, lower, id + " ", " " + id, id.substr(0, id.size() - 1)}) asked.push_back(q);
    }
    ASSERT_GE(asked.size(), 9u * 5) << "the demo's users";
    asked.insert(asked.end(), {"", "NOBODY", "ADMIN2"});

    for (int round = 1; round <= 2; ++round) {
        for (const std::string &id : asked) {
            SCOPED_TRACE("'" + id + "', round " + std::to_string(round));
            const Answer expected = lineByLine(bytes.str(), id);
            EXPECT_EQ(throughTheLibrary(folder, id), expected);
            auto file = UserFile::open(folder, UserFile::Access::kRead);
            ASSERT_TRUE(file);
            UserRecStruct u;
            const int index = file->find(id, &u);
            EXPECT_EQ(index, expected.index);
            if (index >= 0) {
                EXPECT_EQ(userRecordText(u), expected.record);
            }
        }
    }
    setCipherTables(builtIn);
    std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace cv
