#pragma once
// The library's one state and settings record.  CVOpen fills it; the print
// functions and the formatters read it.  It is not guarded: the host
// serialises every call into the library.
#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "platform/shared_map.h"

namespace cv {

struct StatementTables;  // questions, statements and their selection rules

constexpr int kMaxDonationTypes = 60;

struct GlobalStruct {
    bool gLibInit = false;
    std::string gHomeDir;  // data folder, always ending in "/"
    int32_t gPortRecordSize = 86;

    // Product-code list handed out by the product look-up.
    bool gbListRdy = false;
    uint16_t gPCodeCnt = 0;
    uint16_t gPCodeIndex = 0;
    std::string gPCodeList;

    // Settings of "Config/CVPrintServer.ini", section "CVPrtSrvr", as read
    // whole at the open (gSettingsText, the file's text; the values below
    // are by it).
    std::string gSettingsText;
    bool gAutologousDonorEnabled = false;
    int32_t gLabelComplianceAuthority = 0;  // 0 FDA wording, 1 neutral
    bool gNotLicNmbrPrint = false;
    bool gNotRegNmbrPrint = false;
    bool gNotRxPrint = false;
    uint16_t gPasswrdLease = 0;
    int32_t gEDTFmt = 0;  // 0 US date and time format, 1 the other
    bool gCheckExp = false;
    bool gReversePrint = false;
    bool gCheckAimSpot = false;

    // The label being composed.
    std::string gLabelType;
    std::string gDINBC, gABOBC, gProductBC, gExpDateTimeBC, gCollDateTimeBC, gTestMessageBC;
    std::array<std::string, 6> gPIIRText;

    // Donation types of "Data/DnrTyp.txt": entry i has code gDnrTypCode[i].
    std::array<std::string, kMaxDonationTypes> gDnrTypDesc;
    std::array<bool, kMaxDonationTypes> gDnrTypBioH{};
    std::array<std::string, kMaxDonationTypes> gDnrTypText;
    std::string gDnrTypCode;
    std::array<std::string, kMaxDonationTypes> gDnrTypABO;
    std::array<int32_t, kMaxDonationTypes> gDnrTypABOn{};
    std::array<std::string, kMaxDonationTypes> gDnrTypProd;
    int32_t gDnrTypCnt = 0;

    // Guards the ports file.
    std::mutex ghPortShare;

    // Shared maps and their named mutexes ("CVPSUsers"/"UserIDMutex",
    // "CVPSFileRead"/"FRMutex") in the data folder's shared-state folder.
    std::string gSharedFolder;
    std::unique_ptr<SharedMap> gpMemMapFile;
    std::unique_ptr<NamedMutex> ghMutexUserID;
    std::unique_ptr<SharedMap> gpMemMapFR;
    std::unique_ptr<NamedMutex> ghMutexFR;

    bool gPrintServer = false;
    std::array<std::string, 3> gstrRhFactor;  // "", Rh negative, Rh positive

    std::shared_ptr<StatementTables> gStatements;

    bool gQuenmar = false;  // export files are written
    std::string gQuenmarAddAttributes;
};

// The library's single instance.
GlobalStruct &globals();
// Index of the first loaded donation type with this code character; -1 when
// none carries it.
int donationTypeIndex(const GlobalStruct &g, char code);
inline bool libraryOpen() { return globals().gLibInit; }
// Path of a name below the data folder, resolved case-insensitively
// ("Data/AltPCode.tbl").
std::string homePath(const std::string &relative);

constexpr const char *kLibVersion = "22110.2335";
constexpr const char *kEngineVersion = "13163.1122";
constexpr int kMapWaitMs = 100000;  // waits on the named mutexes

// Sizes of the shared maps.
constexpr size_t kUsersMapSize = 11266;
// file_read.h: the slots, the reads closed to make room, the files the
// reads checked.  A process of an older size (69,892, or 76,036 without
// the birth times and generations) beside a newer one keeps its own part;
// the newer grows the map and refuses the pieces of reads it did not see
// begin in its own layout.
constexpr size_t kFileReadMapSize = 80132;

}  // namespace cv
