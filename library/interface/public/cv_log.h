#ifndef CV_LOG_H
#define CV_LOG_H
/* Monthly activity logs "Log/LogYYYY_MM.dat" and ".idx".  A month is asked
   for as six digits "YYYYMM"; an empty text means the current month.
   Records count from 1. */
#include <stdint.h>

#include "cv_export.h"

/* Alone of the exports, CVLogWrite (and the three after it, which say so) may
   be called while another thread is inside the library, also from a wait
   hook (cv_base.h): it reads nothing of
   the library's state but the data folder the library was opened on, and
   every writer of a month's files, in any process, takes its turn on them.
   So a host that serialises its calls under a lock of its own can write a
   record without that lock, when it may not wait for it.  The record is in
   the files (though not yet on the disk) when it returns 0; 99 once the
   library is closed.  CVGetErrDesc, whose texts never change, may describe
   its result the same way. */
CV_API uint16_t CVLogWrite(const char *user, const char *code, const char *text);
/* CVLogWrite that waits for the month's files (held by other writers and
   readers in turn) at most waitMs milliseconds, 0 for one try: 42 "Log
   index file locked" when they are still held then, and nothing is
   written.  A negative waitMs waits as CVLogWrite does (its attempts take
   up to about 25 s).  May be called as CVLogWrite may. */
CV_API uint16_t CVLogWriteWithin(const char *user, const char *code, const char *text, int32_t waitMs);
/* CVLogWriteWithin whose record carries `stamp` ("YYYY/MM/DD|hh:mm:ss",
   local time) in place of the time of the write, and goes to the files of
   the stamp's month: a record that a host kept while the log could not
   take it lands with the time of what it records.  62 "Log malformed" for
   a stamp of another form.  May be called as CVLogWrite may. */
CV_API uint16_t CVLogWriteStampedWithin(const char *user, const char *code, const char *text, const char *stamp,
                                        int32_t waitMs);
/* The number of records of a month ("YYYYMM"; 0 while it has no files),
   waiting for its index as a reader at most waitMs milliseconds (0: one
   try, negative: as CVLogCheck): 42 when it is still held then, 62 for a
   month of another form.  May be called as CVLogWrite may. */
CV_API uint16_t CVLogCountWithin(const char *month, uint32_t *count, int32_t waitMs);
/* CVLogWriteStampedWithin, unless the stamp's month holds this very record
   (the same user, stamp, code and text) among its records after number
   `after`: then 0, and nothing is written, found under the write's own
   hold of the month.  A host that keeps a record owed across its stops
   counts the stamp's month (CVLogCountWithin) before the record's first
   write and keeps the count with it: a record that landed just before the
   host was killed is not written again.  A count ahead of the month's
   records (its files replaced since) looks through the whole month.  On 0,
   *count (when not null) is the month's number of records then, this one
   among them, read under the same hold: the month's only writer may take
   it as its next record's count.  May be called as CVLogWrite may. */
CV_API uint16_t CVLogWriteOnceWithin(const char *user, const char *code, const char *text, const char *stamp,
                                     uint32_t after, int32_t waitMs, uint32_t *count);
/* Whether the current month's files take a record now, found by the
   steps of a write short of the record: the "Log" folder and both files
   made when missing (a new month's index gets its empty header), both held
   as a writer holds them, the files waited for as CVLogWriteWithin does,
   and room for a record of 8 KiB asked of the disk and of the month's
   4 GiB.  0 when they do, else the code a write would most likely meet;
   no record is written.  May be called as CVLogWrite may. */
CV_API uint16_t CVLogCanWrite(int32_t waitMs);
CV_API uint16_t CVLogCheck(const char *month, uint32_t *count);
/* Buffers: user at least 12 bytes, date 12, time 10, code 6, text 4,097. */
CV_API uint16_t CVLogRead(const char *month, uint32_t number, char *user, char *date, char *time, char *code,
                          char *text);

#endif
