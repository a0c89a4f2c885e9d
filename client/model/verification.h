#pragma once
// Label verification by scan: a scan of a printed label decoded into the
// fourteen eye-readable fields of scannedInfo, by the verification window's
// own rules (they differ from the label-entry scan on purpose: a verifier
// reads back what is printed and never changes a label).  Widget-free:
// boxes, the print server, the lookup lists and today's date come through
// VerificationPorts.
#include <array>
#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "client/link/containers.h"
#include "client/model/scan_decoder.h"

namespace cv::client {

struct ScannedInfo {
    std::u16string DIN, facilityName, ABORhCode, groupFactor, intendedUse1, productCode, productDesc,
        intendedUse2, expDateCode, expDateText, colDateCode, colDateText, testCode, testDesc;
    bool empty() const;
};

// The fields in the record's (and the "Verification" table's) order.
struct ScannedField {
    const char *name;
    std::u16string ScannedInfo::*member;
};
extern const std::array<ScannedField, 14> kScannedFields;

// What the window keeps between scans besides scannedInfo.
struct VerificationState {
    ScannedInfo info;
    std::u16string groupIntendedUse;  // gGroupIntendedUse
    std::u16string pendingUseOffset;  // gPendingUseOffset
};

struct VerificationOptions {
    bool promptDonationType = false;  // "Prompt for unknown intended use"
    bool resolvedOnProduct = false;   // "Unknown intended use resolved on product bar code scan"
};

class VerificationPorts {
public:
    virtual ~VerificationPorts() = default;
    // A box with one OK button; with sound the sound "Close" plays first.
    virtual void message(ScanBox kind, bool sound, const std::u16string &text) = 0;
    // GetProductInfoList of a five-character code: rows, or ["ERROR", text].
    virtual TStringArray2D productInfo(std::u16string_view code) = 0;
    // GetTableRow of "NCodes" on NCode = code; a failed read gives "ERROR".
    virtual TStringArray2D nCodeRow(std::u16string_view code) = 0;
    // Every "Facility" row (gVerificationFacilities).
    virtual const TStringArray2D &facilities() = 0;
    virtual const TStringArray2D &donationTypes() = 0;
    virtual const TStringArray2D &aboRhGroups() = 0;
    virtual std::chrono::sys_days today() = 0;
    // The modal intended-use prompt on state.pendingUseOffset.
    virtual void intendedUsePrompt(VerificationState &state) = 0;
};

// Decodes every structure of scan into state.info; errors of one structure
// do not stop the next.
void decodeVerificationScan(std::u16string_view scan, const VerificationOptions &options, VerificationState &state,
                            VerificationPorts &ports);

}  // namespace cv::client
