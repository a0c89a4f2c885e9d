#pragma once
// Installation files of the shapes a site may give them, for the tests of
// what a program takes from one (platform/installation.h): whose the file
// is, its mode, whether a symbolic link stands in its place, and whose its
// folder is.  Made by root (the tests run as root) with the README's
// accounts as owners.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "testsupport/accounts.h"

namespace cv::test {

struct InstallationShape {
    const char *owner;  // the file's account ("root", "nobody", ...)
    mode_t mode;        // a mode the group may write gives the file the data folder's group
    bool link;          // a symbolic link to such a file stands in its place
    const char *folderOwner;
    mode_t folderMode;
};

// Makes a folder of its own below root (a folder every account may enter)
// and the installation file in it holding text, of the shape given; its
// path, or "" when it could not be made.
inline std::string makeInstallationFile(const std::string &root, const std::string &text,
                                        const InstallationShape &shape) {
    namespace fs = std::filesystem;
    std::error_code ec;
    std::string folder;
    for (int n = 1; folder.empty() && n < 1000; ++n)
        if (fs::create_directory(root + "/etc" + std::to_string(n), ec)) folder = root + "/etc" + std::to_string(n);
    if (folder.empty()) return {};
    const std::string file = folder + "/installation.ini";
    const std::string target = shape.link ? folder + ".target.ini" : file;
    std::ofstream(target) << text;
    const gid_t group = shape.mode & S_IWGRP ? groupId("daemon") : 0;
    if (chown(target.c_str(), userId(shape.owner), group) != 0 || chmod(target.c_str(), shape.mode) != 0)
        return {};
    if (shape.link) fs::create_symlink(target, file, ec);
    if (ec || chown(folder.c_str(), userId(shape.folderOwner), groupId("daemon")) != 0 ||
        chmod(folder.c_str(), shape.folderMode) != 0)
        return {};
    return file;
}

// told with "{file}" standing for the installation file and "{folder}" for
// its folder.
inline std::string withInstallationPaths(std::string told, const std::string &file) {
    const std::string folder = file.substr(0, file.find_last_of('/'));
    for (const auto &[name, path] : {std::pair<std::string, std::string>{"{file}", file}, {"{folder}", folder}})
        for (size_t at; (at = told.find(name)) != std::string::npos;) told.replace(at, name.size(), path);
    return told;
}

}  // namespace cv::test
