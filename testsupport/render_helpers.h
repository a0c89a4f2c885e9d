#pragma once
// Running the rendering and scanning tools of the end-to-end print tests:
// a command's exit status and standard output, the paths of the ZPL
// renderer and its node modules, and small readers of a ZPL job.
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace cv::test {

struct Command {
    int status = -1;
    std::string out;
};

inline Command run(const std::string &command) {
    Command result;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return result;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = fread(buf.data(), 1, buf.size(), pipe)) > 0) result.out.append(buf.data(), n);
    int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

inline const std::filesystem::path kNodeModules = std::filesystem::path(CV_BINARY_DIR) / "node" / "node_modules";
inline const std::filesystem::path kRenderScript =
    std::filesystem::path(CV_SOURCE_DIR) / "testsupport/render/render_zpl.js";

// The data a scanner reads from the Code 128 field data of ^BC: ">0" is the
// character ">", the other invocation codes choose subsets and read as
// nothing.
inline std::string code128Data(std::string_view coded) {
    std::string data;
    for (size_t i = 0; i < coded.size(); ++i) {
        if (coded[i] == '>' && i + 1 < coded.size()) {
            if (coded[++i] == '0') data += '>';
            continue;
        }
        data += coded[i];
    }
    return data;
}

// The bars of a Codabar symbol (start and stop characters included) as
// filled boxes: what a printer draws for "^BK" at the module width and
// wide-to-narrow ratio of "^BY", from the field origin (x, y), height h.
// Each character is seven elements, bar first, "1" wide; a narrow space
// stands between characters.  "" for a character Codabar lacks.
inline std::string codabarBoxes(std::string_view data, int x, int y, int module, double ratio, int h) {
    static constexpr std::pair<char, const char *> kPatterns[] = {
        {'0', "0000011"}, {'1', "0000110"}, {'2', "0001001"}, {'3', "1100000"}, {'4', "0010010"},
        {'5', "1000010"}, {'6', "0100001"}, {'7', "0100100"}, {'8', "0110000"}, {'9', "1001000"},
        {'-', "0001100"}, {'$', "0011000"}, {':', "1000101"}, {'/', "1010001"}, {'.', "1010100"},
        {'+', "0010101"}, {'A', "0011010"}, {'B', "0101001"}, {'C', "0001011"}, {'D', "0001110"}};
    const int wide = static_cast<int>(module * ratio + 0.5);
    std::string boxes;
    int at = x;
    for (char c : data) {
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        const char *pattern = nullptr;
        for (const auto &[ch, p] : kPatterns)
            if (ch == c) pattern = p;
        if (!pattern) return {};
        for (int e = 0; e < 7; ++e) {
            const int width = pattern[e] == '1' ? wide : module;
            if (e % 2 == 0)
                boxes += "^FO" + std::to_string(at) + "," + std::to_string(y) + "^GB" + std::to_string(width) + "," +
                         std::to_string(h) + "," + std::to_string(width) + "^FS";
            at += width;
        }
        at += module;
    }
    return boxes;
}

// A job whose field data hold each byte above 127 as a ^FH escape
// ("#F4"), the field given "^FH#" (and its "#" escaped) where it had no
// ^FH.
inline std::string zplHighBytesEscaped(const std::string &job) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    size_t from = 0;
    for (size_t fd; (fd = job.find("^FD", from)) != std::string::npos;) {
        const size_t fs = std::min(job.find("^FS", fd), job.size());
        const std::string_view data = std::string_view(job).substr(fd + 3, fs - fd - 3);
        const bool high =
            std::any_of(data.begin(), data.end(), [](char c) { return static_cast<unsigned char>(c) > 127; });
        const bool hex = fd >= 4 && job.compare(fd - 4, 4, "^FH#") == 0;
        out.append(job, from, fd - from);
        if (!high) {
            out.append(job, fd, fs - fd);
        } else {
            out += hex ? "^FD" : "^FH#^FD";
            for (unsigned char c : data) {
                if (c > 127 || (!hex && c == '#')) {
                    out += '#';
                    out += kHex[c >> 4];
                    out += kHex[c & 15];
                } else {
                    out += static_cast<char>(c);
                }
            }
        }
        from = fs;
    }
    return out + job.substr(from);
}

// A job as the renderer can draw it.  The renderer draws a Code 128 subset
// switch (">5") as a symbol value and stays in subset B, so a field that
// changes subset comes out wider than a printer draws it, across its
// neighbours.  Each ^BC field is given to it in automatic mode with its
// plain data instead, which it draws at the printer's width: the same
// symbols, the subsets chosen alike for the data the library writes.  It
// prints a Codabar field (^BK) as its text: each is given to it as the
// boxes of its bars (codabarBoxes), upright fields only.  It takes the job
// as text and draws each byte of its UTF-8, so that a byte above 127 would
// come out as two glyphs: each is given to it as a ^FH escape, which it
// reads as the printer reads the byte, in the code page 850 the job sends
// texts in (library/printing/job.h), one glyph.
inline std::string zplForRenderer(std::string job) {
    job = zplHighBytesEscaped(job);
    int module = 2, height = 10;
    double ratio = 3;
    bool upright = true;
    for (size_t at = 0; (at = job.find('^', at)) != std::string::npos;) {
        const std::string command = job.substr(at + 1, 2);
        if (command == "FW") upright = at + 3 < job.size() && job[at + 3] == 'N';
        if (command == "BY") {
            std::vector<std::string> params;
            std::stringstream list(job.substr(at + 3, job.find('^', at + 1) - at - 3));
            for (std::string p; std::getline(list, p, ',');) params.push_back(p);
            if (!params.empty() && !params[0].empty()) module = std::atoi(params[0].c_str());
            if (params.size() > 1 && !params[1].empty()) ratio = std::atof(params[1].c_str());
            if (params.size() > 2 && !params[2].empty()) height = std::atoi(params[2].c_str());
        }
        if (command != "BK" || !upright) {
            ++at;
            continue;
        }
        // "^FOx,y^BK,N,h,N,N,start,stop^FDdata^FS"
        const size_t fo = job.rfind("^FO", at), fd = job.find("^FD", at), fs = job.find("^FS", at);
        if (fo == std::string::npos || fd == std::string::npos || fs == std::string::npos || fd > fs) break;
        std::vector<std::string> params;
        std::stringstream list(job.substr(at + 3, fd - at - 3));
        for (std::string p; std::getline(list, p, ',');) params.push_back(p);
        params.resize(7);
        const int h = params[2].empty() ? height : std::atoi(params[2].c_str());
        const std::string data = params[5] + job.substr(fd + 3, fs - fd - 3) + params[6];
        const int x = std::atoi(job.c_str() + fo + 3), y = std::atoi(job.c_str() + job.find(',', fo) + 1);
        const std::string boxes = codabarBoxes(data, x, y, module, ratio, h);
        if (boxes.empty()) {
            ++at;
            continue;
        }
        job.replace(fo, fs + 3 - fo, boxes);
        at = fo + boxes.size();
    }
    for (size_t at = job.find("^BC"); at != std::string::npos; at = job.find("^BC", at + 3)) {
        const size_t fd = job.find("^FD", at), fs = job.find("^FS", at);
        if (fd == std::string::npos || fs == std::string::npos || fd > fs) continue;
        std::vector<std::string> params;
        std::stringstream list(job.substr(at + 3, fd - at - 3));
        for (std::string p; std::getline(list, p, ',');) params.push_back(p);
        params.resize(6);
        params[5] = "A";
        std::string head = "^BC";
        for (size_t i = 0; i < params.size(); ++i) head += (i ? "," : "") + params[i];
        job.replace(at, fs - at, head + "^FD" + code128Data(job.substr(fd + 3, fs - fd - 3)));
    }
    return job;
}

// A box of the renderer's picture, inclusive, in dots (a job's ^LH1,1 puts
// a field at ^FO plus one).
struct DotBox {
    int x0 = -1, y0 = -1, x1 = -1, y1 = -1;
    bool empty() const { return x0 < 0; }
    bool meets(const DotBox &o) const { return !empty() && !o.empty() && x0 <= o.x1 && o.x0 <= x1 && y0 <= o.y1 && o.y0 <= y1; }
    std::string text() const {
        return std::to_string(x0) + "," + std::to_string(y0) + " to " + std::to_string(x1) + "," + std::to_string(y1);
    }
};

// The one renderer of a test program (render_zpl.js --serve): its start
// costs some 2 s of processor time, twenty times a label's drawing, which
// made a program that reads back twenty labels spend most of its time, and
// minutes on a busy machine, starting renderers.  Started at the first
// render and started again should it die; it ends when the program closes
// its input (at the program's end, or at its death).  One socket pair is
// the renderer's input, output and error output, so that a renderer that
// ended is told by the end of the stream (and by no SIGPIPE) and what it
// said on the way is the failure's text.
class ZplRenderer {
public:
    static ZplRenderer &shared() {
        static ZplRenderer renderer;
        return renderer;
    }
    ~ZplRenderer() { stop(); }

    // "<png> x0 y0 x1 y1" with status 0, the box of the dark pixels (of
    // those inside `within` when it is given), or the renderer's failure.
    Command render(const std::filesystem::path &zpl, const std::filesystem::path &png, double width, double height,
                   int dotsPerMm, const DotBox &within = {}) {
        std::lock_guard<std::mutex> lock(m_);
        std::string request = std::to_string(width) + "\t" + std::to_string(height) + "\t" +
                              std::to_string(dotsPerMm) + "\t" + zpl.string() + "\t" + png.string();
        if (!within.empty())
            request += "\t" + std::to_string(within.x0) + " " + std::to_string(within.y0) + " " +
                       std::to_string(within.x1) + " " + std::to_string(within.y1);
        request += "\n";
        Command result;
        if (fd_ < 0 && !start(&result.out)) return result;
        std::string said;
        if (sendAll(request)) {
            for (std::string line; readLine(&line);) {
                if (line.rfind("rendered ", 0) == 0) return {0, line.substr(9) + "\n"};
                if (line.rfind("failed ", 0) == 0) return {1, said + line.substr(7) + "\n"};
                said += line + "\n";
            }
        }
        result.out = said + "the renderer ended";
        stop();
        return result;
    }

private:
    ZplRenderer() = default;

    bool start(std::string *why) {
        int ends[2];
        if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) {
            *why = "no socket pair for the renderer";
            return false;
        }
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        for (int fd : {0, 1, 2}) posix_spawn_file_actions_adddup2(&actions, ends[1], fd);
        const std::string script = kRenderScript.string(), modules = kNodeModules.string();
        char *const argv[] = {const_cast<char *>("node"), const_cast<char *>(script.c_str()),
                              const_cast<char *>(modules.c_str()), const_cast<char *>("--serve"), nullptr};
        const int spawned = ::posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ);
        posix_spawn_file_actions_destroy(&actions);
        ::close(ends[1]);
        if (spawned != 0) {
            ::close(ends[0]);
            pid_ = -1;
            *why = "node did not start";
            return false;
        }
        fd_ = ends[0];
        buffered_.clear();
        return true;
    }

    void stop() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
        if (pid_ > 0) ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }

    bool sendAll(const std::string &bytes) {
        for (size_t sent = 0; sent < bytes.size();) {
            const ssize_t n = ::send(fd_, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            sent += static_cast<size_t>(n);
        }
        return true;
    }

    bool readLine(std::string *line) {
        for (;;) {
            const size_t end = buffered_.find('\n');
            if (end != std::string::npos) {
                *line = buffered_.substr(0, end);
                buffered_.erase(0, end + 1);
                return true;
            }
            char chunk[4096];
            const ssize_t n = ::recv(fd_, chunk, sizeof chunk, 0);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            buffered_.append(chunk, static_cast<size_t>(n));
        }
    }

    std::mutex m_;
    int fd_ = -1;
    pid_t pid_ = -1;
    std::string buffered_;
};

// Renders a ZPL job of width x height mm at 12 dots/mm into `png` (as
// zplForRenderer gives it; the job file is left as it is); the box its
// answer gives is that of the dark pixels inside `within` when it is given.
inline Command renderZpl(const std::filesystem::path &zpl, const std::filesystem::path &png, double width,
                         double height, const DotBox &within = {}) {
    std::ifstream in(zpl, std::ios::binary);
    std::stringstream job;
    job << in.rdbuf();
    const std::filesystem::path drawn = png.string() + ".zpl";
    std::ofstream(drawn, std::ios::binary) << zplForRenderer(job.str());
    return ZplRenderer::shared().render(drawn, png, width, height, 12, within);
}

// Every "^BK" Codabar field of a Zebra job: start character, data, stop
// character.
inline std::vector<std::string> codabarFields(const std::string &job) {
    std::vector<std::string> found;
    for (size_t at = job.find("^BK,N,,N,N,"); at != std::string::npos; at = job.find("^BK,N,,N,N,", at + 1)) {
        const size_t start = at + 11;
        const size_t fd = job.find("^FD", start), fs = job.find("^FS", start);
        if (fd == std::string::npos || fs == std::string::npos) break;
        found.push_back(std::string(1, job[start]) + job.substr(fd + 3, fs - fd - 3) + job[start + 2]);
    }
    return found;
}

// Draws the Codabar symbol of `data` (start and stop included) with zint and
// reads it back with zbarimg; what zbarimg reports, e.g. "Codabar:A030525C".
inline std::string codabarRoundTrip(const std::filesystem::path &dir, const std::string &data) {
    const std::filesystem::path png = dir / ("codabar_" + std::to_string(std::hash<std::string>()(data)) + ".png");
    run("zint -b 18 -d '" + data + "' -o '" + png.string() + "' 2>&1");
    std::string read = run("zbarimg --quiet '" + png.string() + "' 2>/dev/null").out;
    while (!read.empty() && (read.back() == '\n' || read.back() == '\r')) read.pop_back();
    return read;
}

// The lines of a tool's output, sorted (zbarimg reports symbols in no fixed
// order).
inline std::vector<std::string> sortedLines(const std::string &text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    std::sort(lines.begin(), lines.end());
    return lines;
}

// The symbols of one kind that zbarimg reads in a render of a job (kind
// "CODE-128" or "Codabar"), their data sorted; one line "render failed: ..."
// when the renderer failed.
inline std::vector<std::string> readRendered(const std::filesystem::path &zpl, const std::filesystem::path &png,
                                             double width, double height, const std::string &kind) {
    const Command r = renderZpl(zpl, png, width, height);
    if (r.status != 0) return {"render failed: " + r.out};
    std::vector<std::string> codes;
    for (const std::string &line : sortedLines(run("zbarimg --quiet '" + png.string() + "' 2>/dev/null").out))
        if (line.rfind(kind + ":", 0) == 0) codes.push_back(line.substr(kind.size() + 1));
    return codes;
}

// The modules a Zebra printer draws for Code 128 field data of ^BC (no
// mode): start, one symbol per character (per digit pair in subset C, per
// invocation code), check character (11 modules each) and stop (13).
inline int code128Modules(std::string_view data) {
    char subset = 'B';
    int symbols = 0;
    for (size_t i = 0; i < data.size();) {
        if (data[i] == '>' && i + 1 < data.size()) {
            const char c = data[i + 1];
            if (c == '5' || c == ';') subset = 'C';
            if (c == '6' || c == ':') subset = 'B';
            if (c == '7' || c == '9') subset = 'A';
            ++symbols;
            i += 2;
        } else if (subset == 'C' && i + 1 < data.size() && std::isdigit(static_cast<unsigned char>(data[i])) &&
                   std::isdigit(static_cast<unsigned char>(data[i + 1]))) {
            ++symbols;
            i += 2;
        } else {
            ++symbols;
            ++i;
        }
    }
    return 11 * (symbols + 1) + 13;  // the start code is counted among the symbols
}

// One field of a Zebra job as the printer places it, in dots.
struct ZplField {
    bool barCode = false;  // a Code 128 symbol (^BC), else a text (^A)
    int x = 0, y = 0;
    bool turned = false;   // ^FWR or ^FWB: it runs down the label
    int height = 0;        // of the characters or the bars
    int width = 0;         // of a character (^A) or a module (^BY)
    char font = 0;         // a text's font (^A0: '0'); its letters reversed in font 1 or under ^FR
    bool reversed = false;
    std::string data;      // the text, or what a scanner reads
    std::string coded;     // a bar code's field data as sent
};

// The texts and Code 128 symbols of a job that carry an ^FO position (an
// ^FT glyph, boxes and 2-D symbols are left out).
inline std::vector<ZplField> zplFields(const std::string &job) {
    std::vector<ZplField> fields;
    bool turned = false;
    int module = 2, barHeight = 100;
    auto number = [](const std::string &s, size_t at) { return std::atoi(s.c_str() + at); };
    size_t from = 0;
    for (size_t end; (end = job.find("^FS", from)) != std::string::npos; from = end + 3) {
        const std::string chunk = job.substr(from, end - from);
        for (size_t fw = chunk.find("^FW"); fw != std::string::npos; fw = chunk.find("^FW", fw + 3))
            turned = fw + 3 < chunk.size() && (chunk[fw + 3] == 'R' || chunk[fw + 3] == 'B');
        if (const size_t by = chunk.find("^BY"); by != std::string::npos) {
            module = number(chunk, by + 3);
            const size_t c1 = chunk.find(',', by), c2 = c1 == std::string::npos ? c1 : chunk.find(',', c1 + 1);
            if (c2 != std::string::npos) barHeight = number(chunk, c2 + 1);
        }
        const size_t fo = chunk.find("^FO"), fd = chunk.find("^FD");
        if (fo == std::string::npos || fd == std::string::npos) continue;
        ZplField f;
        f.x = number(chunk, fo + 3);
        f.y = number(chunk, chunk.find(',', fo) + 1);
        f.turned = turned;
        const std::string value = chunk.substr(fd + 3);
        if (const size_t bc = chunk.find("^BC"); bc != std::string::npos) {
            f.barCode = true;
            f.width = module;
            f.height = barHeight;
            f.coded = value;
            f.data = code128Data(value);
        } else if (const size_t a = chunk.find("^A"); a != std::string::npos && a < fd) {
            const size_t c1 = chunk.find(',', a), c2 = c1 == std::string::npos ? c1 : chunk.find(',', c1 + 1);
            if (c2 == std::string::npos) continue;
            f.height = number(chunk, c1 + 1);
            f.width = number(chunk, c2 + 1);
            f.font = a + 2 < chunk.size() ? chunk[a + 2] : 0;
            f.reversed = f.font == '1' || chunk.find("^FR") != std::string::npos;
            f.data = value;
        } else {
            continue;
        }
        fields.push_back(f);
    }
    return fields;
}

// The reversed blocks of a job (^FR^GB: a box whose line fills it), in dots.
struct ZplBlock {
    int x = 0, y = 0, width = 0, height = 0;
    bool holds(int px, int py) const { return px >= x && px < x + width && py >= y && py < y + height; }
};
inline std::vector<ZplBlock> zplReversedBlocks(const std::string &job) {
    std::vector<ZplBlock> blocks;
    auto number = [](const std::string &s, size_t at) { return std::atoi(s.c_str() + at); };
    size_t from = 0;
    for (size_t end; (end = job.find("^FS", from)) != std::string::npos; from = end + 3) {
        const std::string chunk = job.substr(from, end - from);
        const size_t fo = chunk.find("^FO"), gb = chunk.find("^FR^GB");
        if (fo == std::string::npos || gb == std::string::npos) continue;
        ZplBlock b;
        b.x = number(chunk, fo + 3);
        b.y = number(chunk, chunk.find(',', fo) + 1);
        b.width = number(chunk, gb + 6);
        b.height = number(chunk, chunk.find(',', gb) + 1);
        blocks.push_back(b);
    }
    return blocks;
}

// The texts that stand on a Code 128 symbol or in the quiet zone of 10
// modules before and after it: one line each, "<text> beside <data>".
// textWidth gives a text's width in dots from its character width in dots.
inline std::vector<std::string> quietZoneIntruders(const std::string &job,
                                                   const std::function<int(int, const std::string &)> &textWidth) {
    struct Box {
        int x0, y0, x1, y1;  // [x0, x1) x [y0, y1)
        bool meets(const Box &o) const { return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1; }
    };
    // Along the label, or down it when turned.
    auto box = [](const ZplField &f, int length, int depth) {
        return f.turned ? Box{f.x, f.y, f.x + depth, f.y + length} : Box{f.x, f.y, f.x + length, f.y + depth};
    };
    const std::vector<ZplField> fields = zplFields(job);
    std::vector<std::string> out;
    for (const ZplField &bar : fields) {
        if (!bar.barCode) continue;
        const int zone = 10 * bar.width, length = code128Modules(bar.coded) * bar.width;
        Box reach = box(bar, length + 2 * zone, bar.height);
        (bar.turned ? reach.y0 : reach.x0) -= zone;
        (bar.turned ? reach.y1 : reach.x1) -= zone;
        for (const ZplField &text : fields) {
            if (text.barCode || text.data.empty()) continue;
            if (box(text, textWidth(text.width, text.data), text.height).meets(reach))
                out.push_back(text.data + " beside " + bar.data);
        }
    }
    return out;
}

// ---- a DataMatrix symbol and what stands round it -------------------------

// The box of the dark pixels of a render's answer ("<png> x0 y0 x1 y1").
inline DotBox renderedBox(const Command &rendered) {
    DotBox b;
    std::istringstream in(rendered.out);
    std::string png;
    in >> png >> b.x0 >> b.y0 >> b.x1 >> b.y1;
    if (!in || b.x1 < b.x0) b = DotBox{};
    return b;
}

// Renders a job's text of a 101.6 x 101.6 mm label (as zplForRenderer gives
// it) into `dir`/`name`.png.
inline Command renderJobText(const std::filesystem::path &dir, const std::string &name, const std::string &job) {
    const std::filesystem::path z = dir / (name + ".zpl"), png = dir / (name + ".png");
    std::ofstream(z, std::ios::binary) << job;
    return renderZpl(z, png, 101.6, 101.6);
}

// Whether a field, from its ^FO to its ^FS, holds only commands of its own
// (origin, font, bar code, box, reversal, data), none that sets what later
// fields inherit (^FW, ^BY, ^CF, ^LH and the like).
inline bool fieldCommandsOnly(std::string_view field) {
    const size_t data = std::min(field.find("^FD"), field.size());
    for (size_t at = field.find('^'); at < data; at = field.find('^', at + 1)) {
        const std::string_view code = field.substr(at + 1, 2);
        if (code.size() < 2) return false;
        const bool own = code[0] == 'A' || (code[0] == 'B' && code != "BY") || code == "FO" || code == "FR" ||
                         code == "FH" || code == "GB";
        if (!own) return false;
    }
    return field.find('~') >= data;
}

// The job as the part of its stock from the top left corner to dot (x1, y1)
// of the picture shows it: the fields that begin right of x1 or below y1
// left out, what they set for later fields kept.  The renderer draws every
// field right of and below its origin, in every orientation, so that the
// rest, drawn on that part of the stock, is the same picture at a fraction
// of the cost: the renderer's time goes into each text field (a font face
// made anew) and the stock's area.  A field placed otherwise than by a
// plain "^FOx,y" stays.
inline std::string zplCroppedTo(const std::string &job, int x1, int y1) {
    std::string out;
    size_t from = 0;
    for (size_t end; (end = job.find("^FS", from)) != std::string::npos; from = end + 3) {
        const std::string_view chunk = std::string_view(job).substr(from, end + 3 - from);
        const size_t fo = chunk.find("^FO");
        int x = 0, y = 0;
        char next = 0;
        const bool beyond = fo != std::string_view::npos &&
                            std::sscanf(job.c_str() + from + fo, "^FO%d,%d%c", &x, &y, &next) == 3 && next == '^' &&
                            (x > x1 || y > y1) && fieldCommandsOnly(chunk.substr(fo));
        out += beyond ? chunk.substr(0, fo) : chunk;
    }
    return out + job.substr(from);
}

// Renders the part of a 101.6 x 101.6 mm label's job from the top left
// corner to dot (x1, y1) (zplCroppedTo) into dir/name.png; the answer's box
// is that of the dark pixels inside `within` when it is given.
inline Command renderJobPart(const std::filesystem::path &dir, const std::string &name, const std::string &job, int x1,
                             int y1, const DotBox &within = {}) {
    constexpr double kSideMm = 101.6;
    const std::filesystem::path z = dir / (name + ".zpl"), png = dir / (name + ".png");
    std::ofstream(z, std::ios::binary) << zplCroppedTo(job, x1, y1);
    return renderZpl(z, png, std::min(kSideMm, (x1 + 2) / 12.0), std::min(kSideMm, (y1 + 2) / 12.0), within);
}

// The width and height of a PNG picture in pixels; 0, 0 when it is none.
inline std::pair<int, int> pngSize(const std::filesystem::path &png) {
    unsigned char head[24] = {};
    std::ifstream(png, std::ios::binary).read(reinterpret_cast<char *>(head), sizeof head);
    if (std::string_view(reinterpret_cast<char *>(head) + 12, 4) != "IHDR") return {0, 0};
    auto number = [&](int at) { return int(head[at]) << 24 | int(head[at + 1]) << 16 | int(head[at + 2]) << 8 | int(head[at + 3]); };
    return {number(16), number(20)};
}

// What dmtxread reads of the first DataMatrix symbol of a picture, "" when
// it finds none; `region` gives its options that bound the part scanned.
// The scan has no time limit, which would make the outcome depend on the
// machine's load: it ends by itself, in a second or so of processor time
// for a whole label.
inline std::string dataMatrixRead(const std::filesystem::path &png, const std::string &region = "") {
    return run("dmtxread -N 1 " + region + " '" + png.string() + "' 2>/dev/null").out;
}

// The DataMatrix field of a Zebra job ("^FOx,y^BXN,module,...^FD...^FS"):
// where it stands in the job and on the label, its module in dots and its
// data.
struct ZplMatrix {
    size_t from = std::string::npos, to = 0;  // [from, to) of the job: the field from ^FO to ^FS
    int x = 0, y = 0;                         // its ^FO
    int module = 0;
    std::string data;
    bool found() const { return from != std::string::npos; }
};
inline ZplMatrix zplMatrix(const std::string &job) {
    ZplMatrix m;
    const size_t bx = job.find("^BX");
    if (bx == std::string::npos) return m;
    const size_t fo = job.rfind("^FO", bx), fd = job.find("^FD", bx), fs = job.find("^FS", bx);
    if (fo == std::string::npos || fd == std::string::npos || fs == std::string::npos || fd > fs) return m;
    m.from = fo;
    m.to = fs + 3;
    std::sscanf(job.c_str() + fo, "^FO%d,%d", &m.x, &m.y);
    const size_t comma = job.find(',', bx);
    m.module = comma < fd ? std::atoi(job.c_str() + comma + 1) : 0;
    m.data = job.substr(fd + 3, fs - fd - 3);
    return m;
}

// The box a job's DataMatrix symbol covers with its quiet zone of one
// module, the symbol measured as the renderer draws it alone
// (dir/name-symbol.png); none, and why, when the job has no symbol or it
// draws none.
struct MatrixZone {
    DotBox box;
    std::string failure;
};
inline MatrixZone matrixZone(const std::string &job, const std::filesystem::path &dir, const std::string &name) {
    const ZplMatrix m = zplMatrix(job);
    if (!m.found() || m.module <= 0) return {{}, "no DataMatrix symbol in the job"};
    // The stock holds the largest symbol, 144 modules a side, where it stands.
    const int reach = 144 * m.module + 2;
    const Command alone = renderJobPart(dir, name + "-symbol",
                                        "^XA^JZN^LH1,1^FS\r\n" + job.substr(m.from, m.to - m.from) + "\r\n^XZ\r\n",
                                        m.x + reach, m.y + reach);
    if (alone.status != 0) return {{}, "render failed: " + alone.out};
    DotBox zone = renderedBox(alone);
    if (zone.empty()) return {{}, "the renderer draws no DataMatrix symbol"};
    zone.x0 -= m.module, zone.y0 -= m.module, zone.x1 += m.module, zone.y1 += m.module;
    return {zone, ""};
}

// What stands on a job's DataMatrix symbol or in its quiet zone of one
// module round it (its zone, matrixZone), one line each: "<text> on the
// DataMatrix" for each text field whose box meets it (a text of font 0 as
// wide as textWidth gives from its character width in dots, of another font
// each character a full cell, as a symbol's glyph is), and "marks in the
// DataMatrix's quiet zone at ..." when the renderer draws anything there
// with the symbol left out.  `dir` takes the renders (name-round.png: the
// label up to the zone's far corner); a zone not found gives one line
// saying why.
inline std::vector<std::string> matrixIntruders(const std::string &job, const MatrixZone &zone,
                                                const std::filesystem::path &dir, const std::string &name,
                                                const std::function<int(int, const std::string &)> &textWidth) {
    if (!zone.failure.empty()) return {zone.failure};
    std::vector<std::string> out;
    for (const ZplField &f : zplFields(job)) {
        if (f.barCode || f.data.empty()) continue;
        const int length = f.font == '0' ? textWidth(f.width, f.data) : f.width * static_cast<int>(f.data.size());
        const DotBox box = f.turned ? DotBox{f.x + 1, f.y + 1, f.x + f.height, f.y + length}
                                    : DotBox{f.x + 1, f.y + 1, f.x + length, f.y + f.height};
        if (box.meets(zone.box)) out.push_back(f.data + " on the DataMatrix");
    }
    // The job without the symbol: its dark pixels inside the zone.
    const ZplMatrix m = zplMatrix(job);
    const Command marks =
        renderJobPart(dir, name + "-round", job.substr(0, m.from) + job.substr(m.to), zone.box.x1, zone.box.y1, zone.box);
    if (marks.status != 0) return {"render failed: " + marks.out};
    if (const DotBox drawn = renderedBox(marks); !drawn.empty())
        out.push_back("marks in the DataMatrix's quiet zone at " + drawn.text() + " (the symbol with its zone " +
                      zone.box.text() + ")");
    return out;
}

// The same, the symbol measured into dir/name-symbol.png first.
inline std::vector<std::string> matrixIntruders(const std::string &job, const std::filesystem::path &dir,
                                                const std::string &name,
                                                const std::function<int(int, const std::string &)> &textWidth) {
    return matrixIntruders(job, matrixZone(job, dir, name), dir, name, textWidth);
}

// What dmtxread reads of a job's DataMatrix symbol where it prints among the
// rest of the label (dir/name.png: the label up to ten modules past the
// zone's far corner), looking for it inside its zone; "" when it reads
// nothing, the failure when the zone was not found or the render failed.
inline std::string matrixRead(const std::string &job, const MatrixZone &zone, const std::filesystem::path &dir,
                              const std::string &name) {
    if (!zone.failure.empty()) return zone.failure;
    const int margin = 10 * zplMatrix(job).module;
    const Command drawn = renderJobPart(dir, name, job, zone.box.x1 + margin, zone.box.y1 + margin);
    if (drawn.status != 0) return "render failed: " + drawn.out;
    const std::filesystem::path png = dir / (name + ".png");
    const int height = pngSize(png).second;
    // dmtxread counts the rows from the picture's foot.
    return dataMatrixRead(png, "-x " + std::to_string(zone.box.x0) + " -X " + std::to_string(zone.box.x1) + " -y " +
                                   std::to_string(height - 1 - zone.box.y1) + " -Y " +
                                   std::to_string(height - 1 - zone.box.y0));
}

// ---- the label's edges ----------------------------------------------------

// The dots of a label side of `mm` at 12 dots/mm: those its stock holds
// whole (101.6 mm: dots 0 to 1218).
inline int labelDots(double mm) { return static_cast<int>(mm * 12 + 1e-6); }

// The fields of a Zebra job, each up to and with its ^FS, after the job's
// opening field.
inline std::vector<std::string> zplFieldTexts(const std::string &job) {
    std::vector<std::string> fields;
    size_t from = job.find("^FS");
    for (size_t end; from != std::string::npos && (end = job.find("^FS", from + 3)) != std::string::npos; from = end) {
        std::string field = job.substr(from + 3, end - from);
        while (!field.empty() && (field.front() == '\r' || field.front() == '\n')) field.erase(0, 1);
        fields.push_back(field);
    }
    return fields;
}

// What the fields of a Zebra job that `pick` chooses draw outside `inside`
// (dots of the label), one line each; none when every mark stands inside.
// The chosen fields are rendered together, each under the field
// orientation and bar-code defaults the job gives it, on stock of
// stockWidthMm x stockHeightMm (larger than the label, so that a mark past
// its right or lower edge is drawn too: the translator writes no field
// origin left of or above it).  When marks stand outside, each chosen field
// (a text as the renderer draws it, a bar code, a symbol, a box or a rule)
// is rendered alone and named with where its marks are: "<field> at x0,y0
// to x1,y1".  `dir` takes the renders (name*.png).
inline std::vector<std::string> renderedOutside(const std::string &job,
                                                const std::function<bool(const std::string &field)> &pick,
                                                const DotBox &inside, double stockWidthMm, double stockHeightMm,
                                                const std::filesystem::path &dir, const std::string &name) {
    auto outside = [&](const DotBox &b) {
        return !b.empty() && (b.x0 < inside.x0 || b.y0 < inside.y0 || b.x1 > inside.x1 || b.y1 > inside.y1);
    };
    auto render = [&](const std::string &tag, const std::string &text) {
        const std::filesystem::path z = dir / (name + tag + ".zpl"), png = dir / (name + tag + ".png");
        std::ofstream(z, std::ios::binary) << text;
        return renderZpl(z, png, stockWidthMm, stockHeightMm);
    };
    // The chosen fields, the others' orientation and defaults kept.
    const std::string head = "^XA^JZN^LH1,1^FS";
    std::string drawn = head;
    const std::vector<std::string> fields = zplFieldTexts(job);
    for (const std::string &field : fields) {
        const size_t fo = field.find("^FO");
        drawn += pick(field) || fo == std::string::npos ? field : field.substr(0, fo);
    }
    drawn += "^XZ\r\n";
    const Command whole = render("", drawn);
    if (whole.status != 0) return {"render failed: " + whole.out};
    const DotBox marks = renderedBox(whole);
    if (!outside(marks)) return {};

    // Each field alone, after the last field orientation and bar-code
    // defaults the job set before it.
    std::string orientation, defaults;
    auto last = [](const std::string &field, const std::string &command, std::string *kept) {
        for (size_t at = field.find(command); at != std::string::npos; at = field.find(command, at + 1))
            *kept = field.substr(at, field.find('^', at + 1) - at);
    };
    std::vector<std::string> out;
    int n = 0;
    for (const std::string &field : fields) {
        const std::string set = orientation + defaults;
        last(field, "^FW", &orientation);
        last(field, "^BY", &defaults);
        if (!pick(field) || field.find("^FD^FS") != std::string::npos) continue;
        if (field.find("^FD") == std::string::npos && field.find("^GB") == std::string::npos) continue;
        const Command alone = render("-field-" + std::to_string(++n), head + set + field + "^XZ\r\n");
        if (alone.status != 0) return {"render of " + field + " failed: " + alone.out};
        if (const DotBox b = renderedBox(alone); outside(b)) out.push_back(field + " at " + b.text());
    }
    if (out.empty()) out.push_back("marks at " + marks.text() + ", outside " + inside.text() + ", of no field alone");
    return out;
}

// What a Zebra job of a widthMm x heightMm label prints less than `margin`
// dots inside the label's edges, or past them, one line each; none when
// everything stands inside.  The texts of the printer's reversed font
// (^A1), which the renderer draws in a face of its own at another width,
// are measured as the printer prints them: from the field origin, one dot
// in (the job's ^LH1,1), as high as their characters and as long as
// textWidth gives from the character width in dots.  Everything else is
// rendered (renderedOutside) on stock 10 mm wider and longer than the
// label.
inline std::vector<std::string> edgeIntruders(const std::string &job, double widthMm, double heightMm, int margin,
                                              const std::filesystem::path &dir, const std::string &name,
                                              const std::function<int(int, const std::string &)> &textWidth) {
    const DotBox inside{margin, margin, labelDots(widthMm) - 1 - margin, labelDots(heightMm) - 1 - margin};
    std::vector<std::string> out;
    for (const ZplField &f : zplFields(job)) {
        if (f.barCode || f.font != '1' || f.data.empty()) continue;
        const int length = textWidth(f.width, f.data);
        const DotBox box = f.turned ? DotBox{f.x + 1, f.y + 1, f.x + f.height, f.y + length}
                                    : DotBox{f.x + 1, f.y + 1, f.x + length, f.y + f.height};
        if (!box.empty() && (box.x0 < inside.x0 || box.y0 < inside.y0 || box.x1 > inside.x1 || box.y1 > inside.y1))
            out.push_back(f.data + " in the reversed font at " + box.text());
    }
    auto notReversedFont = [](const std::string &field) { return field.find("^A1,") == std::string::npos; };
    for (std::string &line : renderedOutside(job, notReversedFont, inside, widthMm + 10, heightMm + 10, dir, name))
        out.push_back(std::move(line));
    return out;
}

}  // namespace cv::test
