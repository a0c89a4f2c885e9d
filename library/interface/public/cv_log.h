#ifndef CV_LOG_H
#define CV_LOG_H
/* Monthly activity logs "Log/LogYYYY_MM.dat" and ".idx".  A month is asked
   for as six digits "YYYYMM"; an empty text means the current month.
   Records count from 1. */
#include <stdint.h>

#include "cv_export.h"

CV_API uint16_t CVLogWrite(const char *user, const char *code, const char *text);
CV_API uint16_t CVLogCheck(const char *month, uint32_t *count);
/* Buffers: user at least 12 bytes, date 12, time 10, code 6, text 4,097. */
CV_API uint16_t CVLogRead(const char *month, uint32_t number, char *user, char *date, char *time, char *code,
                          char *text);

#endif
