#ifndef CV_BASE_H
#define CV_BASE_H
/* Opening and closing the library, versions, result texts, cipher, CRC-32,
   donation types, printer ports, date-time stamps, the file-read service and
   validation. */
#include <stdint.h>

#include "cv_export.h"

#pragma pack(push, 1)

/* One printer port of "Config/Portcfg.bin" (record n at (n-1)*86):
     0  PortNmbr   uint16   1..64
     2  PortIntr   char[19] "COMn" or a dotted IPv4 address; "" = undefined
    21  PortDescr  char[41]
    62  BaudRate   int32
    66  Prtr       uint16   printer model 0..4
    68  CRC        uint8    acknowledged CRC-16 protocol
    69  XOffset    double   mm
    77  YOffset    double   mm
    85  FormCode   uint8    label form code of the loaded stock */
typedef struct PortStruct {
    uint16_t PortNmbr;
    char PortIntr[19];
    char PortDescr[41];
    int32_t BaudRate;
    uint16_t Prtr;
    uint8_t CRC;
    double XOffset;
    double YOffset;
    uint8_t FormCode;
} PortStruct;
CV_STATIC_SIZE(PortStruct, 86);

typedef struct DonationTypeStruct {
    char Desc[81];
    char ProdBarText[17];
    char Code[2];
    int16_t ABOOffset;
    char ABOText[41];
} DonationTypeStruct;
CV_STATIC_SIZE(DonationTypeStruct, 143);

typedef struct DonationUseTypeStruct {
    DonationTypeStruct DUTRec[60];
    uint16_t Count;
} DonationUseTypeStruct;
CV_STATIC_SIZE(DonationUseTypeStruct, 60 * 143 + 2);

#pragma pack(pop)

/* Texts passed in are NUL-terminated Windows-1252; texts returned point into
   library buffers valid until the next call of the same export. */
/* CVOpen reads the settings of "Config/CVPrintServer.ini"; one that cannot
   be read (held by another program past the wait, unreadable, no regular
   file, too large) fails the open with 219: the library never prints by
   built-in values in place of the site's.  CVOpenWithSettings takes the
   text of that file as the caller read it whole (the print server reads it
   once at its start, or takes the last text it read whole); NULL reads the
   file as CVOpen does.  CVOpenWithServerSettings also takes the text of
   "Config/cvprintserver.conf" as the print server's start settled it
   (NULL: the file is read).  CVGetSettingsText: the text the library opened with
   (its printing controls are by it), "" while it is not open. */
CV_API uint16_t CVOpen(const char *dataPath, uint16_t printServer, uint8_t exportFiles);
CV_API uint16_t CVOpenWithSettings(const char *dataPath, uint16_t printServer, uint8_t exportFiles,
                                   const char *settingsText);
CV_API uint16_t CVOpenWithServerSettings(const char *dataPath, uint16_t printServer, uint8_t exportFiles,
                                         const char *settingsText, const char *serverConfText);
CV_API const char *CVGetSettingsText(void);
CV_API uint16_t CVClose(void);
CV_API const char *CVLibVersion(void);
CV_API const char *CVGetPliSAMVersion(void);
CV_API const char *CVGetErrDesc(uint16_t code);
CV_API void StrPCopy(char *dest, const char *source, uint16_t maxLen);
CV_API uint16_t CVGetDonationUseTypes(DonationUseTypeStruct *types);

/* Waits that touch none of the library's shared state -- sending a finished
   job to its printer, deriving a password key -- run between
   enter(resource, context) and leave(resource, context) on the calling
   thread when hooks are set, so that a caller that serialises its calls
   under a lock of its own may release that lock meanwhile.  `resource` is
   the printer's interface text ("COM1", an address), or "" for computing.
   For a printer, enter also tells how long the job may take there, in
   milliseconds from its return: more than 0 bounds every wait of the
   transport (the job's data goes out only while enough of it is left for
   the printer's answer); 0 drops the job before any byte of it is sent.  A
   job dropped so, or whose time ran out before any of its data was sent,
   makes the print function report CV_PRINT_NO_TIME.  Less than 0 sets no
   bound.  leave follows every enter.  Both hooks or neither; NULL (the
   default) does nothing. */
#define CV_PRINT_NO_TIME 87
typedef int32_t (*CVWaitEnter)(const char *resource, void *context);
typedef void (*CVWaitLeave)(const char *resource, void *context);
CV_API void CVSetWaitHooks(CVWaitEnter enter, CVWaitLeave leave, void *context);

/* Once a job's data has gone to its printer, the printer's answer to it may
   be waited for beyond enter's bound: when enter has bounded a printer's
   waits, answer(resource, context) tells how long, in milliseconds from its
   return, that one answer may be waited for in all (less than enter's
   bound, or less than 0: enter's bound).  Asked right after enter, on the
   same thread.  A job whose data went out and got no answer within it is
   reported with the transport's own code (LPD: 124, 125 or 126): it may
   have printed.  NULL (the default) asks nothing. */
typedef int32_t (*CVWaitAnswer)(const char *resource, void *context);
CV_API void CVSetAnswerWaitHook(CVWaitAnswer answer, void *context);

/* A printer's wait tells how the job ended there before it is left:
   result(resource, code, text, context), on the same thread, right before
   leave, with the code the print function is about to report (0: the
   printer took the job, and confirmed it where it confirms; otherwise the
   failure's code, CV_PRINT_NO_TIME for a job dropped unsent) and that
   code's message ("" for 0).  A print function tells at most one result,
   the one it reports: where it sends more than one job (CVPrintOldProduct
   with the plasma label a product asks for), a job that printed and is
   followed by another tells nothing, and the last job, or the one that
   failed and so ended the function, tells the result.  Nothing the print
   function does after that leave changes its result, so a host that has
   to wait for a lock of its own after leave may answer from it meanwhile;
   a function that ends without a told result (it failed within the
   library, or after its job) is answered from its return.  Only printers'
   waits tell a result.  NULL (the default) tells nothing. */
typedef void (*CVWaitResult)(const char *resource, int32_t code, const char *text, void *context);
CV_API void CVSetWaitResultHook(CVWaitResult result, void *context);

CV_API const char *CVEncrypt(const char *key, const char *text);
CV_API const char *CVDecrypt(const char *key, const char *text);
CV_API void CVEncKey(char *key3);
CV_API uint32_t CVCRC32(const char *text);

CV_API uint16_t CVGetPort(PortStruct *port);
CV_API uint16_t CVSetPort(PortStruct port);
CV_API uint8_t CVValidCOMPort(const char *text);
CV_API uint8_t CVValidIPAddrs(const char *text);
CV_API int32_t CVValidDINCode(const char *din);

CV_API uint16_t CVSetFileDTS(const char *folder, const char *fileName);
/* The two stamp exports of a folder relative to the data folder take only
   the stamps the synchronisation keeps: a table's of "Data", a format
   file's of "Format" (each with its file there) and "paswrd" of "Config";
   any other is refused, 223 and 224. */
CV_API uint16_t CVSetFileLiteralDTS(const char *folder, const char *fileName, const char *stamp);
CV_API uint16_t CVGetFileDTS(const char *folder, const char *fileName, char *stamp18);

/* Caution statements: the text of a statement code, and the default and
   other statement of a caution code and the operator's answers (each buffer
   receives at most 512 characters and a terminator). */
CV_API const char *CVGetSnText(const char *code);
CV_API void CVGetStmts(char *defaultText, char *otherText, const char *cautionCode, const char *answers);

/* File-read service: only files directly in the "Format" folder may be
   read, named by a plain name ("WB1.fmt"; a folder part gives 158).  A file
   is served whole or refused: 230 when it is larger than 4 MiB, 231 when it
   holds a byte its pieces cannot carry (a NUL, an ETX, a CR or LF outside
   CR LF), at the begin or at the piece that meets it; a file whose path,
   the data folder's included, is longer than 256 bytes is refused at its
   begin with 232.  When every slot is
   taken, a begin closes the read idle longest (if idle a few seconds); that
   read's next piece answers 229. */
CV_API int32_t CVFRBegin(const char *fileName, int32_t *handle, char *stamp, int32_t stampHigh);
CV_API int32_t CVFRData(int32_t handle, char *piece, int32_t high);
CV_API int32_t CVFRFinish(int32_t handle);

#endif
