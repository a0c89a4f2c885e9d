/*
 * Maps library result codes to their message texts, and folds printer results into the library's
 * code space. errorText looks a code up in a fixed table indexed by code. Codes beyond the table
 * and entries left empty share one fallback text. printFunctionResult turns a printer result into
 * a library result: zero or negative means success, 1 to 18 are shifted up by kPrinterResultBase,
 * and larger values pass through unchanged.
 */
#include "library/storage/result_codes.h"

namespace cv {
namespace {
// Indexed by code; empty entries have no text of their own.
constexpr const char *kTexts[233] = {
    "No error",  // 0
    "Invalid label compliance authority code",  // 1
    "Invalid autologous donor initialization",  // 2
    "Invalid date/time format initialization",  // 3
    "Invalid primary unit division code",  // 4
    "Invalid secondary unit division code",  // 5
    "Missing product component class text",  // 6
    "",  // 7
    "Empty donation type definitions file",  // 8
    "No donation type definitions file",  // 9
    "Product vol./storage temp. info missing",  // 10
    "Length of product code not equal to 5",  // 11
    "Can't find referenced product code",  // 12
    "Can't write product code record",  // 13
    "Product code undefined",  // 14
    "Can't open product code table",  // 15
    "Can't open product code index",  // 16
    "",  // 17
    "Can't find source table",  // 18
    "Can't open source table",  // 19
    "CVSetPort error occured",  // 20
    "CVGetPort error occured",  // 21
    "Blood group/factor out of range",  // 22
    "Donation type/use code invalid",  // 23
    "Expiration date already occurred",  // 24
    "Collection date in the future",  // 25
    "Invalid time value",  // 26
    "Invalid date value",  // 27
    "License # invalid or missing",  // 28
    "Licensee location missing",  // 29
    "Invalid or missing facility code",  // 30
    "Invalid or missing collection year",  // 31
    "Invalid or missing unit sequence number",  // 32
    "Collection date in exp. date quadrant",  // 33
    "Invalid KeyType code (0 or 1)",  // 34
    "Length of Corvanta key not equal to 12",  // 35
    "No match on supplied key value",  // 36
    "Product table not open",  // 37
    "End of product table",  // 38
    "Supplied volume is out of range",  // 39
    "Facility name or location missing",  // 40
    "Log index file not found",  // 41
    "Log index file locked",  // 42
    "Log index header seek failed",  // 43
    "Log index header read failed",  // 44
    "Log index file create failed",  // 45
    "Log data file create failed",  // 46
    "Log index header write failed",  // 47
    "Log data file open failed",  // 48
    "Log data file seek failed",  // 49
    "Log data file write failed",  // 50
    "Log index header update seek failed",  // 51
    "Log index header update write failed",  // 52
    "Log index record seek failed",  // 53
    "Log index record write failed",  // 54
    "Log read beyond end of file",  // 55
    "No network present",  // 56
    "Undefined network connection error",  // 57
    "Log index record read failed",  // 58
    "Log data file read failed",  // 59
    "PILF-SATO command error",  // 60
    "PILF-Zebra command error",  // 61
    "Log data record is malformed",  // 62
    "Invalid log record less than 1",  // 63
    "",  // 64
    "Premature End Of Format File",  // 65
    "Format File not found",  // 66
    "Empty label: no field to print",  // 67
    "",  // 68
    "Port number out of range 1 - 64",  // 69
    "Port not available",  // 70
    "Port not defined",  // 71
    "",  // 72
    "Processing message missing",  // 73
    "Facility name missing",  // 74
    "Facility location missing",  // 75
    "Registration number missing",  // 76
    "Port set baud rate invalid",  // 77
    "Port set printer model invalid",  // 78
    "Port set port number out of range",  // 79
    "",  // 80
    "Invalid port",  // 81
    "Invalid printer model",  // 82
    "CRC errors",  // 83
    "Communication timeout",  // 84
    "",  // 85
    "",  // 86
    "Network printer communication failure",  // 87
    "Printer label form mismatch",  // 88
    "Printer not responding",  // 89
    "Printer paused/off-line",  // 90
    "Printer out of labels",  // 91
    "Printer out of ribbon",  // 92
    "Print head unlatched",  // 93
    "Print head failure detected",  // 94
    "Communications errors",  // 95
    "Zebra printer RAM corrupted",  // 96
    "SATO undefined printer error",  // 97
    "Printer commands exceeded buffer size",  // 98
    "CorvantaLIB not initialized",  // 99
    "Socket version error",  // 100
    "LPD socket creation error",  // 101
    "LPD socket option error",  // 102
    "LPD WSAStartup error",  // 103
    "LPD socket connect failed",  // 104
    "LPD print request failed",  // 105
    "LPD print request ack timeout",  // 106
    "LPD print request ack empty",  // 107
    "LPD socket not vector member",  // 108
    "LPD print request ack invalid",  // 109
    "LPD job number send failed",  // 110
    "LPD job number ack timeout",  // 111
    "LPD job number ack empty",  // 112
    "LPD job number ack invalid",  // 113
    "LPD host-user send failed",  // 114
    "LPD host-user eor send failed",  // 115
    "LPD host-user ack timeout",  // 116
    "LPD host-user ack empty",  // 117
    "LPD host-user ack invalid",  // 118
    "LPD file name send failed",  // 119
    "LPD file name ack timeout",  // 120
    "LPD file name ack empty",  // 121
    "LPD file name ack invalid",  // 122
    "LPD data record send failed",  // 123
    "LPD data eor send failed",  // 124
    "LPD data record ack timeout",  // 125
    "LPD data record ack empty",  // 126
    "LPD data record ack invalid",  // 127
    "LPD socket shutdown error",  // 128
    "LPD socket close error",  // 129
    "LPD ioctlsocket failed",  // 130
    "Invalid expiration date",  // 131
    "LPD socket select failed",  // 132
    "LPD connection timed out",  // 133
    "User add failed",  // 134
    "User change failed",  // 135
    "User find failed",  // 136
    "User record read failed",  // 137
    "Mapped file create failed",  // 138
    "Password already used",  // 139
    "Password too short",  // 140
    "User deactivation failed",  // 141
    "User reactivation failed",  // 142
    "User ID or password not supplied",  // 143
    "User ID mutex lock failed",  // 144
    "No users logged on",  // 145
    "End of user ID list",  // 146
    "User ID touch failed",  // 147
    "Maximum users logged on",  // 148
    "User ID not found",  // 149
    "User ID may not be changed",  // 150
    "User ID already exists",  // 151
    "CVOpen failed - Path undefined",  // 152
    "CVUserWrite failed",  // 153
    "FR lock failed",  // 154
    "FR end of file",  // 155
    "FR handle invalid",  // 156
    "FR index is full",  // 157
    "FR file not found",  // 158
    "FR file read timed out",  // 159
    "ISAM - Path name too long",  // 160
    "ISAM - Table definition open error",  // 161
    "ISAM - Table definition too large",  // 162
    "ISAM - Table definition is empty",  // 163
    "ISAM - Table definition error",  // 164
    "ISAM - Table creation error",  // 165
    "ISAM - Table header write error",  // 166
    "ISAM - Invalid table name",  // 167
    "ISAM - Table definition creation error",  // 168
    "ISAM - Table definition write error",  // 169
    "ISAM - Too many tables are open",  // 170
    "ISAM - Invalid table handle",  // 171
    "ISAM - Invalid column name",  // 172
    "ISAM - Not in add or update mode",  // 173
    "ISAM - Table header is locked",  // 174
    "ISAM - GDR seek error",  // 175
    "ISAM - GDR read error",  // 176
    "ISAM - Row add index locked",  // 177
    "ISAM - Row add index seek failed",  // 178
    "ISAM - Row add read failed",  // 179
    "ISAM - Duplicate index key",  // 180
    "ISAM - Table record locked",  // 181
    "ISAM - Attempt to change index column",  // 182
    "ISAM - Getting column on empty row",  // 183
    "ISAM - Add to index failure",  // 184
    "ISAM - Index header read error",  // 185
    "ISAM - Index block header read error",  // 186
    "ISAM - Duplicate key detected",  // 187
    "ISAM - Index split error",  // 188
    "ISAM - High lvl indx creation error",  // 189
    "ISAM - Free index block error",  // 190
    "ISAM - Row lock failed",  // 191
    "ISAM - Row seek failed",  // 192
    "ISAM - Truncated row read",  // 193
    "ISAM - Table header lock failed",  // 194
    "ISAM - Row write failed",  // 195
    "ISAM - No such index name",  // 196
    "ISAM - Invalid index handle",  // 197
    "ISAM - Key not matched",  // 198
    "ISAM - No search key established",  // 199
    "ISAM - Deleted row",  // 200
    "ISAM - Row not in update mode",  // 201
    "ISAM - Get binary col type invalid",  // 202
    "ISAM - Get row on empty row",  // 203
    "ISAM - Row not locked for deletion",  // 204
    "ISAM - Table header unlock failed",  // 205
    "ISAM - Index entry deletion failed",  // 206
    "ISAM - Deletion stack overflow",  // 207
    "ISAM - Invalid index name",  // 208
    "ISAM - Invalid index number",  // 209
    "ISAM - Invalid current row number",  // 210
    "ISAM - Read past end of file",  // 211
    "ISAM - Read before beginning of file",  // 212
    "ISAM - Table close failed",  // 213
    "ISAM - Table data file remove failed",  // 214
    "ISAM - Table index file remove failed",  // 215
    "ISAM - Index open failed",  // 216
    "Table copy incomplete",  // 217
    "User file could not be read",  // 218
    "CVOpen failed - settings file unreadable",  // 219
    "Table already exists",  // 220
    "Table definition not found",  // 221
    "Table not found",  // 222
    "File date and time set failed",  // 223
    "No date/time stamp",  // 224
    "Open dte file failed",  // 225
    "Seek on dte file failed",  // 226
    "Read of dte file failed",  // 227
    "FR file open failed",  // 228
    "FR read closed to make room for another",  // 229
    "FR file larger than 4 MiB",  // 230
    "FR file holds NUL, ETX or lone CR/LF",  // 231
    "FR file path too long",  // 232
};
// Shared by every code without a text of its own: all codes from 233 upwards and the empty
// entries, such as 7, 17, 64 and 68.
constexpr const char *kUndefined = "Undefined error code";
}  // namespace

// The parameter is unsigned, so a negative int passed in arrives as a very large value and takes
// the out-of-range branch rather than indexing before the table.
const char *errorText(unsigned code) {
    // The bound is tested before the entry is read, so kTexts is never indexed past its 233
    // entries, and an empty entry is recognised by its first character. For example, 12 gives its
    // own text, while 72 and 500 both give kUndefined.
    if (code >= 233 || kTexts[code][0] == 0) return kUndefined;
    return kTexts[code];
}

int printFunctionResult(int printerResult) {
    // Zero and every negative printer result alike become kOk.
    if (printerResult <= 0) return kOk;
    // Results 1 to 18 are lifted into the library's printer range, so 5 becomes kPrinterResultBase
    // + 5; the pair errorText then looks up is that shifted code.
    if (printerResult <= 18) return kPrinterResultBase + printerResult;
    // Anything above 18 is taken to be a library code already and is returned unchanged, so 89
    // stays 89.
    return printerResult;
}

}  // namespace cv
