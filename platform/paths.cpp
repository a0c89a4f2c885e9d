#include "platform/paths.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <strings.h>
#include <vector>

namespace cv {

std::string toSlashes(std::string_view path) {
    std::string s(path);
    for (auto &c : s)
        if (c == '\\') c = '/';
    return s;
}

std::string joinPath(std::string_view a, std::string_view b) {
    if (a.empty()) return std::string(b);
    std::string s(a);
    if (s.back() != '/') s += '/';
    while (!b.empty() && b.front() == '/') b.remove_prefix(1);
    s += b;
    return s;
}

std::string resolveName(const std::string &folder, std::string_view name) {
    std::string want(name);
    std::string path = joinPath(folder, want);
    struct stat st;
    if (lstat(path.c_str(), &st) == 0) return want;
    DIR *d = opendir(folder.empty() ? "." : folder.c_str());
    if (!d) return want;
    std::string found;
    int count = 0;
    while (dirent *e = readdir(d)) {
        if (strcasecmp(e->d_name, want.c_str()) == 0) {
            found = e->d_name;
            ++count;
        }
    }
    closedir(d);
    return count == 1 ? found : want;
}

std::string resolvePath(const std::string &base, std::string_view rel) {
    std::string r = toSlashes(rel);
    std::string cur = base;
    size_t pos = 0;
    while (pos <= r.size()) {
        size_t next = r.find('/', pos);
        if (next == std::string::npos) next = r.size();
        std::string comp = r.substr(pos, next - pos);
        if (!comp.empty() && comp != ".") {
            cur = comp == ".." ? joinPath(cur, comp) : joinPath(cur, resolveName(cur, comp));
        }
        pos = next + 1;
    }
    return cur;
}

bool isPlainName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    for (unsigned char c : name) {
        if (c < 0x20 || c == 0x7F || c == '/' || c == '\\') return false;
    }
    return true;
}

namespace {
// Canonical form of a path whose last parts may not exist yet.
std::string canonical(const std::string &path) {
    std::vector<std::string> tail;
    std::string p = path;
    while (!p.empty()) {
        char buf[PATH_MAX];
        if (realpath(p.c_str(), buf)) {
            std::string out(buf);
            for (auto it = tail.rbegin(); it != tail.rend(); ++it) {
                if (*it == "..") {
                    auto slash = out.find_last_of('/');
                    out = slash == 0 ? "/" : out.substr(0, slash);
                } else if (*it != "." && !it->empty()) {
                    out = joinPath(out, *it);
                }
            }
            return out;
        }
        auto slash = p.find_last_of('/');
        if (slash == std::string::npos) {
            tail.push_back(p);
            p = ".";
            continue;
        }
        tail.push_back(p.substr(slash + 1));
        p = slash == 0 ? "/" : p.substr(0, slash);
        if (p == "/" && tail.back().empty()) break;
    }
    return path;
}
}  // namespace

bool isBelow(const std::string &folder, const std::string &path) {
    std::string f = canonical(folder), p = canonical(path);
    if (f.empty() || p.size() <= f.size()) return false;
    if (p.compare(0, f.size(), f) != 0) return false;
    return f == "/" || p[f.size()] == '/';
}

std::string confinedPath(const std::string &folder, std::string_view name) {
    if (!isPlainName(name)) return {};
    std::string p = joinPath(folder, resolveName(folder, name));
    return isBelow(folder, p) ? p : std::string();
}

bool fileExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool dirExists(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool makeDirs(const std::string &path) {
    if (path.empty() || dirExists(path)) return !path.empty();
    auto slash = path.find_last_of('/');
    if (slash != std::string::npos && slash > 0) makeDirs(path.substr(0, slash));
    return mkdir(path.c_str(), 0775) == 0 || errno == EEXIST ? dirExists(path) : false;
}

bool writeFileAtomic(const std::string &path, std::string_view content, unsigned mode) {
    std::string tmp = path + ".tmp~";
    int fd = open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    if (fd < 0) return false;
    // A temporary file left by an earlier failure keeps its own mode: a
    // file for its owner alone is set to it whatever was there.
    if ((mode & 077) == 0 && fchmod(fd, static_cast<mode_t>(mode)) != 0) {
        close(fd);
        unlink(tmp.c_str());
        return false;
    }
    size_t done = 0;
    while (done < content.size()) {
        ssize_t n = write(fd, content.data() + done, content.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            unlink(tmp.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (fdatasync(fd) != 0 || close(fd) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    if (rename(tmp.c_str(), path.c_str()) != 0) {
        unlink(tmp.c_str());
        return false;
    }
    return true;
}

bool readFile(const std::string &path, std::string *content) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    content->clear();
    char buf[65536];
    for (;;) {
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            close(fd);
            return false;
        }
        if (n == 0) break;
        content->append(buf, static_cast<size_t>(n));
    }
    close(fd);
    return true;
}

}  // namespace cv
