#include "client/admin/core/about_info.h"

#include <csetjmp>
#include <cstdio>
// jpeglib.h needs size_t and FILE declared first.
#include <jpeglib.h>

namespace cv::client {

namespace {

// The n-th line (from 0) of a text of CR LF lines; the last line may lack
// its CR LF (the request layer trims the reply).
std::u16string_view lineOf(std::u16string_view text, size_t n, bool *found) {
    size_t start = 0;
    for (size_t i = 0; i < n; ++i) {
        size_t end = text.find(u"\r\n", start);
        if (end == std::u16string_view::npos) {
            *found = false;
            return {};
        }
        start = end + 2;
    }
    size_t end = text.find(u"\r\n", start);
    *found = start < text.size() || end != std::u16string_view::npos;
    return text.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start);
}

}  // namespace

AboutLines aboutLines(std::u16string_view text, std::u16string_view serverType) {
    // V: after "Version" and the one character following it, up to the
    // text's first "[".
    std::u16string version;
    size_t word = text.find(u"Version");
    size_t bracket = text.find(u'[');
    if (word != std::u16string_view::npos && bracket != std::u16string_view::npos && bracket >= word + 8)
        version = text.substr(word + 8, bracket - word - 8);
    AboutLines lines;
    if (serverType == u"Standalone")
        lines.version = u"Corvanta Version Number: v" + version + u" [Standalone]";
    else
        lines.version =
            u"Corvanta Version Number: Print Server v" + version + u" [" + std::u16string(serverType) + u"]";
    lines.client = kClientBuildLine;
    bool found = false;
    std::u16string_view fourth = lineOf(text, 3, &found);
    std::u16string release;
    size_t colon = fourth.find(u':');
    if (found && colon != std::u16string_view::npos && colon + 2 <= fourth.size()) release = fourth.substr(colon + 2);
    lines.release = u"Product Code Table Release: " + release;
    return lines;
}

std::u16string aboutText(const AboutLines &lines) {
    return lines.version + u"\r\n" + lines.client + u"\r\n" + lines.release + u"\r\n";
}

namespace {

// libjpeg's own handler ends the process on an error; ours jumps back to
// the decoder with the message, and takes every warning (a truncated file
// is only a warning to libjpeg, which then pads the picture with grey) as
// an error too.
struct ErrorManager {
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

[[noreturn]] void failDecode(j_common_ptr info) {
    auto *err = reinterpret_cast<ErrorManager *>(info->err);
    (*info->err->format_message)(info, err->message);
    std::longjmp(err->jump, 1);
}

void onMessage(j_common_ptr info, int level) {
    if (level < 0) failDecode(info);  // a warning
}

}  // namespace

DecodedPicture decodeJpeg(std::span<const uint8_t> jpeg) {
    DecodedPicture out;
    if (jpeg.empty()) {
        out.error = "empty picture";
        return out;
    }
    jpeg_decompress_struct info{};
    ErrorManager err{};
    info.err = jpeg_std_error(&err.base);
    err.base.error_exit = failDecode;
    err.base.emit_message = onMessage;
    // Nothing below may own a destructor across the jump: the rows go
    // straight into out.rgb, which lives outside it.
    if (setjmp(err.jump) != 0) {
        jpeg_destroy_decompress(&info);
        out = DecodedPicture{};
        out.error = err.message;
        return out;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&info, TRUE);
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    out.width = static_cast<int>(info.output_width);
    out.height = static_cast<int>(info.output_height);
    out.rgb.resize(static_cast<size_t>(out.width) * 3 * static_cast<size_t>(out.height));
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = out.rgb.data() + static_cast<size_t>(info.output_scanline) * out.width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    out.ok = true;
    return out;
}

}  // namespace cv::client
