/*
 * Adds two choices to the shared log window: the label type, preset to "ISBT 128 Labels", and the
 * labels of that type. Each label item carries its code as item data, and auditCode returns that
 * code for the report.
 */
#include "client/admin/uAuditLog.h"

#include <QGridLayout>
#include <QLabel>

#include "client/admin/qt_text.h"
#include "client/link/dialogs/idle_timer.h"

namespace cv::client {

TAuditLog::TAuditLog(QWidget *parent) : TLogWindow(parent, true) {
    setWindowTitle(QStringLiteral("Label Audit Reports"));
    cbSelectType = new QComboBox;
    for (auto group : kAuditGroups) cbSelectType->addItem(qtext(group));
    cbSelectLabel = new QComboBox;
    controls->addWidget(new QLabel(QStringLiteral("Select Label Type")), 1, 0);
    controls->addWidget(cbSelectType, 1, 1);
    controls->addWidget(new QLabel(QStringLiteral("Select Report")), 1, 2);
    controls->addWidget(cbSelectLabel, 1, 3);
    cbSelectType->setCurrentText(QStringLiteral("ISBT 128 Labels"));
    // The label box is filled once here, before the signals below are connected.
    cbSelectTypeChange();
    connect(cbSelectType, &QComboBox::currentIndexChanged, this, [this] {
        restartIdleTimer();
        cbSelectTypeChange();
    });
    connect(cbSelectLabel, &QComboBox::currentIndexChanged, this, [] { restartIdleTimer(); });
}

void TAuditLog::cbSelectTypeChange() {
    // The blocker stops clear and refill from firing the label box's handler, which would restart
    // the idle timer.
    const QSignalBlocker block(cbSelectLabel);
    cbSelectLabel->clear();
    // Each item carries its own code: two labels may share a name.
    for (const AuditLabel &l : auditLabelsOf(cbSelectType->currentText().toStdU16String()))
        cbSelectLabel->addItem(qtext(l.label), qtext(l.code));
    cbSelectLabel->setCurrentIndex(0);
}

std::optional<std::u16string> TAuditLog::auditCode() const {
    // With no label listed, the current data is invalid and an empty code is returned, not
    // nullopt.
    return cbSelectLabel->currentData().toString().toStdU16String();
}

}  // namespace cv::client
