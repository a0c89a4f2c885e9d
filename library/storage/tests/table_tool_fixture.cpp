// Makes a table in FOLDER and then damages its index file, for the tool's
// test: 30 rows, then the index's root number set to a block that does not
// exist.
#include <fcntl.h>
#include <unistd.h>

#include <string>

#include "library/storage/table.h"

int main(int argc, char **argv) {
    if (argc != 2) return 2;
    std::string dir = std::string(argv[1]) + "/";
    if (cv::PliSAM_TableCreate(dir, "Fix: K,C,6, V,C,20; KI: K;") != cv::PL_NOERROR) return 1;
    int h = cv::PliSAM_TableOpen(dir, "Fix");
    for (int i = 0; i < 30; ++i) {
        cv::PliSAM_NewRow(h);
        cv::PliSAM_SetColumn(h, "K", "k" + std::to_string(i));
        cv::PliSAM_SetColumn(h, "V", "v");
        if (cv::PliSAM_RowAdd(h) != cv::PL_NOERROR) return 1;
    }
    cv::PliSAM_TableClose(h);
    int fd = open((dir + "Fix.i00").c_str(), O_WRONLY);
    unsigned char root[4] = {9, 0, 0, 0};
    if (fd < 0 || pwrite(fd, root, 4, 12) != 4) return 1;
    close(fd);
    return 0;
}
