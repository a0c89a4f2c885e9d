#pragma once
// What the donation-number and expiration dialogs share between their
// pickers and the label's dates: calendar days and minutes of the day as
// the date and time pickers show them, and the three-way date choice.
#include <QDate>
#include <QDateEdit>
#include <QRadioButton>
#include <QTime>
#include <QTimeEdit>

#include "client/labels/core/din_entry.h"

namespace cv::client {

QDate toQDate(std::chrono::sys_days d);
std::chrono::sys_days fromQDate(QDate d);
QTime toQTime(std::chrono::minutes m);
std::chrono::minutes fromQTime(QTime t);

// The radio buttons of "no date", "date only", "date and time" with their pickers.
struct DateChoiceWidgets {
    QRadioButton *none, *dateOnly, *dateTime;
    QDateEdit *date;
    QTimeEdit *time;

    din::DateChoice choice() const;
    // Selects the choice's button; its date and time go into the pickers
    // unless the choice has none.
    void show(const din::DateChoice &d) const;
    // The pickers follow the buttons: no date hides both, date only the time.
    void followChoice() const;
};

}  // namespace cv::client
