/* The library as a C host sees it: only the public header and the shared
   library.  Every mismatch is reported; the exit code is the number of
   failures (capped), so ctest fails on any of them. */
#define _DEFAULT_SOURCE
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "CorvantaLIB.h"

/* Counts every failed check; main turns the count into the exit code. */
static int failures = 0;

/* Prints the file and line of the failing check and a printf-style message, then counts it. The
   do/while(0) makes the macro act as one statement after an if. */
#define CHECK(cond, ...)                                  \
    do {                                                  \
        if (!(cond)) {                                    \
            fprintf(stderr, "%s:%d: ", __FILE__, __LINE__); \
            fprintf(stderr, __VA_ARGS__);                 \
            fputc('\n', stderr);                          \
            ++failures;                                   \
        }                                                 \
    } while (0)

/* A NULL result counts as a failure and prints as "(null)" instead of being handed to printf. */
static void checkText(const char *what, const char *got, const char *want) {
    if (!got || strcmp(got, want) != 0) {
        fprintf(stderr, "%s: got \"%s\", want \"%s\"\n", what, got ? got : "(null)", want);
        ++failures;
    }
}

/* Codes with no text of their own, here 7, 233 and 65535, must map to "Undefined error code". */
static void errorTexts(void) {
    static const struct {
        uint16_t code;
        const char *text;
    } cases[] = {
        {0, "No error"},
        {7, "Undefined error code"},
        {20, "CVSetPort error occured"},
        {99, "CorvantaLIB not initialized"},
        {160, "ISAM - Path name too long"},
        {216, "ISAM - Index open failed"},
        {229, "FR read closed to make room for another"},
        {231, "FR file holds NUL, ETX or lone CR/LF"},
        {233, "Undefined error code"},
        {65535, "Undefined error code"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char what[64];
        snprintf(what, sizeof what, "CVGetErrDesc(%u)", (unsigned)cases[i].code);
        checkText(what, CVGetErrDesc(cases[i].code), cases[i].text);
    }
}

static void versionsAndChecks(void) {
    checkText("CVLibVersion", CVLibVersion(), "22110.2335");
    checkText("CVGetPliSAMVersion", CVGetPliSAMVersion(), "13163.1122");

    /* 0xCBF43926 is the standard CRC-32 check value for "123456789"; the empty text must give 0. */
    CHECK(CVCRC32("123456789") == 0xCBF43926u, "CVCRC32(123456789) = %08X", (unsigned)CVCRC32("123456789"));
    CHECK(CVCRC32("") == 0, "CVCRC32 of the empty text = %08X", (unsigned)CVCRC32(""));

    /* Each malformed number maps to its own code. An empty or bare "=" gives 7, a wrong check
       character 5, and 17 characters 6. Codes 1 to 4 follow the position of the first bad
       character, from the front of the number to the flag digits. */
    static const struct {
        const char *din;
        int32_t code;
    } dins[] = {
        {"", 7},
        {"=", 7},
        {"A999914123456", 0},      /* 13 characters, no check character */
        {"=A999914123456", 0},     /* leading "=" */
        {"A99991412345600", 0},    /* with flag digits */
        {"A999914123456Q", 5},     /* wrong check character (right one is not Q) */
        {"O999914123456", 1},      /* letter O refused */
        {"0999914123456", 1},      /* digit 0 refused */
        {"A99X914123456", 1},
        {"A9999X4123456", 2},
        {"A99991412345X", 3},
        {"A999914123456X0", 4},
        {"A9999141234567890", 6},  /* 17 characters */
        {"A9999", 2},              /* short: first missing field */
    };
    for (size_t i = 0; i < sizeof dins / sizeof dins[0]; ++i) {
        int32_t got = CVValidDINCode(dins[i].din);
        CHECK(got == dins[i].code, "CVValidDINCode(\"%s\") = %d, want %d", dins[i].din, (int)got,
              (int)dins[i].code);
    }
    /* Correct check characters are accepted, also with flag digits between
       (the flags are not part of the check). */
    static const char *chars = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ*";
    int accepted = 0, acceptedWithFlags = 0;
    /* Of the 37 candidate check characters, exactly one must be accepted for this number, both
       alone and after flag digits 77. With 00 the verdict must match the plain form for every
       character. */
    for (const char *c = chars; *c; ++c) {
        char din[20];
        snprintf(din, sizeof din, "A999914123456%c", *c);
        if (CVValidDINCode(din) == 0) ++accepted;
        snprintf(din, sizeof din, "A99991412345677%c", *c);
        if (CVValidDINCode(din) == 0) ++acceptedWithFlags;
        snprintf(din, sizeof din, "A99991412345600%c", *c);
        int32_t with00 = CVValidDINCode(din);
        snprintf(din, sizeof din, "A999914123456%c", *c);
        CHECK((with00 == 0) == (CVValidDINCode(din) == 0), "flag digits change the check of %c", *c);
    }
    CHECK(accepted == 1, "%d check characters accepted for one number", accepted);
    CHECK(acceptedWithFlags == 1, "%d check characters accepted with flags", acceptedWithFlags);

    /* Only upper-case "COM" with a nonzero number, and only a nonzero IP address, are accepted. */
    CHECK(CVValidCOMPort("COM1") == 1 && CVValidCOMPort("COM0") == 0 && CVValidCOMPort("com1") == 0,
          "CVValidCOMPort");
    CHECK(CVValidIPAddrs("127.0.0.1") == 1 && CVValidIPAddrs("0.0.0.0") == 0, "CVValidIPAddrs");
}

static void cipherRoundTrips(void) {
    /* The texts cover empty, punctuation, a tab and bytes above 0x7F; the keys cover one character
       and empty. */
    static const char *texts[] = {"", "A", "Hello, World!", "[CVPrtSrvr]", "~ !\"#$%&'()*+,-./0123456789:;<=>?@",
                                  "tab\there\x80\xff"};
    static const char *keys[] = {"AB", "  ", "~~", "Z", ""};
    for (size_t k = 0; k < sizeof keys / sizeof keys[0]; ++k) {
        for (size_t t = 0; t < sizeof texts / sizeof texts[0]; ++t) {
            char enc[256];
            snprintf(enc, sizeof enc, "%s", CVEncrypt(keys[k], texts[t]));
            /* Encryption must keep the length, and decrypting with the same key must restore the
               text. */
            CHECK(strlen(enc) == strlen(texts[t]), "CVEncrypt changed the length of \"%s\"", texts[t]);
            checkText("CVDecrypt(CVEncrypt(x))", CVDecrypt(keys[k], enc), texts[t]);
        }
    }
    /* key[2] starts at 0x55 so the check sees whether CVEncKey writes a terminator there; both
       bytes before it must become printable ASCII. */
    char key[3] = {0, 0, 0x55};
    CVEncKey(key);
    CHECK(key[0] >= 32 && key[0] <= 126 && key[1] >= 32 && key[1] <= 126 && key[2] == 0, "CVEncKey");
}

/* StrPCopy copies at most `max` characters and writes a NUL only when the source is shorter. Max 3
   leaves byte 3 as 'x', max 10 ends in a NUL, and max 5, equal to the length, writes none. */
static void strPCopy(void) {
    char buf[16];
    memset(buf, 'x', sizeof buf);
    StrPCopy(buf, "ABCDE", 3);
    CHECK(memcmp(buf, "ABCx", 4) == 0, "StrPCopy max 3 wrote \"%.4s\"", buf);
    memset(buf, 'x', sizeof buf);
    StrPCopy(buf, "ABCDE", 10);
    CHECK(memcmp(buf, "ABCDE\0x", 7) == 0, "StrPCopy max 10 did not terminate");
    memset(buf, 'x', sizeof buf);
    StrPCopy(buf, "ABCDE", 5);
    CHECK(memcmp(buf, "ABCDEx", 6) == 0, "StrPCopy max = length wrote a terminator");
}

/* A failed open counts as a failure instead of aborting the run. */
static void writeFile(const char *path, const char *text) {
    FILE *f = fopen(path, "wb");
    if (!f) {
        fprintf(stderr, "cannot write %s\n", path);
        ++failures;
        return;
    }
    fputs(text, f);
    fclose(f);
}

/* Before CVOpen, every call that needs the library returns 99, while CVClose still returns 0. */
static void openAndClose(void) {
    CHECK(CVClose() == 0, "CVClose before CVOpen");
    PortStruct port;
    memset(&port, 0, sizeof port);
    port.PortNmbr = 1;
    CHECK(CVGetPort(&port) == 99, "CVGetPort before CVOpen");
    int32_t handle = 12345;
    char stamp[16];
    CHECK(CVFRBegin("Format/x.fmt", &handle, stamp, 15) == 99, "CVFRBegin before CVOpen");
    static DonationUseTypeStruct types;
    CHECK(CVGetDonationUseTypes(&types) == 99, "CVGetDonationUseTypes before CVOpen");

    char dir[] = "/tmp/cv_public_c_XXXXXX";
    if (!mkdtemp(dir)) {
        fprintf(stderr, "mkdtemp failed\n");
        ++failures;
        return;
    }
    /* An empty path gives 152; a folder without the donation type file gives 9 and leaves calls at
       99. */
    CHECK(CVOpen("", 0, 0) == 152, "CVOpen with an empty path");
    /* Without Data/DnrTyp.txt the library stays closed. */
    CHECK(CVOpen(dir, 0, 0) == 9, "CVOpen without DnrTyp.txt");
    CHECK(CVGetPort(&port) == 99, "CVGetPort after a failed CVOpen");

    char path[512];
    snprintf(path, sizeof path, "%s/Data/DnrTyp.txt", dir);
    /* Mixed-case input; the checks below expect upper-cased descriptions and the offsets 2 and 1. */
    writeFile(path, "Volunteer=V,2,A,P\r\nPaid donor=R,1\r\n");
    CHECK(CVOpen(dir, 0, 0) == 0, "CVOpen with DnrTyp.txt");
    /* Opening an already open library again still returns 0. */
    CHECK(CVOpen(dir, 0, 0) == 0, "second CVOpen");
    memset(&types, 0, sizeof types);
    CHECK(CVGetDonationUseTypes(&types) == 0, "CVGetDonationUseTypes");
    CHECK(types.Count == 2, "donation type count %u", (unsigned)types.Count);
    /* The lines are read upper-cased. */
    CHECK(strcmp(types.DUTRec[0].Desc, "VOLUNTEER") == 0 && strcmp(types.DUTRec[0].Code, "V") == 0 &&
              strcmp(types.DUTRec[0].ABOText, "A") == 0 && strcmp(types.DUTRec[0].ProdBarText, "P") == 0 &&
              types.DUTRec[0].ABOOffset == 2,
          "first donation type");
    CHECK(strcmp(types.DUTRec[1].Code, "R") == 0 && types.DUTRec[1].ABOOffset == 1, "second donation type");

    /* A port round trip through the public record. */
    memset(&port, 0, sizeof port);
    port.PortNmbr = 5;
    strcpy(port.PortIntr, "10.0.0.7");
    strcpy(port.PortDescr, "Lab printer");
    port.BaudRate = 9600;
    port.Prtr = 2;
    port.CRC = 1;
    port.XOffset = 1.5;
    port.YOffset = -0.25;
    port.FormCode = 7;
    CHECK(CVSetPort(port) == 0, "CVSetPort");
    PortStruct back;
    /* Filling with 0xAA shows that CVGetPort writes every byte of the record, padding included,
       because memcmp compares the whole struct against the zero-filled original. */
    memset(&back, 0xAA, sizeof back);
    back.PortNmbr = 5;
    CHECK(CVGetPort(&back) == 0 && memcmp(&back, &port, sizeof port) == 0, "CVGetPort of the port just set");
    snprintf(path, sizeof path, "%s/Config/Portcfg.bin", dir);
    struct stat st;
    /* Setting port 5 must leave the file 5 times 86 bytes long. */
    CHECK(stat(path, &st) == 0 && st.st_size == 5 * 86, "Portcfg.bin size");

    CHECK(CVClose() == 0, "CVClose");
    CHECK(CVGetPort(&back) == 99, "CVGetPort after CVClose");
    char cmd[600];
    /* Removes the temporary folder through the shell; a failure only warns and does not count. */
    snprintf(cmd, sizeof cmd, "rm -rf '%s'", dir);
    if (system(cmd) != 0) fprintf(stderr, "could not remove %s\n", dir);
}

int main(void) {
    errorTexts();
    versionsAndChecks();
    cipherRoundTrips();
    strPCopy();
    openAndClose();
    if (failures) fprintf(stderr, "%d failure(s)\n", failures);
    else printf("all checks passed\n");
    /* The cap at 100 keeps the exit status in range. A raw count of 256 would wrap to 0 and pass. */
    return failures > 100 ? 100 : failures;
}
