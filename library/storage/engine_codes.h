#pragma once
// The table engine's result convention, its engine codes and its limits.
//
// Every engine routine answers PL_NOERROR (0) or PL_ERROR (-1), or a handle,
// row number or count, and leaves the reason in the engine's last error:
// 0 after success, an operating-system error number when a file primitive
// failed, or one of the engine codes 10001-10057 below.  The library's
// exports report an engine code as the code minus 9841 (160-216).
#include <cstdint>

namespace cv {

constexpr int PL_NOERROR = 0;
constexpr int PL_ERROR = -1;

enum EngineCode : int {
    PATH_NAME_TOO_LONG = 10001,
    TABLE_DEF_OPEN_ERROR,
    TABLE_DEF_TOO_LARGE,
    TABLE_DEF_EMPTY,
    TABLE_DEF_ERROR,
    TABLE_CREATION_ERROR,
    TABLEHDR_WRITE_ERROR,
    INVALID_TABLE_NAME,
    TABLEDEF_CREATION_ERROR,
    ERROR_WRITING_TABLEDEF,
    TOO_MANY_TABLES_OPEN,
    INVALID_TABLE_HANDLE,
    INVALID_COLUMN_NAME,
    NOT_IN_ADD_UPDATE_MODE,
    TABLE_HEADER_LOCKED,
    GDR_SEEK_ERROR,
    GDR_READ_ERROR,
    ROWADD_INDEX_LOCKED,
    ROWADD_INDEX_SEEK_FAILED,
    ROWADD_INDEX_READ_FAILED,
    DUPLICATE_INDEX_KEY,
    TABLE_RECORD_LOCKED,
    CHANGING_INDEXED_COLUMN,
    GET_COL_ON_EMPTY_ROW,
    ADD_TO_INDEX_FAILURE,
    INDEX_HEADER_READ_ERROR,
    INDEX_BLOCK_HEADER_READ_ERROR,
    DUPLICATE_KEY_DETECTED,
    INDEX_SPLIT_ERROR,
    HIGH_LEVEL_INDEX_CREATION_ERROR,
    GET_FREE_INDEX_BLOCK_ERROR,
    ROW_LOCK_FAILED,
    ROW_SEEK_FAILED,
    TRUNCATED_ROW_READ,
    TABLE_HEADER_LOCK_FAILED,
    ROW_WRITE_FAILED,
    NO_SUCH_INDEX_NAME,
    INVALID_INDEX_HANDLE,
    KEY_NOT_MATCHED,
    NO_SEARCH_KEY_ESTABLISHED,
    DELETED_ROW,
    ROW_NOT_IN_UPDATE_MODE,
    GET_BIN_COL_TYPE_INVALID,
    GET_ROW_ON_EMPTY_ROW,
    ROW_NOT_LOCKED_FOR_DELETION,
    TABLE_HEADER_UNLOCK_FAILED,
    INDEX_ENTRY_DELETE_FAILED,
    DELETION_STACK_OVERFLOW,
    INVALID_INDEX_NAME,
    INVALID_INDEX_NUMBER,
    INVALID_CUR_ROW_NMBR,
    READ_PAST_END_OF_FILE,
    READ_BEFORE_BEGINNING_OF_FILE,
    TABLE_CLOSE_FAILED,
    TABLE_DATA_FILE_REMOVE_FAILED,
    TABLE_INDEX_FILE_REMOVE_FAILED,
    INDEX_OPEN_FAILED,
};
static_assert(INDEX_OPEN_FAILED == 10057);

constexpr int FIRST_ENGINE_CODE = PATH_NAME_TOO_LONG;
constexpr int LAST_ENGINE_CODE = INDEX_OPEN_FAILED;
constexpr int ENGINE_TO_LIBRARY_OFFSET = 9841;

inline bool isEngineCode(int e) { return e >= FIRST_ENGINE_CODE && e <= LAST_ENGINE_CODE; }

// The engine's own upper-case text of an engine code (empty for others).
const char *engineErrorText(int code);

// Limits.
constexpr int MAX_OPEN_TBLS = 20;
constexpr int MAX_TABLE_COLS = 256;
constexpr int MAX_INDICES = 8;
constexpr int MAX_INDEX_COLS = 8;
constexpr int MAX_NAME_LENGTH = 32;
constexpr int MAX_TABLE_NAME_LENGTH = 256;
constexpr int MAX_ROW_LENGTH = 65535;
constexpr int MAX_DEF_LENGTH = 16384;      // a definition is shorter than this
constexpr int MAX_DEF_TEXT = 16381;        // characters a create from text takes
constexpr int MAX_WORD_LENGTH = 255;
constexpr int MAX_LOCK_RETRIES = 10;
constexpr int LOCK_WAIT = 100;             // milliseconds
constexpr int MAX_INDEX_VALUE_LENGTH = 2041;

constexpr int TABLE_MODE_UNDEFINED = 0;
constexpr int ADDING_NEW_ROW = 1;
constexpr int UPDATING_EXISTING_ROW = 2;

inline constexpr const char *PliSAM_Version = "13163.1122";
inline constexpr const char *TJOURNAL = "[JOURNAL]";
inline constexpr const char *TDUPS = "[DUPS]";

// The engine's last error (process-wide, like the rest of its state).
int engineLastError();
void setEngineLastError(int e);

}  // namespace cv
