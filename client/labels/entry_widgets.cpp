/*
 * Converts chrono days and minutes to and from QDate and QTime, and moves a din::DateChoice
 * between the date-kind radio buttons and the date and time editors.
 */
#include "client/labels/entry_widgets.h"

namespace cv::client {

using namespace std::chrono;

QDate toQDate(sys_days d) {
    const year_month_day ymd(d);
    return QDate(int(ymd.year()), int(unsigned(ymd.month())), int(unsigned(ymd.day())));
}

sys_days fromQDate(QDate d) { return sys_days(year{d.year()} / month{unsigned(d.month())} / day{unsigned(d.day())}); }

// Minutes since midnight: 125 gives 02:05.
QTime toQTime(minutes m) { return QTime(int(m.count() / 60), int(m.count() % 60)); }

minutes fromQTime(QTime t) { return minutes(t.hour() * 60 + t.minute()); }

din::DateChoice DateChoiceWidgets::choice() const {
    // Date and time is checked first, then date only; with neither the kind is kNone.
    const din::DateKind kind = dateTime->isChecked()   ? din::DateKind::kDateTime
                               : dateOnly->isChecked() ? din::DateKind::kDateOnly
                                                       : din::DateKind::kNone;
    return {kind, fromQDate(date->date()), fromQTime(time->time())};
}

void DateChoiceWidgets::show(const din::DateChoice &d) const {
    // Editors that the kind does not use keep whatever they showed.
    if (d.kind != din::DateKind::kNone) date->setDate(toQDate(d.date));
    if (d.kind == din::DateKind::kDateTime) time->setTime(toQTime(d.time));
    (d.kind == din::DateKind::kDateTime ? dateTime : d.kind == din::DateKind::kDateOnly ? dateOnly : none)
        ->setChecked(true);
}

void DateChoiceWidgets::followChoice() const {
    // The date is hidden only for no date, and the time is shown only with date and time.
    date->setVisible(!none->isChecked());
    time->setVisible(dateTime->isChecked());
}

}  // namespace cv::client
