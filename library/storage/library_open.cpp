#include "library/storage/library_open.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "library/storage/builtin_tables.h"
#include "library/storage/engine_io.h"
#include "library/storage/table_replace.h"
#include "library/storage/engine_table_access.h"
#include "common/cipher.h"
#include "library/storage/global_state.h"
#include "library/storage/log_files.h"
#include "common/prot_ini.h"
#include "common/settings_file.h"
#include "library/storage/result_codes.h"
#include "library/storage/statements.h"
#include "platform/event_log.h"
#include "platform/paths.h"
#include "platform/server_conf.h"

namespace cv {
namespace {

std::string upper(std::string s) {
    for (auto &c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

// A settings value as a number: the whole text must be an integer (an
// optional "+" first); anything else reads as 0, never as its leading digits.
int toInt(const std::string &s) {
    int v = 0;
    const char *b = s.data(), *e = s.data() + s.size();
    if (b != e && *b == '+') ++b;
    auto r = std::from_chars(b, e, v);
    return r.ec == std::errc() && r.ptr == e ? v : 0;
}

int readSettings(GlobalStruct &g, const std::string &home, const char *given) {
    std::string text;
    if (given) {
        text = given;
    } else {
        const std::string path = resolvePath(home, "Config/CVPrintServer.ini");
        std::string why;
        if (readSettingsFile(path, &text, &why) == SettingsRead::kFailed) {
            logWarning(path + " " + why + "; the library did not open, for it never prints by built-in values in " +
                       "place of the site's settings");
            return kSettingsUnreadable;
        }
    }
    g.gSettingsText = text;
    const TProtIniFile ini(TProtIniFile::OfText{}, text);
    const std::string s = "CVPrtSrvr";
    g.gAutologousDonorEnabled = ini.ReadBool(s, "AutologousDonor", false);
    g.gLabelComplianceAuthority = ini.ReadBool(s, "FDACompliance", true) ? 0 : 1;
    g.gNotRegNmbrPrint = ini.ReadBool(s, "NotRegNmbrPrint", false);
    g.gNotLicNmbrPrint = ini.ReadBool(s, "NotLicNmbrPrint", false);
    g.gNotRxPrint = ini.ReadBool(s, "NotRxPrint", false);
    g.gEDTFmt = ini.ReadBool(s, "USDateTimeFormat", true) ? 0 : 1;
    g.gCheckExp = ini.ReadBool(s, "CheckExpDate", false);
    g.gReversePrint = ini.ReadBool(s, "ReversePrint", false);
    g.gCheckAimSpot = ini.ReadBool(s, "CheckAimSpot", false);
    g.gstrRhFactor[0].clear();
    if (ini.ReadBool(s, "AltRhEnabled", false)) {
        g.gstrRhFactor[1] = ini.ReadString(s, "AltRhNeg", "");
        g.gstrRhFactor[2] = ini.ReadString(s, "AltRhPos", "");
    } else {
        g.gstrRhFactor[1] = "Rh NEGATIVE";
        g.gstrRhFactor[2] = "Rh POSITIVE";
    }
    if (ini.ReadBool(s, "AltPIIRSeeCircularEnabled", false)) {
        for (int i = 0; i < 5; ++i) g.gPIIRText[i] = ini.ReadString(s, "Line" + std::to_string(i + 1), "");
    } else {
        g.gPIIRText[0] = "Properly identify intended recipient.";
        g.gPIIRText[1] = "See circular of information for indications,";
        g.gPIIRText[2] = "contraindications, cautions, and methods of infusion.";
        g.gPIIRText[3] = "This product may transmit infectious agents.";
        g.gPIIRText[4].clear();
        g.gPIIRText[5].clear();
    }
    // A lease that is not a number, or lies outside 0..65535, counts as 0.
    int lease = toInt(ini.ReadString(s, "PasswordLease", "0"));
    g.gPasswrdLease = static_cast<uint16_t>(lease >= 0 && lease <= 65535 ? lease : 0);
    return kOk;
}

void clearDonationTypes(GlobalStruct &g) {
    g.gDnrTypCode.clear();
    for (int i = 0; i < kMaxDonationTypes; ++i) {
        g.gDnrTypDesc[i].clear();
        g.gDnrTypABO[i].clear();
        g.gDnrTypProd[i].clear();
        g.gDnrTypText[i].clear();
        g.gDnrTypBioH[i] = false;
        g.gDnrTypABOn[i] = 0;
    }
    g.gDnrTypCnt = 0;
}

std::vector<std::string> textLines(const std::string &text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t nl = text.find('\n', pos);
        std::string line = text.substr(pos, nl == std::string::npos ? std::string::npos : nl - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
        if (nl == std::string::npos) break;
        pos = nl + 1;
    }
    return lines;
}

}  // namespace

int readDonationTypes(const std::string &text) {
    GlobalStruct &g = globals();
    clearDonationTypes(g);
    for (const std::string &fileLine : textLines(text)) {
        int n = g.gDnrTypCnt;
        // The arrays hold 60 types; further lines are not read.
        if (n >= kMaxDonationTypes) break;
        // The whole line is taken upper-cased: a label asks for its donation
        // code in capitals, and a code written "v" in the file must still
        // match it (the texts print in capitals as well).
        const std::string line = upper(fileLine);
        g.gDnrTypBioH[n] = line.find("BIOHAZARD") != std::string::npos;
        g.gDnrTypText[n] = line.find("PAID") != std::string::npos         ? "PAID"
                           : line.find("AUTOLOGOUS") != std::string::npos ? "AUTOLOGOUS"
                                                                          : "VOLUNTEER";
        size_t eq = line.find('=');
        if (eq == std::string::npos) break;
        g.gDnrTypDesc[n] = line.substr(0, eq);
        std::string rest = line.substr(eq + 1);
        if (rest.size() < 2) break;
        g.gDnrTypCode.push_back(rest[0]);
        rest.erase(0, 1);
        if (rest.size() < 2) break;
        rest.erase(0, 1);  // the separator
        size_t comma = rest.find(',');
        if (comma != std::string::npos) {
            g.gDnrTypABOn[n] = toInt(rest.substr(0, comma));
            rest.erase(0, comma);
        } else {
            g.gDnrTypABOn[n] = toInt(rest);
            rest.clear();
        }
        g.gDnrTypCnt = n + 1;
        if (rest.size() >= 2 && rest[0] == ',') {
            rest.erase(0, 1);
            size_t next = rest.find(',');
            if (next == std::string::npos) {
                g.gDnrTypProd[n] = rest;
            } else {
                if (next >= 1) g.gDnrTypABO[n] = rest.substr(0, next);
                rest.erase(0, next + 1);
                if (!rest.empty()) g.gDnrTypProd[n] = rest;
            }
        }
    }
    return kOk;
}

int openLibrary(const std::string &dataPath, unsigned printServer, bool exportFiles, const char *settingsText,
                const char *serverConfText) {
    GlobalStruct &g = globals();
    if (g.gLibInit) return kOk;

    std::string path = toSlashes(dataPath);
    if (path.empty()) return kPathUndefined;
    // The shared state is the folder's own and this account's alone
    // (platform/shared_map.h): anything there another account made or may
    // open fails the open.
    g.gSharedFolder = sharedStateFolder(path);
    if (!g.gpMemMapFile) {
        g.gpMemMapFile = SharedMap::open(g.gSharedFolder, "CVPSUsers", kUsersMapSize);
        if (!g.gpMemMapFile) return kMapCreateFailed;
    }
    if (!g.ghMutexUserID) g.ghMutexUserID = std::make_unique<NamedMutex>(g.gSharedFolder, "UserIDMutex");
    if (!g.ghMutexUserID->valid()) {
        g.ghMutexUserID.reset();
        return kMapCreateFailed;
    }
    if (!g.gpMemMapFR) {
        g.gpMemMapFR = SharedMap::open(g.gSharedFolder, "CVPSFileRead", kFileReadMapSize);
        if (!g.gpMemMapFR) return kMapCreateFailed;
    }
    if (!g.ghMutexFR) g.ghMutexFR = std::make_unique<NamedMutex>(g.gSharedFolder, "FRMutex");
    if (!g.ghMutexFR->valid()) {
        g.ghMutexFR.reset();
        return kMapCreateFailed;
    }

    std::string home = path.back() == '/' ? path : path + "/";
    // A path too long for the field is refused: cutting it would name
    // another folder.
    if (home.size() > kMaxHomeDir) return kPathUndefined;
    g.gHomeDir = home;
    g.gQuenmar = exportFiles;

    loadCipherTables(home);
    setServerConf(serverConfText ? ServerConf::ofText(serverConfText) : ServerConf::load(home));
    if (int r = readSettings(g, home, settingsText)) return r;
    g.gPrintServer = printServer > 0;

    clearDonationTypes(g);
    // A table replacement that a crash cut short is finished before any
    // table is made or read.  One that cannot be finished stays recorded and
    // refuses the next replacement; the event log names it, so that it is
    // not found only through a refused copy.
    const std::string data = resolvePath(home, "Data") + "/";
    if (int r = finishTableReplacement(data))
        logWarning("The table replacement recorded in " + intentPath(data) + " could not be finished: " +
                   std::strerror(r) + ". Whole-table copies are refused until it is.");
    // What a copy killed before its step was recorded left behind goes at
    // the print server's start, when no copy can be under way.
    if (g.gPrintServer)
        for (const std::string &name : removeUnfinishedCopy(data))
            logWarning("Removed " + data + name +
                       (name.ends_with(engine_io::kTemporarySuffix)
                            ? ", the temporary file of a write that did not finish"
                            : ", a file of the side table of a table copy that did not finish"));
    createBuiltInTables(home);

    std::string dnr = resolvePath(home, "Data/DnrTyp.txt");
    std::string text;
    if (!fileExists(dnr) || !readFile(dnr, &text)) return kNoDonationTypes;
    readDonationTypes(text);

    loadStatementTables(home);
    g.gLibInit = true;
    setLogHome(home);
    return kOk;
}

int closeLibrary() {
    GlobalStruct &g = globals();
    if (!g.gLibInit) return kOk;
    setLogHome("");
    // Tables the exports kept open are synced and closed.
    closeKeptTables();
    // The shared state is let go: the last process to leave it removes
    // its files and their folder (platform/shared_map.h).
    g.gpMemMapFile.reset();
    g.ghMutexUserID.reset();
    g.gpMemMapFR.reset();
    g.ghMutexFR.reset();
    // A product search left open must not carry over into the next opening.
    g.gbListRdy = false;
    g.gPCodeCnt = 0;
    g.gPCodeIndex = 0;
    g.gLibInit = false;
    return kOk;
}

}  // namespace cv
