#pragma once
// The label print dialogs' field checks as the operator meets them: a text
// the field refuses is refused each time the field is left and again by
// Print, which names the field and sends nothing; the corrected text then
// prints.  The table's columns and the run, shared by the dialog tests.
#include <QtTest/QtTest>

#include "client/labels/label_print_frame.h"
#include "testsupport/operator_input.h"
#include "testsupport/scripted_ports.h"
#include "testsupport/ui_capture.h"

namespace cv::client::test {

// The columns of a table of refused texts: the dialog's kind, the field's
// object name, the text typed, a text it takes, the messages on leaving and
// at Print, and the sounds "Close" of one refusal.
inline void refusedTextColumns() {
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("valid");
    QTest::addColumn<QString>("leaving");
    QTest::addColumn<QString>("atPrint");
    QTest::addColumn<int>("sounds");
}

// The current row on w, shown with every other field valid and a printer
// chosen; the first failure ends the test function.
inline void refusedOnEveryLeavingAndAtPrint(TLabelPrintFrame &w, UiCapture &ui, const ScriptedPorts &ports) {
    QFETCH(QString, name);
    QFETCH(QString, typed);
    QFETCH(QString, valid);
    QFETCH(QString, leaving);
    QFETCH(QString, atPrint);
    QFETCH(int, sounds);
    QVERIFY2(ui.boxes.isEmpty(), qPrintable(ui.boxes.join('|')));
    QLineEdit *edit = w.findChild<QLineEdit *>(name);
    QVERIFY(edit);
    typeInto(edit, typed);
    for (int left = 1; left <= 2; ++left) {
        pressTab();
        QCOMPARE(ui.boxes, QStringList(left, leaving));
        QCOMPARE(ui.sounds, left * sounds);
        QVERIFY(edit->hasFocus());
    }
    ui.clear();
    click(w.btnPrint);
    QCOMPARE(ui.boxes, QStringList{atPrint});
    QCOMPARE(ui.sounds, sounds);
    QVERIFY(edit->hasFocus());
    QVERIFY(ports.sent.empty());
    ui.clear();
    typeInto(edit, valid);
    click(w.btnPrint);
    // Nothing but the note some dialogs give on success.
    QVERIFY2(ui.boxes.isEmpty() || ui.boxes == QStringList{"Your label is printing"}, qPrintable(ui.boxes.join('|')));
    QCOMPARE(ports.sent.size(), size_t(1));
    QVERIFY2(ports.sent[0].find('"' + valid.toStdString() + '"') != std::string::npos, ports.sent[0].c_str());
}

}  // namespace cv::client::test
