// Every label window's printer list against a real print server on the demo
// data, headless: each of the demo printers the window offers, chosen with
// the keys, is shown whole, and no item of the list is cut (the layout
// check).  The demo's printers are named for their stock, in names longer
// than a list of fixed width holds.
#include <QtTest/QtTest>

#include <functional>
#include <memory>

#include "client/labels/register_label_dialogs.h"
#include "client/labels/uCBABORhDateTime.h"
#include "client/labels/uCBAutologous.h"
#include "client/labels/uCBDonationID.h"
#include "client/labels/uCBExpirDateTime.h"
#include "client/labels/uCBProduct.h"
#include "client/labels/uFormatFileLabel.h"
#include "client/labels/uInstructionLabel.h"
#include "client/labels/uIntendedRecInfo.h"
#include "client/labels/uMatchUnitIntendedRec.h"
#include "client/labels/uUnitIDSet.h"
#include "client/labels/uWalletID.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/layout/layout_check.h"
#include "client/link/session.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"
#include "testsupport/wait.h"

using namespace cv::client;

namespace {

using Opening = std::function<std::unique_ptr<TLabelPrintFrame>()>;

template <typename Window>
Opening opening() {
    return [] { return std::unique_ptr<TLabelPrintFrame>(std::make_unique<Window>()); };
}

}  // namespace

Q_DECLARE_METATYPE(Opening)

class PrinterListsTest : public QObject {
    Q_OBJECT

private:
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;

private slots:
    void initTestCase() {
        QVERIFY(site_.start("printerlists", "", false));
        QVERIFY(site_.logIn());
        // The windows' lookup lists are read below the folder the client
        // starts in.
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        gMenuSet = std::u16string(127, u'0');
        ui_.install();
        registerLabelDialogs();
    }
    void cleanupTestCase() { site_.stop(); }
    void init() { ui_.clear(); }

    void everyPrinterNameIsShownWhole_data() {
        QTest::addColumn<Opening>("open");
        QTest::newRow("Instruction Label") << opening<TInstructionLbl>();
        QTest::newRow("Codabar ABO/Rh") << opening<TcbABORhDateTime>();
        QTest::newRow("Codabar Autologous") << opening<TcbAutologous>();
        QTest::newRow("Codabar Product") << opening<TCBProduct>();
        QTest::newRow("Codabar Donation ID") << opening<TCBDonationID>();
        QTest::newRow("Codabar Expiration") << opening<TCBExpirDateTime>();
        QTest::newRow("Unit ID Set") << opening<TunitIDSet>();
        QTest::newRow("Intended Recipient") << opening<TintendedRecInfo>();
        QTest::newRow("Patient Wristband") << opening<TpatientWB>();
        QTest::newRow("Custom Label") << opening<TcustomLabel>();
        QTest::newRow("Wallet ID Card") << opening<TWalletID>();
        QTest::newRow("Match Unit") << opening<TmatchUnitIntendedRec>();
    }
    void everyPrinterNameIsShownWhole() {
        QFETCH(Opening, open);
        std::unique_ptr<TLabelPrintFrame> w = open();
        w->show();
        QVERIFY(QTest::qWaitForWindowActive(w.get(), cv::test::kGenerousWaitMs));
        QVERIFY2(w->cbPrinters->count() > 0, "the demo offers this window no printer");
        for (int i = 0; i < w->cbPrinters->count(); ++i) {
            cv::client::test::chooseItem(w->cbPrinters, i);
            QCOMPARE(w->cbPrinters->currentIndex(), i);
            QCoreApplication::processEvents();
            QStringList cut;
            for (const QString &problem : layoutProblems(w.get()))
                if (problem.startsWith(QStringLiteral("cbPrinters"))) cut << problem;
            QVERIFY2(cut.isEmpty(), qPrintable(cut.join(QLatin1Char('\n'))));
        }
        QVERIFY2(ui_.boxes.isEmpty(), qPrintable(ui_.boxes.join(QLatin1Char('|'))));
    }
};

QTEST_MAIN(PrinterListsTest)
#include "printer_lists_qt.moc"
