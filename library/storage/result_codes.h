#pragma once
// The library's result codes: one status space for every export, 0 meaning
// success.  errorText() gives the message the server relays to the client.
#include <cstdint>

namespace cv {

enum ResultCode : uint16_t {
    kOk = 0,
    kInvalidComplianceAuthority = 1,
    kEmptyDonationTypes = 8,
    kNoDonationTypes = 9,
    kProductInfoMissing = 10,
    kProductCodeLength = 11,
    kProductCodeNotFound = 12,
    kProductCodeWrite = 13,
    kProductCodeUndefined = 14,
    kProductTableOpen = 15,
    kProductIndexOpen = 16,
    kSetPortError = 20,
    kGetPortError = 21,
    kBloodGroupRange = 22,
    kDonationTypeInvalid = 23,
    kExpirationPassed = 24,
    kCollectionInFuture = 25,
    kInvalidTime = 26,
    kInvalidDate = 27,
    kInvalidFacilityCode = 30,
    kInvalidCollectionYear = 31,
    kInvalidSequenceNumber = 32,
    kInvalidKeyType = 34,
    kSearchKeyLength = 35,
    kNoKeyMatch = 36,
    kProductTableNotOpen = 37,
    kEndOfProductTable = 38,
    kVolumeOutOfRange = 39,
    kPilfSatoError = 60,
    kPilfZebraError = 61,
    kFormatFileEnd = 65,
    kFormatFileNotFound = 66,
    kEmptyLabel = 67,  // the composed label would print blank
    kPortOutOfRange = 69,
    kPortNotAvailable = 70,
    kPortNotDefined = 71,
    kPortBaudInvalid = 77,
    kPortModelInvalid = 78,
    kPortNumberOutOfRange = 79,
    kPrinterResultBase = 80,  // printer layer result n is reported as 80 + n
    kLabelFormMismatch = 88,
    kCommandsExceedBuffer = 98,
    kNotInitialized = 99,
    kUserAddFailed = 134,
    kUserChangeFailed = 135,
    kUserFindFailed = 136,
    kUserRecordRead = 137,
    kMapCreateFailed = 138,
    kPasswordUsed = 139,
    kPasswordShort = 140,
    kUserDeactivateFailed = 141,
    kUserReactivateFailed = 142,
    kUserOrPasswordMissing = 143,
    kUserMutexFailed = 144,
    kNoUsersLoggedOn = 145,
    kEndOfUserList = 146,
    kUserTouchFailed = 147,
    kMaxUsersLoggedOn = 148,
    kUserNotFound = 149,
    kUserIdChange = 150,
    kUserExists = 151,
    kPathUndefined = 152,
    kUserWriteFailed = 153,
    kFrLockFailed = 154,
    kFrEndOfFile = 155,
    kFrHandleInvalid = 156,
    kFrIndexFull = 157,
    kFrFileNotFound = 158,
    kFrTimedOut = 159,
    kEngineBase = 9841,  // engine code 10001..10057 minus this gives 160..216
    kReadPastEnd = 211,
    // A user record within the user file that could not be read now (the
    // file held past the retries, no descriptor, an I/O error): unlike 137,
    // which a record past the file's end gets, it tells no end of the list.
    kUserFileUnreadable = 218,
    kSettingsUnreadable = 219,
    kTableExists = 220,
    kTableDefinitionNotFound = 221,
    kTableNotFound = 222,
    kStampSetFailed = 223,
    kNoStamp = 224,
    kStampOpenFailed = 225,
    kStampSeekFailed = 226,
    kStampReadFailed = 227,
    kFrOpenFailed = 228,
    // A read closed to make room for another when every slot was taken
    // (file_read.h): its owner may begin it again.
    kFrReadClosed = 229,
    // A file a read would not hand out whole (file_read.h): larger than the
    // bound of format files, or holding a byte its pieces cannot carry.
    kFrTooLarge = 230,
    kFrUncarriedByte = 231,
    // A file of the folder that a read cannot take: its path, the data
    // folder's included, is longer than a read keeps (file_read.h).
    kFrPathTooLong = 232,
};

// The message of a code; "Undefined error code" for codes without one.
const char *errorText(unsigned code);

// The printer layer's result (0, 1..18, 60, 61, 100..133) as a print
// function reports it: 1..18 as 81..98, the others unchanged.
int printFunctionResult(int printerResult);

}  // namespace cv
