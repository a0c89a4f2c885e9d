#include "client/labels/uFormatFileLabel.h"

#include <QFocusEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QStyledItemDelegate>
#include <QVBoxLayout>
#include <algorithm>
#include <iterator>
#include <string>

#include "client/labels/core/additional_labels.h"
#include "client/labels/line_scans.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/print_requests.h"

namespace cv::client {
namespace {

// A value is typed in a line that reads a scan as the window's free-text
// lines do (line_scans.h).  The line gets its reading with its text, after
// the grid has put its own filter on it, so that the scanner's Enter or
// Tab is read before the grid ends the edit on it.
class ValueTyping : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override {
        QStyledItemDelegate::setEditorData(editor, index);
        auto *line = qobject_cast<QLineEdit *>(editor);
        if (!line || line->property(kReadsScans).toBool()) return;
        line->setProperty(kReadsScans, true);
        new LineScans(line);
    }

private:
    static constexpr const char *kReadsScans = "cvReadsScans";
};

// The values are typed row by row: Tab goes to the next row's value and
// Shift+Tab to the row before, also from a value being typed, and past the
// last (or first) row in use on to the window's next (or previous)
// control, as from any other field.  The rows in use end at the chosen
// template's last named row, or at a value typed below it (a value is never
// passed over); at least the first.  A plain grid would take the
// descriptions too and go round its cells for ever, and a grid of the
// custom label's hundred rows would hold Tab in its empty rows long after
// the template's few.
class ValueGrid : public QTableWidget {
public:
    ValueGrid(int rows, QWidget *parent) : QTableWidget(rows, 2, parent) { setItemDelegate(new ValueTyping(this)); }

protected:
    // Entered from the control before it, the first value is current, from
    // the one after it, the last: typing goes into a value, never into a
    // description.
    void focusInEvent(QFocusEvent *event) override {
        QTableWidget::focusInEvent(event);
        const QModelIndex at = currentIndex();
        if (rowCount() == 0) return;
        if (event->reason() == Qt::TabFocusReason)
            setCurrentIndex(model()->index(0, 1));
        else if (event->reason() == Qt::BacktabFocusReason)
            setCurrentIndex(model()->index(rowsInUse() - 1, 1));
        else if (!at.isValid() || at.column() != 1)
            setCurrentIndex(model()->index(at.isValid() ? at.row() : 0, 1));
    }
    bool focusNextPrevChild(bool next) override {
        if (const QModelIndex to = valueAfter(next); to.isValid()) {
            setCurrentIndex(to);
            return true;
        }
        return QWidget::focusNextPrevChild(next);
    }
    void closeEditor(QWidget *editor, QAbstractItemDelegate::EndEditHint hint) override {
        const bool next = hint == QAbstractItemDelegate::EditNextItem;
        if (!next && hint != QAbstractItemDelegate::EditPreviousItem) {
            QTableWidget::closeEditor(editor, hint);
            return;
        }
        const QModelIndex to = valueAfter(next);
        QTableWidget::closeEditor(editor, QAbstractItemDelegate::NoHint);
        if (!to.isValid()) {
            QWidget::focusNextPrevChild(next);
            return;
        }
        setCurrentIndex(to);
        edit(to);
    }

private:
    int rowsInUse() const {
        for (int r = rowCount(); r > 1; --r)
            for (int c = 0; c < 2; ++c)
                if (const QTableWidgetItem *cell = item(r - 1, c); cell && !cell->text().isEmpty()) return r;
        return std::min(rowCount(), 1);
    }
    // The value cell after (or before) the current cell; none past the
    // rows in use or before the first.
    QModelIndex valueAfter(bool next) const {
        const QModelIndex at = currentIndex();
        int row = next ? 0 : -1;
        if (at.isValid()) row = next ? at.row() + (at.column() == 1 ? 1 : 0) : at.row() - 1;
        return row >= 0 && row < rowsInUse() ? model()->index(row, 1) : QModelIndex();
    }
};

}  // namespace

TFormatFileLabel::TFormatFileLabel(QWidget *parent, const QString &caption, const QString &gridCaption, int rows,
                                   size_t maxData)
    : TLabelPrintFrame(parent, {.caption = caption,
                                .formCode = u"13",
                                .numberOfLabels = false,
                                .formatFile = true,
                                .formatFileFirst = true}), rows_(rows), maxData_(maxData) {
    auto *box = new QGroupBox(gridCaption, this);
    auto *column = new QVBoxLayout(box);
    sgWristbandData = new ValueGrid(rows, box);
    sgWristbandData->setObjectName(QStringLiteral("sgWristbandData"));
    sgWristbandData->horizontalHeader()->hide();
    sgWristbandData->verticalHeader()->hide();
    sgWristbandData->horizontalHeader()->setStretchLastSection(true);
    sgWristbandData->setColumnWidth(0, 170);
    sgWristbandData->setMouseTracking(true);
    for (int r = 0; r < rows; ++r) {
        auto *description = new QTableWidgetItem;
        description->setFlags(Qt::ItemIsEnabled);  // not editable
        sgWristbandData->setItem(r, 0, description);
        sgWristbandData->setItem(r, 1, new QTableWidgetItem);
    }
    sgWristbandData->setMinimumHeight(sgWristbandData->rowHeight(0) * std::min(rows, 8) + 4);
    column->addWidget(sgWristbandData);
    body()->addWidget(box);
    // The cell under the mouse shows its whole text as the hint.
    connect(sgWristbandData, &QTableWidget::itemEntered, this,
            [this](QTableWidgetItem *item) { sgWristbandData->setToolTip(item->text()); });
    connect(sgWristbandData, &QTableWidget::cellClicked, this, [] { restartIdleTimer(); });
    connect(sgWristbandData, &QTableWidget::itemChanged, this, [] { restartIdleTimer(); });
    connect(cbFormatFile, &QComboBox::currentIndexChanged, this, &TFormatFileLabel::cbFormatFileChange);
}

std::vector<std::u16string> TFormatFileLabel::values() const {
    std::vector<std::u16string> out;
    for (int r = 0; r < rows_; ++r) out.push_back(us(sgWristbandData->item(r, 1)->text()));
    return out;
}

void TFormatFileLabel::setDescriptions(const std::vector<std::u16string> &descriptions) {
    for (int r = 0; r < rows_; ++r)
        sgWristbandData->item(r, 0)->setText(static_cast<size_t>(r) < descriptions.size() ? qs(descriptions[r])
                                                                                          : QString());
}

void TFormatFileLabel::cbFormatFileChange() {
    restartIdleTimer();
    setDescriptions({});
    const frame::FormatFile *f = selectedFormatFile();
    if (!f) return;
    // What was put in the file's place since the list was read is refused
    // as the list would have refused it.
    std::string text, why;
    if (!frame::readFormatFile(gDataPath, *f, &text, &why)) {
        errorBox(this, unreadFormatText({f->fileName, why}));
        return;
    }
    setDescriptions(additional::gridDescriptions(additional::parseParameterBlock(text), rows_));
}

void TFormatFileLabel::activateOwn() {
    setDescriptions({});
    sgWristbandData->clearSelection();
    sgWristbandData->setCurrentCell(-1, -1);
    cbFormatFile->setFocus();
}

bool TFormatFileLabel::checkFields() {
    if (selectedFormat().empty()) return fail(cbFormatFile, QStringLiteral("The Format must be selected"));
    if (!requirePrinter()) return false;
    std::vector<std::u16string> rowNames;
    for (int r = 0; r < rows_; ++r) rowNames.push_back(us(sgWristbandData->item(r, 0)->text()));
    if (auto message = additional::checkValues(values(), maxData_, rowNames))
        return fail(sgWristbandData, qs(*message));
    return true;
}

TLabelPrintFrame::PrintSend TFormatFileLabel::printRequest(const std::u16string &port, const std::u16string &) {
    // send() reads nothing of the dialog's widgets.
    return [this, port, format = selectedFormat(), data = additional::wbData(values(), rows_)] {
        return send(port, format, data);
    };
}

void TFormatFileLabel::printed(const std::u16string &) {
    showBox(this, BoxKind::kInformation, QStringLiteral("Your label is printing"));
}

void TFormatFileLabel::clearFields() {
    {
        QSignalBlocker quiet(cbFormatFile);  // the descriptions stay
        cbFormatFile->setCurrentIndex(-1);
    }
    for (int r = 0; r < rows_; ++r) sgWristbandData->item(r, 1)->setText(QString());
}

TpatientWB::TpatientWB(QWidget *parent)
    : TFormatFileLabel(parent, QStringLiteral("Patient Wristband"), QStringLiteral("Patient Wristband Data"),
                       additional::kWristbandRows, 0) {
    setObjectName(QStringLiteral("patientWB"));
}

std::u16string TpatientWB::send(const std::u16string &port, const std::u16string &format, const std::u16string &data) {
    return SendPrintWB({port, format, data});
}

TcustomLabel::TcustomLabel(QWidget *parent)
    : TFormatFileLabel(parent, QStringLiteral("Custom"), QStringLiteral("Label Data"), additional::kCustomRows,
                       additional::kCustomDataLength) {
    setObjectName(QStringLiteral("customLabel"));
}

std::u16string TcustomLabel::send(const std::u16string &port, const std::u16string &format,
                                  const std::u16string &data) {
    return SendPrintCustLbl({port, format, data});
}

}  // namespace cv::client
