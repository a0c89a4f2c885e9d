#include "client/labels/uFormatFileLabel.h"

#include <QGroupBox>
#include <QHeaderView>
#include <QVBoxLayout>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <sstream>

#include "client/labels/core/additional_labels.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/print_requests.h"
#include "platform/paths.h"

namespace cv::client {

TFormatFileLabel::TFormatFileLabel(QWidget *parent, const QString &caption, const QString &gridCaption, int rows,
                                   size_t maxData)
    : TLabelPrintFrame(parent, {caption, u"13", false, true}), rows_(rows), maxData_(maxData) {
    auto *box = new QGroupBox(gridCaption, this);
    auto *column = new QVBoxLayout(box);
    sgWristbandData = new QTableWidget(rows, 2, box);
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
    // Only a file the listing found, under the name it found, below Format.
    const std::string path = confinedPath(toWire(gDataPath) + "/Format", toWire(f->fileName));
    std::ifstream in(path, std::ios::binary);
    if (path.empty() || !in) {
        errorBox(this, QStringLiteral("The format file %1 can not be read: %2")
                           .arg(qs(f->fileName), QString::fromLocal8Bit(std::strerror(errno ? errno : ENOENT))));
        return;
    }
    std::ostringstream text;
    text << in.rdbuf();
    setDescriptions(additional::gridDescriptions(additional::parseParameterBlock(text.str()), rows_));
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
    if (auto message = additional::checkValues(values(), maxData_)) return fail(sgWristbandData, qs(*message));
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
