/*
 * Turns a report definition and its data into pages and puts them on a printer or into a PDF file.
 * Text is measured in points by a PDF writer at 72 dpi, and those measurements both lay the report
 * out and centre its texts, whatever the output's resolution; drawing then scales the painter from
 * points to the device's dots. runReport picks the destination: the report folder without a
 * dialog, or the chooser followed by a print dialog or a save dialog. PDF files go through
 * QSaveFile, so the file at the path only changes once it is complete.
 */
#include "client/admin/report_output.h"

#include <QBuffer>
#include <QDialog>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QSaveFile>
#include <QVBoxLayout>

#include "client/admin/qt_text.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "common/prot_ini.h"
#include "platform/paths.h"

namespace cv::client {

namespace {

// Layout works in points, so a device of this resolution needs no scaling at all.
constexpr double kPointsPerInch = 72;

// DejaVu Sans from the system's fonts, loaded once; Qt embeds the glyphs
// it draws into the PDF.
QString reportFamily() {
    // The static lambda runs once per process; each file is registered only when present, and the
    // family name is returned even when neither exists, leaving Qt to pick a substitute font.
    static const QString family = [] {
        for (const char *file : {"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
                                 "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf"})
            if (QFileInfo::exists(QString::fromLatin1(file)))
                QFontDatabase::addApplicationFont(QString::fromLatin1(file));
        return QStringLiteral("DejaVu Sans");
    }();
    return family;
}

// A font of the layout for a device of the given resolution, drawn under
// a painter scaled to points.
QFont qtFont(const ReportFont &f, double dpi) {
    QFont font(reportFamily());
    // Shrinks the size so it reads right under a painter scaled by dpi/72: at 300 dpi a 10-point
    // font becomes 2.4 points, which the 300/72 scale brings back to 10 points on paper.
    font.setPointSizeF(f.size * kPointsPerInch / dpi);
    font.setBold(f.bold);
    // Measuring and drawing both build their fonts here, so they agree on widths.
    font.setKerning(false);
    // No ligatures, so that a report's text reads back (search, copy)
    // exactly as it was written: "fi", not one glyph.
    font.setStyleStrategy(QFont::PreferNoShaping);
    return font;
}

// Measures in points on a 72-dpi PDF device, the same for every output.
class QtTextMetrics : public TextMetrics {
public:
    // The writer draws into an in-memory buffer and serves only as the paint device for font
    // metrics; its 72-dpi resolution makes every metric come out in points.
    QtTextMetrics() : writer_(&buffer_) { writer_.setResolution(static_cast<int>(kPointsPerInch)); }
    double width(std::u16string_view text, const ReportFont &f) const override {
        return QFontMetricsF(qtFont(f, kPointsPerInch), &writer_).horizontalAdvance(qtext(text));
    }
    double lineHeight(const ReportFont &f) const override {
        return QFontMetricsF(qtFont(f, kPointsPerInch), &writer_).lineSpacing();
    }
    double ascent(const ReportFont &f) const { return QFontMetricsF(qtFont(f, kPointsPerInch), &writer_).ascent(); }

private:
    QBuffer buffer_;
    mutable QPdfWriter writer_;
};

// Each page after the first gets a newPage, since the device already holds an open first page;
// save and restore keep one page's transform from piling onto the next.
void drawPages(QPainter &painter, QPagedPaintDevice *device, const std::vector<ReportPage> &pages, double dpi,
               const QtTextMetrics &metrics) {
    const QPageLayout layout = device->pageLayout();
    // Our positions count from the paper's corner; the painter's from the
    // printable area's.
    const QRectF paint = layout.paintRect(QPageLayout::Point);
    for (size_t i = 0; i < pages.size(); ++i) {
        if (i > 0) device->newPage();
        painter.save();
        // Scale first, then translate in the scaled point units: with a paint rectangle starting
        // at 18 points, a position of 18 lands on the printable area's left edge.
        painter.scale(dpi / kPointsPerInch, dpi / kPointsPerInch);
        painter.translate(-paint.left(), -paint.top());
        // The width is in scaled point units, so every rule is half a point thick on any device.
        painter.setPen(QPen(Qt::black, 0.5));
        for (const ReportRule &r : pages[i].rules) painter.drawLine(QPointF(r.x1, r.y1), QPointF(r.x2, r.y2));
        for (const ReportText &t : pages[i].texts) {
            painter.setFont(qtFont(t.font, dpi));
            double x = t.x;
            // A centred text moves right by half the unused width of its box: a 100-point box
            // holding 60 points of text starts 20 points in.
            if (t.align == ReportAlign::kCentre) x += (t.width - metrics.width(t.text, t.font)) / 2;
            // The layout gives each text's top, while drawText places the baseline, hence the
            // ascent added.
            painter.drawText(QPointF(x, t.y + metrics.ascent(t.font)), qtext(t.text));
        }
        painter.restore();
    }
}

// Lays the report out and draws it onto a device whose page is set up.
void render(QPagedPaintDevice *device, double dpi, const ReportDefinition &report, const ReportData &data) {
    QtTextMetrics metrics;
    // The layout gets the full paper size in points, because positions count from the paper's
    // corner.
    QRectF paper = device->pageLayout().fullRect(QPageLayout::Point);
    auto pages = layOutReport(report, data, metrics, PageSize{paper.width(), paper.height(), 36});
    // The painter stays active until render returns; ending it on a PDF writer finishes the page
    // content.
    QPainter painter(device);
    drawPages(painter, device, pages, dpi, metrics);
}

// Print and Save both carry the accept role, so accepted fires for either; choice is read only
// after exec returns, by which time the clicked handler has recorded which one it was.
ReportChoice askChoice(QWidget *parent) {
    QDialog dlg(parent);
    dlg.setWindowTitle(QStringLiteral("Print Report"));
    auto *layout = new QVBoxLayout(&dlg);
    layout->addWidget(new QLabel(QStringLiteral("Print the report or save it as a PDF file?")));
    auto *buttons = new QDialogButtonBox;
    QPushButton *print = buttons->addButton(QStringLiteral("Print\u2026"), QDialogButtonBox::AcceptRole);
    QPushButton *save = buttons->addButton(QStringLiteral("Save as PDF\u2026"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    ReportChoice choice = ReportChoice::kCancel;
    QObject::connect(print, &QPushButton::clicked, &dlg, [&] { choice = ReportChoice::kPrint; });
    QObject::connect(save, &QPushButton::clicked, &dlg, [&] { choice = ReportChoice::kSavePdf; });
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dlg, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    // Cancel, closing the window or Escape rejects the dialog, which gives kCancel.
    return dlg.exec() == QDialog::Accepted ? choice : ReportChoice::kCancel;
}

// Counts from 1 to the first free name: with Database-1.pdf and Database-2.pdf present,
// Database-3.pdf is returned.
QString nextReportFile(const QString &dir, const QString &name) {
    for (int n = 1;; ++n) {
        QString path = QDir(dir).filePath(name + QLatin1Char('-') + QString::number(n) + QStringLiteral(".pdf"));
        if (!QFileInfo::exists(path)) return path;
    }
}

}  // namespace

std::function<ReportChoice(QWidget *parent)> &reportChooser() {
    // Defaults to the dialog; the returned reference lets a caller replace it, and runReport calls
    // whatever is stored at that moment.
    static std::function<ReportChoice(QWidget *)> chooser = askChoice;
    return chooser;
}

QString reportOutputDir() {
    // The environment variable wins over the ini setting, even when the ini names a folder.
    QString env = qEnvironmentVariable("CORVANTA_REPORT_DIR");
    if (!env.isEmpty()) return env;
    // Without a data path no ini is read, and reports go through the chooser.
    if (gDataPath.empty()) return {};
    std::string data = QString::fromStdU16String(gDataPath).toStdString();
    TProtIniFile client(resolvePath(resolvePath(data, "Config"), "CVClient.ini"));
    // The third argument is the default, so an unset key also sends reports to the chooser.
    return QString::fromStdString(client.ReadString("CVPrtSrvr", "ReportOutputDir", ""));
}

bool writeReportPdf(const QString &path, const ReportDefinition &report, const ReportData &data, QString *error) {
    QSaveFile file(path);
    // error is written on each failure and never checked for null, so callers must pass a valid
    // pointer.
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    {
        // The block ends the writer, and with it the painter inside render, before commit, so the
        // whole PDF is in the file when it is moved into place.
        QPdfWriter writer(&file);
        writer.setResolution(static_cast<int>(kPointsPerInch));
        writer.setPageSize(QPageSize(QPageSize::Letter));
        // Zero margins make the paint rectangle the whole page, so drawPages translates by nothing
        // here.
        writer.setPageMargins(QMarginsF(0, 0, 0, 0));
        writer.setTitle(qtext(report.name));
        writer.setCreator(QStringLiteral("Corvanta"));
        render(&writer, kPointsPerInch, report, data);
    }
    // commit replaces the target only now; when it fails, whatever file already sat at the path
    // remains.
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

void drawReport(QPagedPaintDevice *device, const ReportDefinition &report, const ReportData &data) {
    // A printer draws at its own logical resolution, and the painter is scaled from points to
    // that.
    render(device, device->logicalDpiX(), report, data);
}

QString runReport(QWidget *parent, const QString &reportName, const ReportData &data) {
    // An unknown report name shows an error and returns "" before any folder is created or dialog
    // shown.
    auto report = reportDefinition(reportName.toStdU16String());
    if (!report) {
        errorBox(parent, QStringLiteral("The report \"%1\" does not exist.").arg(reportName));
        return {};
    }
    QString path;
    const QString dir = reportOutputDir();
    if (!dir.isEmpty()) {
        // The folder is created when missing, then the next free numbered name is taken in it.
        QDir().mkpath(dir);
        path = nextReportFile(dir, reportName);
    } else {
        switch (reportChooser()(parent)) {
            case ReportChoice::kCancel:
                return {};
            case ReportChoice::kPrint: {
                QPrinter printer(QPrinter::HighResolution);
                printer.setPageSize(QPageSize(QPageSize::Letter));
                printer.setDocName(reportName);
                QPrintDialog dialog(&printer, parent);
                // Printing returns "" whether the operator printed or cancelled the print dialog.
                if (dialog.exec() == QDialog::Accepted) drawReport(&printer, *report, data);
                return {};
            }
            case ReportChoice::kSavePdf:
                path = QFileDialog::getSaveFileName(parent, QStringLiteral("Save as PDF"),
                                                    reportName + QStringLiteral(".pdf"),
                                                    QStringLiteral("PDF files (*.pdf)"));
                // An empty path means the save dialog was cancelled.
                if (path.isEmpty()) return {};
                break;
        }
    }
    QString error;
    if (!writeReportPdf(path, *report, data, &error)) {
        errorBox(parent, QStringLiteral("The report could not be written to \"%1\": %2").arg(path, error));
        return {};
    }
    return path;
}

}  // namespace cv::client
