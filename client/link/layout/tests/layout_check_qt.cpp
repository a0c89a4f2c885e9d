// The layout check, headless: it finds every kind of control whose text is
// cut (and passes the same control given its room).
#include <QtTest/QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <functional>

#include "client/link/layout/layout_check.h"
#include "testsupport/wait.h"

using cv::client::layoutProblems;

// Builds a control in a window, short of room or given it.
using Build = std::function<QWidget *(QWidget *, bool cut)>;
// Registers the builder type with Qt's meta-type system, so a data row can carry it and QFETCH can
// take it back out.
Q_DECLARE_METATYPE(Build)

class LayoutCheckTest : public QObject {
    Q_OBJECT

private slots:
    // Each kind of control, once short of room and once given it: the check
    // names the cut one and nothing else.
    void theCheckFindsEveryKindOfCutText_data() {
        QTest::addColumn<Build>("build");
        // Cut gives cutSize; given room gives the size hint grown to the minimum size hint, so the
        // control has at least what it asks for. For example, "Select Label" is squeezed to 40x20.
        auto placed = [](QWidget *w, bool cut, QSize cutSize) {
            w->move(10, 10);
            w->resize(cut ? cutSize : w->sizeHint().expandedTo(w->minimumSizeHint()));
            return w;
        };
        QTest::newRow("caption") << Build([=](QWidget *p, bool cut) {
            return placed(new QLabel(QStringLiteral("Select Label"), p), cut, {40, 20});
        });
        QTest::newRow("caption below its text's height") << Build([=](QWidget *p, bool cut) {
            // At 80 wide the text fits across, but 6 pixels is below a line's height, so only the
            // height is short.
            return placed(new QLabel(QStringLiteral("Div. 1"), p), cut, {80, 6});
        });
        QTest::newRow("wrapped caption") << Build([=](QWidget *p, bool cut) {
            auto *l = new QLabel(QStringLiteral("Quadrant IV (Date & Time/Spec Testing)"), p);
            l->setWordWrap(true);
            l->move(10, 10);
            // Cut leaves room for one line at width 120, though the text wraps onto more.
            // heightForWidth(120) gives the height all its lines need.
            l->resize(120, cut ? l->fontMetrics().height() : l->heightForWidth(120));
            return l;
        });
        QTest::newRow("button") << Build([=](QWidget *p, bool cut) {
            return placed(new QPushButton(QStringLiteral("Clear Coll Date"), p), cut, {60, 24});
        });
        QTest::newRow("check box") << Build([=](QWidget *p, bool cut) {
            return placed(new QCheckBox(QStringLiteral("Divided Unit"), p), cut, {40, 20});
        });
        QTest::newRow("radio button") << Build([=](QWidget *p, bool cut) {
            return placed(new QRadioButton(QStringLiteral("Quadrant I (DIN/Facility)"), p), cut, {100, 20});
        });
        QTest::newRow("group title") << Build([=](QWidget *p, bool cut) {
            return placed(new QGroupBox(QStringLiteral("Clear Quadrants"), p), cut, {50, 60});
        });
        QTest::newRow("cut off by its parent") << Build([=](QWidget *p, bool cut) {
            auto *l = new QLabel(QStringLiteral("Select Printer"), p);
            l->resize(l->sizeHint());
            // Cut places the label at the parent's width minus half its own width, so half of it
            // runs past the 400-wide window's right side.
            l->move(cut ? p->width() - l->width() / 2 : 10, 10);
            return l;
        });
        QTest::newRow("edit") << Build([=](QWidget *p, bool cut) {
            auto *e = new QLineEdit(p);
            // 30 pixels is meant to fall below kFewCharacters characters; the size hint's width is
            // taken as enough.
            e->setGeometry(10, 10, cut ? 30 : e->sizeHint().width(), e->sizeHint().height());
            return e;
        });
        QTest::newRow("one-character edit") << Build([=](QWidget *p, bool cut) {
            auto *e = new QLineEdit(p);
            e->setMaxLength(1);
            // With a maximum length of 1 the check asks room for one character only, so 40 pixels
            // passes and 8 does not.
            e->setGeometry(10, 10, cut ? 8 : 40, e->sizeHint().height());
            return e;
        });
        QTest::newRow("squashed list") << Build([=](QWidget *p, bool cut) {
            auto *c = new QComboBox(p);
            c->addItem(QStringLiteral("Full Face"));
            // The width stays at the hint, so only the height of 8, below the text's, is short.
            return placed(c, cut, {c->sizeHint().width(), 8});
        });
        QTest::newRow("read-only text box") << Build([=](QWidget *p, bool cut) {
            auto *m = new QTextEdit(p);
            m->setReadOnly(true);
            m->setLineWrapMode(QTextEdit::NoWrap);
            m->setPlainText(QStringLiteral("Westmoor Regional Blood and Tissue Centre"));
            // NoWrap keeps the name on one line: 150 is narrower than it, and 380 still fits
            // inside the 400-wide window.
            m->setGeometry(10, 10, cut ? 150 : 380, 60);
            return m;
        });
        QTest::newRow("list narrower than its shown text") << Build([=](QWidget *p, bool cut) {
            auto *c = new QComboBox(p);
            c->addItem(QStringLiteral("Demo Zebra via LPD queue CVPRINTER"));
            // AdjustToContents makes the hint cover the shown text, so the uncut row passes and 90
            // cuts it.
            c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            return placed(c, cut, {90, c->sizeHint().height()});
        });
        QTest::newRow("list narrower than an item it offers") << Build([=](QWidget *p, bool cut) {
            auto *c = new QComboBox(p);
            // The shown item "Days" fits in 90; only the longer item in the popup does not, so the
            // check has to look past the current item.
            c->addItems({QStringLiteral("Days"), QStringLiteral("Store at 20 to 24 C with agitation")});
            c->setSizeAdjustPolicy(QComboBox::AdjustToContents);
            return placed(c, cut, {90, c->sizeHint().height()});
        });
        QTest::newRow("read-only text box lower than its text") << Build([=](QWidget *p, bool cut) {
            auto *m = new QTextEdit(p);
            m->setReadOnly(true);
            // With the scroll bar off the three lines cannot be scrolled into view, so a height of
            // 30 cuts them.
            m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
            m->setPlainText(QStringLiteral("Northfield Blood Centre\nNorthfield, NF 10001\nFDA Registration Number"));
            m->setGeometry(10, 10, 300, cut ? 30 : 120);
            return m;
        });
        QTest::newRow("read-only edit narrower than its value") << Build([=](QWidget *p, bool cut) {
            auto *e = new QLineEdit(QStringLiteral("Westmoor Regional Blood Centre"), p);
            e->setReadOnly(true);
            e->setGeometry(10, 10, cut ? 100 : 360, e->sizeHint().height());
            return e;
        });
        QTest::newRow("text covered by a sibling") << Build([=](QWidget *p, bool cut) {
            auto *group = new QLabel(QStringLiteral("AB"), p);
            group->setAlignment(Qt::AlignCenter);
            // The caption's text is centred in a box from y 10 to 110.
            group->setGeometry(10, 10, 200, 100);
            auto *band = new QLabel(QStringLiteral("Rh POSITIVE"), p);
            // The band keeps its own name, so a cut run passes only if the problem names the
            // covered caption, not the band.
            band->setObjectName(QStringLiteral("band"));
            // The band is made after the caption, so it lies above it among the siblings. It fills
            // its background, so at y 50 it hides the centred caption; at y 112 it lies below the
            // box.
            band->setAutoFillBackground(true);
            band->setAlignment(Qt::AlignCenter);
            band->setGeometry(10, cut ? 50 : 112, 200, 30);
            return group;
        });
        QTest::newRow("header section") << Build([=](QWidget *p, bool cut) {
            auto *grid = new QTableWidget(0, 1, p);
            grid->setHorizontalHeaderLabels({QStringLiteral("Facility World Code")});
            // The header gets the same name as the grid, so a problem the check reports against
            // the header also starts with "control".
            grid->horizontalHeader()->setObjectName(QStringLiteral("control"));
            grid->setGeometry(10, 10, 300, 100);
            // sectionSizeHint(0) is the width the header text needs; 60 is narrower.
            grid->setColumnWidth(0, cut ? 60 : grid->horizontalHeader()->sectionSizeHint(0));
            return grid;
        });
        QTest::newRow("grid cell") << Build([=](QWidget *p, bool cut) {
            auto *grid = new QTableWidget(1, 1, p);
            // The header is hidden, so only the cell can be reported; 50 is narrower than the
            // date, and resizeColumnsToContents fits it.
            grid->horizontalHeader()->hide();
            grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("11/01/2026")));
            grid->setGeometry(10, 10, 300, 100);
            if (cut) grid->setColumnWidth(0, 50);
            else grid->resizeColumnsToContents();
            return grid;
        });
    }
    void theCheckFindsEveryKindOfCutText() {
        QFETCH(Build, build);
        // Each row is built twice in a fresh window: once short of room, once given it.
        for (bool cut : {true, false}) {
            QWidget window;
            // 400x200 gives every uncut control its room, the widest being 380 placed at x 10.
            window.resize(400, 200);
            QWidget *control = build(&window, cut);
            control->setObjectName(QStringLiteral("control"));
            window.show();
            // The check judges shown windows, so it waits until this one is exposed.
            QVERIFY(QTest::qWaitForWindowExposed(&window, cv::test::kGenerousWaitMs));
            // The frame is looked at too (the default), so the uncut run also needs the window to
            // fit its screen's room.
            const QStringList problems = layoutProblems(&window);
            if (cut) {
                QVERIFY2(!problems.isEmpty(), "a cut text went unnoticed");
                // Every problem must begin with the cut control's name, so a problem about any
                // other widget fails the row.
                for (const QString &p : problems) QVERIFY2(p.startsWith(QStringLiteral("control")), qPrintable(p));
            } else {
                QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
            }
        }
    }

};

QTEST_MAIN(LayoutCheckTest)
#include "layout_check_qt.moc"
