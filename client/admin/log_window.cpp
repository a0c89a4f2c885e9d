/*
 * Implements the dialog that the activity log and the label audit windows share. Search empties
 * the last result, then calls searchLogs for the chosen days with auditCode(), which is nullopt
 * for the activity log, and with a callback that reads the server logs of the months asked for. A
 * found result is kept in rows_ and keyUsed_, which feed both the grid and Print. Print builds the
 * report from those rows and from the date texts set by the last Search. Every button and every
 * date change restarts the idle timer.
 */
#include "client/admin/log_window.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include "client/admin/form_widgets.h"
#include "client/admin/report_output.h"
#include "client/admin/qt_text.h"
#include "client/link/dialogs/grid_menu.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"

namespace cv::client {

namespace {

// Copies the year, month and day as they are.
Day dayOf(const QDate &d) { return {d.year(), d.month(), d.day()}; }

QDateEdit *datePicker() {
    // Each picker starts at today's date.
    auto *edit = new QDateEdit(QDate::currentDate());
    edit->setCalendarPopup(true);
    QObject::connect(edit, &QDateEdit::dateChanged, edit, [] { restartIdleTimer(); });
    return edit;
}

}  // namespace

TLogWindow::TLogWindow(QWidget *parent, bool audit) : QDialog(parent), audit_(audit) {
    dtpStart = datePicker();
    dtpEnd = datePicker();
    btnSearch = new QPushButton(QStringLiteral("Search"));
    btnPrint = new QPushButton(QStringLiteral("Print"));
    btnExit = new QPushButton(QStringLiteral("Exit"));
    cbIncludeKey = new QCheckBox(QStringLiteral("Include Key"));
    // Include Key starts checked; it only decides the report name on Print.
    cbIncludeKey->setChecked(true);

    // Five columns, matching the labels set below; at least kGridRows rows.
    sgData = reportGrid(kGridRows, 5);
    sgData->setHorizontalHeaderLabels({QStringLiteral("User Name"), QStringLiteral("Date"), QStringLiteral("Time"),
                                       QStringLiteral("Activity"), QStringLiteral("Activity Message")});
    new GridMenu(sgData);

    // Held in a member so that a derived window can add rows below the dates.
    controls = new QGridLayout;
    controls->addWidget(new QLabel(QStringLiteral("Start Date")), 0, 0);
    controls->addWidget(dtpStart, 0, 1);
    controls->addWidget(new QLabel(QStringLiteral("End Date")), 0, 2);
    controls->addWidget(dtpEnd, 0, 3);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(btnSearch);
    buttons->addWidget(cbIncludeKey);
    buttons->addStretch();
    buttons->addWidget(btnPrint);
    buttons->addWidget(btnExit);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(controls);
    layout->addWidget(sgData);
    layout->addLayout(buttons);
    resize(800, 560);

    connect(btnSearch, &QPushButton::clicked, this, &TLogWindow::btnSearchClick);
    connect(btnPrint, &QPushButton::clicked, this, &TLogWindow::btnPrintClick);
    connect(btnExit, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        close();
    });
}

void TLogWindow::btnSearchClick() {
    restartIdleTimer();
    // The old result is emptied and shown first, so after a failed search the grid is empty and
    // Print refuses.
    rows_.clear();
    keyUsed_.clear();
    showRows();
    const QDate start = dtpStart->date(), end = dtpEnd->date();
    // The dates as the locale's short text, passed to logReportData on Print.
    startText_ = QLocale().toString(start, QLocale::ShortFormat);
    endText_ = QLocale().toString(end, QLocale::ShortFormat);
    // The reader of the server logs is handed over as a callback on the months that searchLogs
    // asks for.
    LogSearchResult r = searchLogs({dayOf(start), dayOf(end), auditCode()},
                                   [](const TStringArray2D &months) { return ReadServerLogs(months); });
    using Outcome = LogSearchResult::Outcome;
    // A bad range gets an error box; any other outcome short of found gets only an information
    // box, and the result stays empty.
    if (r.outcome == Outcome::kBadRange) {
        errorBox(this, qtext(r.message));
        return;
    }
    if (r.outcome != Outcome::kFound) {
        showBox(this, BoxKind::kInformation, qtext(r.message));
        return;
    }
    rows_ = std::move(r.rows);
    keyUsed_ = std::move(r.keyUsed);
    showRows();
}

void TLogWindow::showRows() {
    sgData->clearContents();
    // clearContents drops the old items; the grid keeps at least kGridRows rows.
    sgData->setRowCount(std::max<int>(kGridRows, static_cast<int>(rows_.size())));
    // Grid columns: user, date, time, event name, logged text.
    const int from[] = {0, 1, 2, 5, 4};
    for (size_t r = 0; r < rows_.size(); ++r)
        for (int c = 0; c < 5; ++c)
            sgData->setItem(static_cast<int>(r), c, new QTableWidgetItem(qtext(rows_[r][from[c]])));
}

ReportData TLogWindow::reportData() const {
    // The rows, key rows and date texts of the last search.
    return logReportData(audit_, rows_, keyUsed_, startText_.toStdU16String(), endText_.toStdU16String());
}

void TLogWindow::btnPrintClick() {
    restartIdleTimer();
    // With no rows nothing is printed, only the information box is shown.
    if (rows_.empty()) {
        showBox(this, BoxKind::kInformation, qtext(kNothingToPrint));
        return;
    }
    // The report name comes from audit_ and the Include Key box.
    runReport(this, qtext(logReportName(audit_, cbIncludeKey->isChecked())), reportData());
}

}  // namespace cv::client
