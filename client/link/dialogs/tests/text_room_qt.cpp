// Room for texts, headless: the layout check finds every kind of control
// whose text is cut (and passes the same control given its room), and the
// helpers that size edits, buttons and grid columns from their texts leave
// nothing for it to find.
#include <QtTest/QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTextEdit>
#include <functional>

#include "client/link/dialogs/text_room.h"
#include "testsupport/layout_check.h"
#include "testsupport/wait.h"

using namespace cv::client;
using cv::test::layoutProblems;

// Builds a control in a window, short of room or given it.
using Build = std::function<QWidget *(QWidget *, bool cut)>;
Q_DECLARE_METATYPE(Build)

namespace {

// A grid of the facility window's shape: its headers and a few cells.
QTableWidget *facilityGrid(QWidget *parent) {
    auto *grid = new QTableWidget(3, 4, parent);
    grid->setHorizontalHeaderLabels({QStringLiteral("Facility World Code"), QStringLiteral("Facility Name"),
                                     QStringLiteral("Date"), QStringLiteral("Registration Number")});
    const char *rows[3][4] = {
        {"W0001", "Northfield Blood Centre", "11/01/2026", "1234567"},
        {"W1234", "Westmoor Regional Blood and Tissue Centre of the Upper Valley Counties", "11/02/2026", "2345678"},
        {"A9999", "Alder Point Donor Centre", "11/03/2026", "3456789"},
    };
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c) grid->setItem(r, c, new QTableWidgetItem(QString::fromLatin1(rows[r][c])));
    return grid;
}

}  // namespace

class TextRoomTest : public QObject {
    Q_OBJECT

private slots:
    // Each kind of control, once short of room and once given it: the check
    // names the cut one and nothing else.
    void theCheckFindsEveryKindOfCutText_data() {
        QTest::addColumn<Build>("build");
        auto placed = [](QWidget *w, bool cut, QSize cutSize) {
            w->move(10, 10);
            w->resize(cut ? cutSize : w->sizeHint().expandedTo(w->minimumSizeHint()));
            return w;
        };
        QTest::newRow("caption") << Build([=](QWidget *p, bool cut) {
            return placed(new QLabel(QStringLiteral("Select Label"), p), cut, {40, 20});
        });
        QTest::newRow("caption below its text's height") << Build([=](QWidget *p, bool cut) {
            return placed(new QLabel(QStringLiteral("Div. 1"), p), cut, {80, 6});
        });
        QTest::newRow("wrapped caption") << Build([=](QWidget *p, bool cut) {
            auto *l = new QLabel(QStringLiteral("Quadrant IV (Date & Time/Spec Testing)"), p);
            l->setWordWrap(true);
            l->move(10, 10);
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
            l->move(cut ? p->width() - l->width() / 2 : 10, 10);
            return l;
        });
        QTest::newRow("edit") << Build([=](QWidget *p, bool cut) {
            auto *e = new QLineEdit(p);
            e->setGeometry(10, 10, cut ? 30 : e->sizeHint().width(), e->sizeHint().height());
            return e;
        });
        QTest::newRow("one-character edit") << Build([=](QWidget *p, bool cut) {
            auto *e = new QLineEdit(p);
            e->setMaxLength(1);
            e->setGeometry(10, 10, cut ? 8 : 40, e->sizeHint().height());
            return e;
        });
        QTest::newRow("squashed list") << Build([=](QWidget *p, bool cut) {
            auto *c = new QComboBox(p);
            c->addItem(QStringLiteral("Full Face"));
            return placed(c, cut, {c->sizeHint().width(), 8});
        });
        QTest::newRow("read-only text box") << Build([=](QWidget *p, bool cut) {
            auto *m = new QTextEdit(p);
            m->setReadOnly(true);
            m->setLineWrapMode(QTextEdit::NoWrap);
            m->setPlainText(QStringLiteral("Westmoor Regional Blood and Tissue Centre"));
            m->setGeometry(10, 10, cut ? 150 : 380, 60);
            return m;
        });
        QTest::newRow("header section") << Build([=](QWidget *p, bool cut) {
            auto *grid = new QTableWidget(0, 1, p);
            grid->setHorizontalHeaderLabels({QStringLiteral("Facility World Code")});
            grid->horizontalHeader()->setObjectName(QStringLiteral("control"));
            grid->setGeometry(10, 10, 300, 100);
            grid->setColumnWidth(0, cut ? 60 : grid->horizontalHeader()->sectionSizeHint(0));
            return grid;
        });
        QTest::newRow("grid cell") << Build([=](QWidget *p, bool cut) {
            auto *grid = new QTableWidget(1, 1, p);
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
        for (bool cut : {true, false}) {
            QWidget window;
            window.resize(400, 200);
            QWidget *control = build(&window, cut);
            control->setObjectName(QStringLiteral("control"));
            window.show();
            QVERIFY(QTest::qWaitForWindowExposed(&window, cv::test::kGenerousWaitMs));
            const QStringList problems = layoutProblems(&window);
            if (cut) {
                QVERIFY2(!problems.isEmpty(), "a cut text went unnoticed");
                for (const QString &p : problems) QVERIFY2(p.startsWith(QStringLiteral("control")), qPrintable(p));
            } else {
                QVERIFY2(problems.isEmpty(), qPrintable(problems.join('\n')));
            }
        }
    }

    // Squeezed into a row far narrower than they want, an edit keeps its
    // characters and a button its caption.
    void editsAndButtonsKeepTheirTextsInANarrowRow() {
        QWidget window;
        auto *row = new QHBoxLayout(&window);
        auto *offset = new QLineEdit(&window);
        offset->setMaxLength(7);
        auto *count = new QLineEdit(&window);
        count->setMaxLength(4);
        auto *set = new QPushButton(QStringLiteral("Set"), &window);
        auto *clear = new QPushButton(QStringLiteral("Clear Proc Facility"), &window);
        for (QLineEdit *e : {offset, count}) fitCharacters(e);
        for (QPushButton *b : {set, clear}) fitToCaption(b);
        for (QWidget *w : std::initializer_list<QWidget *>{offset, count, set, clear}) row->addWidget(w);
        window.show();
        window.resize(window.minimumSizeHint());
        QVERIFY(QTest::qWaitForWindowExposed(&window, cv::test::kGenerousWaitMs));
        QVERIFY2(layoutProblems(&window).isEmpty(), qPrintable(layoutProblems(&window).join('\n')));
        // The style's usual least width of a button gave way.
        QVERIFY(set->width() < set->sizeHint().width());
        // Beyond the widest edit the text scrolls.
        auto *free = new QLineEdit(&window);
        free->setMaxLength(200);
        fitCharacters(free);
        QCOMPARE(free->minimumWidth(), [&] {
            auto *forty = new QLineEdit(&window);
            fitCharacters(forty, kWidestEdit);
            return forty->minimumWidth();
        }());
    }

    // A grid with room shows each column as wide as its header and widest
    // cell, on one line; a narrow one wraps its widest column between words
    // and grows the rows, its headers still whole, and fits again when it
    // widens and when its cells change.
    void gridColumnsFollowTheirHeadersAndCells() {
        QWidget window;
        auto *box = new QHBoxLayout(&window);
        QTableWidget *grid = facilityGrid(&window);
        box->addWidget(grid);
        fitColumns(grid);
        window.resize(1200, 300);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window, cv::test::kGenerousWaitMs));
        QTRY_VERIFY2_WITH_TIMEOUT(layoutProblems(&window).isEmpty(), qPrintable(layoutProblems(&window).join('\n')),
                                  cv::test::kGenerousWaitMs);
        const int oneLine = grid->rowHeight(1);

        window.resize(520, 300);
        QTRY_VERIFY2_WITH_TIMEOUT(layoutProblems(&window).isEmpty(), qPrintable(layoutProblems(&window).join('\n')),
                                  cv::test::kGenerousWaitMs);
        QVERIFY(grid->rowHeight(1) > oneLine);
        int total = 0;
        for (int c = 0; c < grid->columnCount(); ++c) total += grid->columnWidth(c);
        QVERIFY2(total <= grid->viewport()->width(), qPrintable(QString::number(total)));

        grid->item(0, 2)->setText(QStringLiteral("11/01/2026 08:07:13"));
        QTRY_VERIFY2_WITH_TIMEOUT(layoutProblems(&window).isEmpty(), qPrintable(layoutProblems(&window).join('\n')),
                                  cv::test::kGenerousWaitMs);

        // The cells are measured once for a run of resizes: a larger font
        // is measured again when the grid next fits.
        QFont larger = grid->font();
        larger.setPointSizeF(larger.pointSizeF() * 1.5);
        grid->setFont(larger);
        window.resize(1400, 300);
        QTRY_VERIFY2_WITH_TIMEOUT(layoutProblems(&window).isEmpty(), qPrintable(layoutProblems(&window).join('\n')),
                                  cv::test::kGenerousWaitMs);
    }
};

QTEST_MAIN(TextRoomTest)
#include "text_room_qt.moc"
