// Room for texts, headless: the helpers that size edits, buttons, lists and
// grid columns from their texts leave nothing for the layout check to find.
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
#include "client/link/layout/layout_check.h"
#include "testsupport/wait.h"

using namespace cv::client;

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
        window.resize(1260, 300);  // as wide as the test screen leaves it
        QTRY_VERIFY2_WITH_TIMEOUT(layoutProblems(&window).isEmpty(), qPrintable(layoutProblems(&window).join('\n')),
                                  cv::test::kGenerousWaitMs);
    }
};

QTEST_MAIN(TextRoomTest)
#include "text_room_qt.moc"
