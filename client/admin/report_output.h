#pragma once
// Runs a report: lays it out (client/admin/core/report_layout.h) and draws
// the pages with DejaVu Sans, embedded, into a PDF file or onto a printer.
//
// Where the report goes: when a report folder is set (CORVANTA_REPORT_DIR,
// else ReportOutputDir of "CVClient.ini") the report is written there as
// "<report name>-<n>.pdf" (the first n from 1 not yet taken) without any
// dialog; otherwise the operator chooses "Print…", "Save as PDF…" or
// "Cancel".
#include <QString>
#include <QWidget>
#include <functional>

#include "client/admin/core/report_layout.h"

class QPagedPaintDevice;

namespace cv::client {

enum class ReportChoice { kPrint, kSavePdf, kCancel };
// The chooser shown when no report folder is set; tests replace it.
std::function<ReportChoice(QWidget *parent)> &reportChooser();

// The report folder, or "" when reports go through the chooser.
QString reportOutputDir();

// Writes the whole file or nothing; false with the reason.
bool writeReportPdf(const QString &path, const ReportDefinition &report, const ReportData &data,
                    QString *error);
// Draws the pages onto a device whose page is set up (a printer).
void drawReport(QPagedPaintDevice *device, const ReportDefinition &report, const ReportData &data);

// Runs the report by name; returns the file written ("" when printed,
// cancelled or failed: a failure shows an error box).
QString runReport(QWidget *parent, const QString &reportName, const ReportData &data);

}  // namespace cv::client
