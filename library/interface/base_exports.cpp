// Opening and closing, versions, result texts, the cipher, CRC-32, donation
// types, ports, stamps, the file-read service and validation.
#include <algorithm>
#include <cstring>
#include <string>

#include "library/interface/public/cv_base.h"
#include "library/interface/export_guard.h"
#include "library/interface/text_buffer.h"
#include "common/check_char.h"
#include "common/cipher.h"
#include "common/crc32.h"
#include "library/storage/file_read.h"
#include "library/storage/global_state.h"
#include "library/storage/library_open.h"
#include "library/storage/ports.h"
#include "library/storage/result_codes.h"
#include "library/storage/stamps.h"
#include "library/storage/wait_gate.h"
#include "platform/paths.h"

using namespace cv;

namespace {
// Turns a null host pointer into an empty string, so every export can hand host text to
// std::string-taking routines without first checking for null.
std::string str(const char *p) { return p ? std::string(p) : std::string(); }

// A stamp that arrives from outside is one the synchronisation keeps, in
// its folder below the data folder.
bool stampTarget(const char *folder, const char *name, std::string *dir) {
    *dir = syncedStampFolder(globals().gHomeDir, str(folder), str(name));
    // An empty folder from syncedStampFolder means the folder and name give no place in the
    // synchronised stamp tree, and the caller then refuses the call.
    return !dir->empty();
}
}  // namespace

// openLibrary's int result is narrowed to the 16-bit result code, and any non-zero exportFiles
// counts as true; an exception reports kNotInitialized.
CV_API uint16_t CVOpen(const char *dataPath, uint16_t printServer, uint8_t exportFiles) {
    return guarded(__func__, kNotInitialized, [&]() -> uint16_t {
        return static_cast<uint16_t>(openLibrary(str(dataPath), printServer, exportFiles != 0));
    });
}

// Same as CVOpen, but also passes the host's settings text to openLibrary.
CV_API uint16_t CVOpenWithSettings(const char *dataPath, uint16_t printServer, uint8_t exportFiles,
                                   const char *settingsText) {
    return guarded(__func__, kNotInitialized, [&]() -> uint16_t {
        return static_cast<uint16_t>(openLibrary(str(dataPath), printServer, exportFiles != 0, settingsText));
    });
}

// Same as CVOpenWithSettings, adding the server configuration text as openLibrary's last argument.
CV_API uint16_t CVOpenWithServerSettings(const char *dataPath, uint16_t printServer, uint8_t exportFiles,
                                         const char *settingsText, const char *serverConfText) {
    return guarded(__func__, kNotInitialized, [&]() -> uint16_t {
        return static_cast<uint16_t>(
            openLibrary(str(dataPath), printServer, exportFiles != 0, settingsText, serverConfText));
    });
}

// The function-local static buffer keeps the returned pointer valid after the call, but the next
// call overwrites it. Until the library is initialised (gLibInit false) the text is empty, even if
// settings were stored earlier.
CV_API const char *CVGetSettingsText(void) {
    return guarded(__func__, "", [&]() -> const char * {
        static TextBuffer buf;
        return buf.set(globals().gLibInit ? globals().gSettingsText : std::string());
    });
}

// closeLibrary's code is narrowed to 16 bits; an escaped exception reports kNotInitialized.
CV_API uint16_t CVClose(void) {
    return guarded(__func__, kNotInitialized, [&]() -> uint16_t {
        return static_cast<uint16_t>(closeLibrary());
    });
}

// Each text export has its own static buffer, so the version text is not overwritten by the other
// exports' results.
CV_API const char *CVLibVersion(void) {
    return guarded(__func__, "", [&]() -> const char * {
        static TextBuffer buf;
        return buf.set(kLibVersion);
    });
}

CV_API const char *CVGetPliSAMVersion(void) {
    return guarded(__func__, "", [&]() -> const char * {
        static TextBuffer buf;
        return buf.set(kEngineVersion);
    });
}

// The hook exports return nothing, so an exception from the setter is only written to the event
// log.
CV_API void CVSetWaitHooks(CVWaitEnter enter, CVWaitLeave leave, void *context) {
    guarded(__func__, [&] { setWaitHooks(enter, leave, context); });
}

CV_API void CVSetAnswerWaitHook(CVWaitAnswer answer, void *context) {
    guarded(__func__, [&] { setAnswerWaitHook(answer, context); });
}

CV_API void CVSetWaitResultHook(CVWaitResult result, void *context) {
    guarded(__func__, [&] { setWaitResultHook(result, context); });
}

// The text comes straight from errorText, so its lifetime is whatever errorText gives it.
CV_API const char *CVGetErrDesc(uint16_t code) {
    return guarded(__func__, "", [&]() -> const char * {
        return errorText(code);
    });
}

// Copies at most maxLen characters, and writes the terminator only when fewer than maxLen were
// copied. With source "ABCDE" and maxLen 3, dest gets "ABC" and no NUL, so buffers need maxLen + 1
// bytes with the last set by the caller. A null source writes just a terminator, and a maxLen of 0
// writes nothing.
CV_API void StrPCopy(char *dest, const char *source, uint16_t maxLen) {
    guarded(__func__, [&] {
        if (!dest) return;
        size_t n = source ? strnlen(source, maxLen) : 0;
        std::memcpy(dest, source ? source : "", n);
        if (n < maxLen) dest[n] = 0;
    });
}

// Copies one entry per loaded donation type from the global tables into the host's array. Type i's
// code is the i-th character of gDnrTypCode. If that string is shorter than the count, substr
// throws std::out_of_range, and guarded turns this into kNoDonationTypes.
CV_API uint16_t CVGetDonationUseTypes(DonationUseTypeStruct *types) {
    return guarded(__func__, kNoDonationTypes, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        const GlobalStruct &g = globals();
        types->Count = static_cast<uint16_t>(g.gDnrTypCnt);
        for (int i = 0; i < g.gDnrTypCnt; ++i) {
            DonationTypeStruct &t = types->DUTRec[i];
            StrPCopy(t.Desc, g.gDnrTypDesc[i].substr(0, 80).c_str(), 80);
            StrPCopy(t.Code, g.gDnrTypCode.substr(i, 1).c_str(), 1);
            StrPCopy(t.ProdBarText, g.gDnrTypProd[i].c_str(), 16);
            StrPCopy(t.ABOText, g.gDnrTypABO[i].c_str(), 40);
            t.ABOOffset = static_cast<int16_t>(g.gDnrTypABOn[i]);
            // Each field has a byte beyond its longest text: it always ends the
            // text, so a host never reads past a field that was filled to its
            // maximum.
            t.Desc[80] = t.ProdBarText[16] = t.Code[1] = t.ABOText[40] = 0;
        }
        // Reached only after every loaded type has been copied and terminated.
        return kOk;
    });
}

// Encrypt and decrypt each have their own static buffer: a decrypt leaves the last encrypt result
// intact, but the next encrypt replaces it.
CV_API const char *CVEncrypt(const char *key, const char *text) {
    return guarded(__func__, "", [&]() -> const char * {
        static TextBuffer buf;
        return buf.set(encrypt(str(key), str(text)));
    });
}

CV_API const char *CVDecrypt(const char *key, const char *text) {
    return guarded(__func__, "", [&]() -> const char * {
        static TextBuffer buf;
        return buf.set(decrypt(str(key), str(text)));
    });
}

// Exactly three bytes of the new key are written and no terminator, so key3 needs room for three
// characters only.
CV_API void CVEncKey(char *key3) {
    guarded(__func__, [&] {
        std::string k = newCipherKey();
        std::memcpy(key3, k.c_str(), 3);
    });
}

// A null text is checked as the empty string; 0 is also the result if the check throws.
CV_API uint32_t CVCRC32(const char *text) {
    return guarded(__func__, 0u, [&]() -> uint32_t {
        return crc32(str(text));
    });
}

// Port settings are only read once the library is open; before that the call reports
// kNotInitialized without touching port.
CV_API uint16_t CVGetPort(PortStruct *port) {
    return guarded(__func__, kGetPortError, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        return static_cast<uint16_t>(getPort(port));
    });
}

// The port record arrives by value and goes to setPort only once the library is open.
CV_API uint16_t CVSetPort(PortStruct port) {
    return guarded(__func__, kSetPortError, [&]() -> uint16_t {
        if (!libraryOpen()) return kNotInitialized;
        return static_cast<uint16_t>(setPort(port));
    });
}

// The validators work without an open library, and a null text is validated as "".
CV_API uint8_t CVValidCOMPort(const char *text) {
    return guarded(__func__, 0, [&]() -> uint8_t {
        return validComPort(str(text));
    });
}
CV_API uint8_t CVValidIPAddrs(const char *text) {
    return guarded(__func__, 0, [&]() -> uint8_t {
        return validIpAddress(str(text));
    });
}
// An escaped exception reports kDinFacility, one of the codes the DIN check itself can return.
CV_API int32_t CVValidDINCode(const char *din) {
    return guarded(__func__, kDinFacility, [&]() -> int32_t {
        return validDinCode(str(din));
    });
}

// The folder is normalised to forward slashes before the comparison with gHomeDir. The call is
// refused when no data folder is set, when isPlainName rejects the name, or when the folder is not
// below the data folder.
CV_API uint16_t CVSetFileDTS(const char *folder, const char *fileName) {
    return guarded(__func__, kStampSetFailed, [&]() -> uint16_t {
        // The library calls this with full paths of its own; from outside the
        // folder must lie below the data folder.
        std::string f = toSlashes(str(folder));
        const std::string &home = globals().gHomeDir;
        if (home.empty() || !isPlainName(str(fileName)) || !isBelow(home, f)) return kStampSetFailed;
        return static_cast<uint16_t>(setFileStamp(f, str(fileName)));
    });
}

// The target folder is not the host's text as given. It comes from syncedStampFolder, and the call
// is refused when that yields nothing.
CV_API uint16_t CVSetFileLiteralDTS(const char *folder, const char *fileName, const char *stamp) {
    return guarded(__func__, kStampSetFailed, [&]() -> uint16_t {
        std::string dir;
        if (!stampTarget(folder, fileName, &dir)) return kStampSetFailed;
        return static_cast<uint16_t>(setFileLiteralStamp(dir, str(fileName), str(stamp)));
    });
}

// stamp18 is emptied first, so any failure leaves an empty text. An unresolvable folder reports
// kNoStamp rather than a read failure. Only on kOk are 18 bytes copied, with no terminator added.
CV_API uint16_t CVGetFileDTS(const char *folder, const char *fileName, char *stamp18) {
    return guarded(__func__, kStampReadFailed, [&]() -> uint16_t {
        std::string dir, stamp;
        if (stamp18) stamp18[0] = 0;
        if (!stampTarget(folder, fileName, &dir)) return kNoStamp;
        int rc = getFileStamp(dir, str(fileName), &stamp);
        if (rc == kOk && stamp18) std::memcpy(stamp18, stamp.c_str(), 18);
        return static_cast<uint16_t>(rc);
    });
}

// The handle is written for every result except kFrFileNotFound. The stamp is copied only on kOk.
// With stampHigh 5, five characters go to indices 0 to 4 and a NUL to index 5; with stampHigh 0
// only the NUL is written.
CV_API int32_t CVFRBegin(const char *fileName, int32_t *handle, char *stamp, int32_t stampHigh) {
    return guarded(__func__, kFrOpenFailed, [&]() -> int32_t {
        if (!libraryOpen()) return kNotInitialized;
        std::string s;
        int32_t h = -1;
        int rc = frBegin(str(fileName), &h, &s);
        if (handle && rc != kFrFileNotFound) *handle = h;
        // stampHigh is the buffer's highest index, as for CVFRData: at most that
        // many digits, and their terminator always inside the buffer.
        if (stamp && stampHigh >= 0 && rc == kOk) {
            const size_t n = std::min(s.size(), static_cast<size_t>(stampHigh));
            std::memcpy(stamp, s.data(), n);
            stamp[n] = 0;
        }
        return rc;
    });
}

// piece is emptied first, and frData gets high as its limit. After the copy a NUL follows only
// when the piece is no longer than high. With high 9, a 7-character piece ends at index 7, while a
// 10-character piece fills indices 0 to 9 and gets no NUL.
CV_API int32_t CVFRData(int32_t handle, char *piece, int32_t high) {
    return guarded(__func__, kFrOpenFailed, [&]() -> int32_t {
        if (!libraryOpen()) return kNotInitialized;
        if (piece && high >= 0) piece[0] = 0;
        std::string p;
        int rc = frData(handle, high, &p);
        if (rc == kOk && piece) {
            std::memcpy(piece, p.data(), p.size());
            if (static_cast<int32_t>(p.size()) <= high) piece[p.size()] = 0;
        }
        return rc;
    });
}

// Finishing needs an open library; an escaped exception reports kFrLockFailed.
CV_API int32_t CVFRFinish(int32_t handle) {
    return guarded(__func__, kFrLockFailed, [&]() -> int32_t {
        if (!libraryOpen()) return kNotInitialized;
        return frFinish(handle);
    });
}
