#pragma once
// Calendar dates as day numbers (the astronomical Julian day minus 1, so
// 1 January 2000 is 2451544), leap years, days of the year and the
// eye-readable date text ("05 MAR 2012").  Gregorian from 15 October 1582,
// Julian before.
#include <string>

namespace cv {

int julDay(int month, int day, int year);
void calDay(int dayNumber, int *month, int *day, int *year);
bool isLeapYear(int year);
// True when the date exists (31 April and 29 February 1900 do not).
bool valIntDate(int month, int day, int year);
// When the date exists, *text becomes the day in two digits; then, in every
// case, " MMM yyyy" is appended.  Returns whether the date exists.
bool intToDateStr(int month, int day, int year, std::string *text);
// Day of the year 1..366; 0 for a month outside 1..12.
int calendarToJulianDay(int month, int day, int year);
// "JAN".."DEC" (whole text, any case) gives 1..12, else 0.
int monthIndex(const std::string &text);
// 1..12 gives "JAN".."DEC", else "".
std::string monthText(int month);

}  // namespace cv
