// What the main window reads again after its maintenance windows.  After
// "Product &Maintenance" the label's product: a change made there shows in
// quadrant III at once, and a product that can no longer be read leaves the
// screen as it was.  After "&Facility Maintenance" the processing
// facility's row: a new name shows in quadrant IV.  A change of the unit's
// division shows in quadrant III at once too.  Headless,
// against a real print server on the demo data.
#include <QtTest/QtTest>

#include "client/admin/core/facilities.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/requests.h"
#include "client/link/session.h"
#include "client/main/label_preview.h"
#include "client/model/label_preview_core.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "testsupport/demo_site.h"
#include "testsupport/ui_capture.h"

using namespace cv::client;

namespace {

QString q(std::u16string_view s) { return QString::fromStdU16String(std::u16string(s)); }

// A copy of demo product E0002 under code, its name and test message changed.
TStringArray productCopy(std::u16string_view code, std::u16string_view name, std::u16string_view message) {
    TStringArray r = GetProductInfoList({{u"E0002"}}).at(0);
    r[0] = std::u16string(code);
    r[4] = std::u16string(name);
    r[9] = std::u16string(message);
    return r;
}

// The text of quadrant IV as drawn (no test message: the large box).
QString quadrantIV(TCVSolvaneClientMain &w) {
    return w.preview->findChild<QTextEdit *>(QStringLiteral("rchEditLarge"))->toPlainText();
}

// The product text of quadrant III as drawn.
QString quadrantIII(TCVSolvaneClientMain &w) {
    return w.preview->findChild<QTextEdit *>(QStringLiteral("rchEdtProductInfo"))->toPlainText();
}

}  // namespace

class MenuAfterTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;
    QStringList &boxes_ = ui_.boxes;
    std::function<void()> edit_;  // what "Product Maintenance" does to the server's table

    // The window logged in with code as the label's product.
    void open(TCVSolvaneClientMain &w, std::u16string_view code) {
        cv::test::logInAs(QStringLiteral("ADMIN"));
        w.FormCreate();
        w.FormActivate();
        w.label.gProductCode = std::u16string(code);
        w.label.gProductRec = GetProductInfoList({{std::u16string(code)}});
        w.label.gProdTestMessage = w.label.gProductRec[0][9];
        w.preview->refresh();
        boxes_.clear();
    }

private slots:
    void initTestCase() {
        QVERIFY(site_.make("prodrefresh"));
        cv::test::useInstallation(site_);
        QVERIFY(site_.run(false));
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        ui_.install();
        uiServices().quit = [] {};
        QVERIFY(site_.logIn(u"ADMIN"));
        QCOMPARE(SetProduct(productCopy(u"E0771", u"RED CELLS", u""))[0], std::u16string(u"ACK"));
        QCOMPARE(SetProduct(productCopy(u"E0772", u"GONE CELLS", u"Kept"))[0], std::u16string(u"ACK"));
        // The menu item is offered only when its window can be opened.
        for (const QString &name : {QStringLiteral("TProductEdit"), QStringLiteral("TFacilityMaintenance")})
            registerOpener(name, [this](QWidget *) {
                edit_();
                return int(QDialog::Rejected);
            });
    }
    void cleanupTestCase() { site_.stop(); }

    void aChangedProductShowsAtOnce() {
        TCVSolvaneClientMain w;
        open(w, u"E0771");
        QVERIFY(quadrantIII(w).contains(QStringLiteral("RED CELLS")));
        edit_ = [] { SetProduct(productCopy(u"E0771", u"PACKED CELLS", u"Retested")); };
        w.menuItem(QStringLiteral("Product &Maintenance"))->trigger();
        QVERIFY2(quadrantIII(w).contains(QStringLiteral("PACKED CELLS")),
                 qPrintable(quadrantIII(w)));
        QCOMPARE(q(w.label.gProductRec[0][4]), QStringLiteral("PACKED CELLS"));
        QCOMPARE(q(w.label.gProdTestMessage), QStringLiteral("Retested"));
        QVERIFY(boxes_.isEmpty());
        w.close();
    }

    void aFailedReReadKeepsTheScreensRecord() {
        TCVSolvaneClientMain w;
        open(w, u"E0772");
        const TStringArray2D before = w.label.gProductRec;
        edit_ = [] { DeleteProduct(u"E0772"); };
        w.menuItem(QStringLiteral("Product &Maintenance"))->trigger();
        QCOMPARE(w.label.gProductRec, before);
        QCOMPARE(q(w.label.gProdTestMessage), QStringLiteral("Kept"));
        QVERIFY(quadrantIII(w).contains(QStringLiteral("GONE CELLS")));
        QVERIFY(boxes_.isEmpty());
        w.close();
    }

    void aRenamedProcessingFacilityShowsInQuadrantIV() {
        TCVSolvaneClientMain w;
        open(w, u"E0771");
        w.label.gProcFacCode = u"W0001";
        for (const TStringArray &row : readFacilityRows())
            if (!row.empty() && row[0] == u"W0001") w.label.gProcFacRow = row;
        w.preview->refresh();
        QVERIFY2(quadrantIV(w).contains(QStringLiteral("Northfield Blood Centre")), qPrintable(quadrantIV(w)));
        edit_ = [] {
            TStringArray2D rows = readFacilities();
            for (const TStringArray &row : rows)
                if (!row.empty() && row[0] == u"W0001") {
                    FacilityFields f;
                    for (size_t i = 0; i < f.size() && i < row.size(); ++i) f[i] = row[i];
                    f[kFeName] = u"Southfield Blood Centre";
                    QCOMPARE(q(saveFacility(f)), QString());
                }
        };
        w.menuItem(QStringLiteral("&Facility Maintenance"))->trigger();
        QVERIFY2(quadrantIV(w).contains(QStringLiteral("Southfield Blood Centre")), qPrintable(quadrantIV(w)));
        QVERIFY(boxes_.isEmpty());
        w.close();
    }

    void aChosenDivisionShowsAtOnce() {
        TCVSolvaneClientMain w;
        open(w, u"E0771");
        w.cbDivUnit->setChecked(true);
        w.cbDivided1->setCurrentText(QStringLiteral("A"));
        QVERIFY2(quadrantIII(w).contains(QStringLiteral("Part A0")), qPrintable(quadrantIII(w)));
        w.cbDivided2->setCurrentText(QStringLiteral("b"));
        QVERIFY2(quadrantIII(w).contains(QStringLiteral("Part Ab")), qPrintable(quadrantIII(w)));
        w.cbDivided1->setCurrentText(QStringLiteral("0"));
        QVERIFY2(!quadrantIII(w).contains(QStringLiteral("Part")), qPrintable(quadrantIII(w)));
        w.close();
    }
};

int main(int argc, char **argv) {
    QApplication app(argc, argv);
    MenuAfterTest t;
    return QTest::qExec(&t, argc, argv);
}

#include "menu_after_qt.moc"
