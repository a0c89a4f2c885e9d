// cvclient_screenshots OUTDIR USER PASSWORD: logs in against the print
// server of the installation settings and draws the log-in dialog, the
// main window and the windows it opens into PNG files (for the
// documentation), each topic in a function of its own.  --label demo also
// draws a composed demo label in both previews.
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QPixmap>
#include <QProcess>
#include <QTimer>
#include <cstdio>
#include <functional>

#include "client/admin/core/product_editor.h"
#include "client/admin/uChangePassword.h"
#include "client/admin/uProductLookUpEdit.h"
#include "client/admin/uProductPreview.h"
#include "client/admin/uSecurityLvlDefaults.h"
#include "client/admin/uUserMaintenance.h"
#include "client/admin/uVerification.h"
#include "client/admin/uEditSelvix.h"
#include "client/admin/uProductEdit.h"
#include "client/admin/uProductLookUp.h"
#include "client/admin/uSelvix.h"
#include "client/admin/report_output.h"
#include "client/admin/uAbout.h"
#include "client/admin/uActivityLog.h"
#include "client/admin/uAuditLog.h"
#include "client/admin/uFacilityMaintenance.h"
#include "client/admin/uFindFacility.h"
#include "client/admin/uLicensedProducts.h"
#include "client/admin/uDatabaseReports.h"

#include "client/admin/uPrinterPortConfiguration.h"
#include "client/labels/codabar_widgets.h"
#include "client/labels/uCBABORhDateTime.h"
#include "client/labels/uCBAutologous.h"
#include "client/labels/uCBDonationID.h"
#include "client/labels/uCBExpirDateTime.h"
#include "client/labels/uCBProduct.h"
#include "client/labels/uFormatFileLabel.h"
#include "client/labels/uIntendedRecInfo.h"
#include "client/labels/uMatchUnitIntendedRec.h"
#include "client/labels/uUnitIDSet.h"
#include "client/labels/uWalletID.h"
#include "client/labels/uDIN_ColFac.h"
#include "client/labels/uExpDateTime.h"
#include "client/labels/uInstructionLabel.h"
#include "client/labels/uLabelPrompts.h"
#include "client/labels/uSpecialTestMessages.h"
#include "client/labels/uRCATestText.h"
#include "client/labels/uSpecialTestDS.h"
#include "client/link/dialogs/address_edits.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/screen_fit.h"
#include "client/link/dialogs/uConnectionSettings.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/layout/layout_check.h"
#include "client/link/layout/server_frame.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/list_requests.h"
#include "client/link/operator_texts.h"
#include "client/link/session.h"
#include "client/main/scan_entry.h"
#include "client/model/client_context.h"
#include "client/main/label_preview.h"
#include "client/main/print_panel.h"
#include "client/model/startup.h"
#include "client/main/uAboRh.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "client/main/uOtherRegText.h"
#include "client/main/uSync.h"
#include "common/command_line.h"
#include "protocol/wire.h"

using namespace cv::client;

namespace {

// Under a window manager, a shown window is looked over once the X server
// says the window manager has framed it and Qt holds it where the server
// has it (frameSettled), waited for with a generous bound (a busy machine
// frames slowly): the frame is then where it stays, and is told if it is
// not inside the screen.  A widget that is no shown window has no frame to
// wait for.
QString waitForFrame(QWidget &window) {
    if (!window.isWindow() || !window.isVisible()) return {};
    QRect frame;
    QDeadlineTimer bound(std::chrono::seconds(120));
    bool settled = false;
    for (;;) {
        QApplication::processEvents();
        settled = frameSettled(window, &frame);
        if (settled || bound.hasExpired()) break;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    if (frame.isEmpty()) return QStringLiteral("no window manager framed it");
    const QRect room = roomOnServer(window);
    // Where Qt holds it, when that never became the server's place.
    const QRect qt = window.geometry();
    const QString held = settled ? QString()
                                 : QStringLiteral(" (Qt holds its inside %1x%2 at %3,%4 of its own pixels)")
                                       .arg(qt.width())
                                       .arg(qt.height())
                                       .arg(qt.x())
                                       .arg(qt.y());
    const QString wrong = frameProblem(frame, room, qRound(heightSpare(&window) * window.devicePixelRatioF()));
    if (wrong.isEmpty()) return settled ? QString() : QStringLiteral("Qt never held its frame where it is") + held;
    return QStringLiteral("its frame on the screen, title bar included, ") + wrong + held;
}

// Where the pictures go; with checkLayout every window drawn is also
// looked over for text that does not find its room, and what is found is
// kept in problems.
struct Pictures {
    QDir dir;
    bool checkLayout = false;
    // A window manager frames the windows: each is drawn and looked over
    // once its frame has come, and the fit rule has fitted it with it.
    bool framed = false;
    QStringList problems;

    QString filePath(const QString &name) const { return dir.filePath(name); }
    void save(QWidget &window, const QString &file) {
        if (framed)
            if (const QString wrong = waitForFrame(window); !wrong.isEmpty()) problems << file + ": " + wrong;
        window.grab().save(dir.filePath(file));
        check(window, file);
    }
    // Looks a window over without drawing it (another page of a drawn one).
    // Under a window manager its frame is the server's (waitForFrame).
    void check(QWidget &window, const QString &what) {
        if (!checkLayout) return;
        for (const QString &problem : cv::client::layoutProblems(&window, !framed)) problems << what + ": " + problem;
    }
};

void grabDialog(QDialog &dialog, Pictures &out, const char *file) {
    dialog.show();
    QApplication::processEvents();
    out.save(dialog, QString::fromLatin1(file));
    dialog.hide();
}

// The user windows: user maintenance and the rights editor (for an
// administrator, "_User" chosen), and the password change.
void saveUserWindows(Pictures &out) {
    if (gSecurityLvl == u"3") {
        TUserMaintenance users;
        grabDialog(users, out, "user-maintenance.png");
        TSecurityLvlDefaults rights;
        rights.FormActivate();
        rights.cbSecurityLevel->setCurrentIndex(rights.cbSecurityLevel->findText(QStringLiteral("_User")));
        grabDialog(rights, out, "security-level-defaults.png");
    }
    TChangePassword password;
    grabDialog(password, out, "change-password.png");
}

// The main window with the label type "Full Face" and the first printer of
// its stock chosen.
void grabLabelAndPrinterChosen(TCVSolvaneClientMain &window, Pictures &out) {
    const int type = window.cbSelectLabel->findText(QStringLiteral("Full Face"));
    if (type < 0) return;
    window.cbSelectLabel->setCurrentIndex(type);
    emit window.cbSelectLabel->activated(type);
    if (window.cbSelectPrinter->count() > 0) {
        window.cbSelectPrinter->setCurrentIndex(0);
        emit window.cbSelectPrinter->activated(0);
    }
    QApplication::processEvents();
    out.save(window, QStringLiteral("main-window-printing.png"));
    // The warning after a print whose printer took the label without
    // confirming it, on the chosen printer: "print-may-have-printed.png".
    const std::u16string port = window.printPanel->chosenPort();
    if (port.empty()) return;
    const TStringArray2D ports = GetPortList();
    const std::u16string address = lookUpValue(ports, port, kPortColNumber, kPortColInterface);
    const std::u16string result = u"ERR(" + fromWire(std::to_string(cv::wire::kMayHavePrintedCode)) +
                                  u") Label may have printed: port " + port + u" (" + address +
                                  u") took the label without confirming it; look at the printer before printing "
                                  u"it again";
    const std::unique_ptr<QMessageBox> box = messageBox(&window, BoxKind::kWarning,
                                                        qs(operatorText(printResultText(result, ports, port))),
                                                        BoxButtons::kOk);
    box->show();
    QApplication::processEvents();
    out.save(*box, QStringLiteral("print-may-have-printed.png"));
}

// The product finder after a search for red cells, the pick list and its
// maintenance window, as the demo data fills them.
void saveProductWindows(Pictures &out) {
    TProductLookUp finder;
    finder.FormActivate();
    const int redCells = finder.group->cbProductCategory->findText(QStringLiteral("Red Blood Cells"));
    if (redCells >= 0) {
        finder.group->cbProductCategory->setCurrentIndex(redCells);
        finder.btnSearchClick();
    }
    grabDialog(finder, out, "find-product.png");
    TSelvix pickList;
    grabDialog(pickList, out, "selvix.png");
    TEditSelvix maintenance;
    grabDialog(maintenance, out, "selvix-maintenance.png");
}

// Facility maintenance with the first facility in the edits, the facility
// finder and the licensed products of the first facility.
void saveFacilityWindows(Pictures &out) {
    TFacilityMaintenance maintenance;
    maintenance.FormActivate();
    maintenance.sgFacilityClick(0);
    grabDialog(maintenance, out, "facility-maintenance.png");
    TFindFacility finder;
    grabDialog(finder, out, "find-facility.png");
    TlicensedProducts licences;
    licences.FormActivate();
    licences.chooseFacility(0);
    grabDialog(licences, out, "licensed-products.png");
}

// Product maintenance on demo product E0006 (one unknown volume), its
// label page shown: "product-maintenance.png".
void saveProductMaintenance(Pictures &out) {
    clientContext().label.gFoundProductCode = u"E0006";
    TProductEdit editor;
    editor.show();
    // Every page is looked over; the label information is drawn.
    for (int page = 0; page < editor.pcProdEdit->count(); ++page) {
        editor.pcProdEdit->setCurrentIndex(page);
        QApplication::processEvents();
        out.check(editor, QStringLiteral("product-maintenance.png (%1)").arg(editor.pcProdEdit->tabText(page)));
    }
    editor.pcProdEdit->setCurrentIndex(1);
    QApplication::processEvents();
    out.save(editor, QStringLiteral("product-maintenance.png"));
    editor.hide();
    clientContext().label.gFoundProductCode.clear();
}

// Scan mode on, as the operator's check box sets it.
void scanMode(TCVSolvaneClientMain &window) {
    if (!window.scanEntry->ChkBoxScan->isChecked()) window.scanEntry->ChkBoxScan->click();
}

// The label after "Clear All" and the demo scan (donation number,
// collection and expiration, blood group and product in one line):
// "label-scanned.png"; then the same label in the 2-D preview, with the
// "Clear Info" group that comes with it: "main-window-2d.png".
void saveScannedLabel(TCVSolvaneClientMain &window, Pictures &out) {
    window.findChild<QPushButton *>(QStringLiteral("btnClearAll"))->click();
    scanMode(window);
    window.edtScan->setText(QStringLiteral("=W00002600000100&*0260321030&>0990601430=%5100=<E0001V00"));
    window.scanEntry->btnScanClick();
    out.save(window, QStringLiteral("label-scanned.png"));
    window.preview->btn3sectionpanels->click();
    out.save(window, QStringLiteral("main-window-2d.png"));
    window.preview->btn4quadpanels->click();
}

// A label window that opens by class name, acting for the operator once it
// shows: the real dialog, filled and confirmed by act.
template <typename Dialog>
void operatorConfirms(const char *name, std::function<void(Dialog &)> act) {
    registerOpener(QString::fromLatin1(name), [act](QWidget *parent) {
        Dialog dialog(parent);
        QTimer::singleShot(0, &dialog, [&dialog, act] { act(dialog); });
        return dialog.exec();
    });
}

// The demo label as an operator makes it: one scan of a donation number of
// the demo's first facility, both dates, O Pos, the demo's product E0001 (its
// statement question answered No) and a red-cell-antigen code whose test
// message is left to its default text, then the other regulatory text
// typed in its editor.  Saves label-linear.png and label-2d.png (the preview
// alone).
void saveLabelScreens(TCVSolvaneClientMain &window, Pictures &out) {
    operatorConfirms<TTestMessage>("TTestMessage", [](TTestMessage &d) { d.btnOKClick(); });
    operatorConfirms<TOtherRegText>("TOtherRegText", [](TOtherRegText &d) {
        d.memoOtherRegText->setPlainText(QStringLiteral("Collected in Northfield, NF"));
        d.btnOKClick();
    });
    scanMode(window);
    window.edtScan->setText(
        QStringLiteral("=W00012512345600=*025045=%5100=<E0001V00=>025087=\\100000000000000000"));
    window.scanEntry->btnScanClick();
    window.preview->openFor(PreviewClick::kOtherText);
    window.preview->refresh();
    window.preview->showLinear();
    out.save(*window.preview, QStringLiteral("label-linear.png"));
    window.preview->show2D();
    out.save(*window.preview, QStringLiteral("label-2d.png"));
    window.preview->showLinear();
}

// The first page of a report written as PDF, drawn by poppler's pdftoppm
// as <name>.png.
void saveFirstPage(const QString &pdf, Pictures &out, const QString &name) {
    if (pdf.isEmpty()) return;
    QProcess::execute(QStringLiteral("pdftoppm"), {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"),
                                                   QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                   QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                                                   out.filePath(name)});
}

// The report windows over the last two months of the log, and the first
// page of each log report (written as PDF, drawn by poppler's pdftoppm).
void saveReportScreens(Pictures &out) {
    const QDate today = QDate::currentDate();
    const QDate start = today.addMonths(-1).addDays(1 - today.addMonths(-1).day());
    const QString pdfDir = out.filePath(QStringLiteral("reports-pdf"));
    QDir(pdfDir).removeRecursively();
    qputenv("CORVANTA_REPORT_DIR", pdfDir.toUtf8());
    auto firstPage = [&](const QString &pdf, const QString &name) { saveFirstPage(pdf, out, name); };
    auto shoot = [&](TLogWindow &window, const QString &png, const QString &report, const QString &page) {
        window.dtpStart->setDate(start);
        window.btnSearchClick();
        window.show();
        QApplication::processEvents();
        out.save(window, png);
        firstPage(runReport(nullptr, report, window.reportData()), page);
    };
    TActivityLog activity;
    shoot(activity, QStringLiteral("activity-log.png"), QStringLiteral("ActivityReport"),
          QStringLiteral("activity-report-page1"));
    TAuditLog audit;
    audit.cbSelectLabel->setCurrentText(QStringLiteral("Full Face"));
    shoot(audit, QStringLiteral("label-audit.png"), QStringLiteral("AuditReport"),
          QStringLiteral("audit-report-page1"));
    QDir(pdfDir).removeRecursively();

    TAbout about;
    about.show();
    QApplication::processEvents();
    out.save(about, QStringLiteral("about.png"));
}

// The verification window with the demo scan decoded, and the first page of
// its report for that scan.
void saveVerificationScreens(Pictures &out) {
    TVerification w(nullptr);
    w.edtScan->setText(QStringLiteral("=W123426123456=%5100&>0261252359"));
    w.btnEnterClick();
    grabDialog(w, out, "verification.png");
    const QString pdfDir = out.filePath(QStringLiteral("verification-pdf"));
    qputenv("CORVANTA_REPORT_DIR", pdfDir.toUtf8());
    const QString pdf =
        runReport(nullptr, QStringLiteral("Verification"), verificationReportData({verificationRow(1, w.scanned())}));
    saveFirstPage(pdf, out, QStringLiteral("verification-report-page1"));
    QDir(pdfDir).removeRecursively();
}

// The database report window listing every product, and the first page
// of each report it prints (licensed products of W0001).
void saveDatabaseScreens(Pictures &out) {
    const QString pdfDir = out.filePath(QStringLiteral("database-pdf"));
    QDir(pdfDir).removeRecursively();
    qputenv("CORVANTA_REPORT_DIR", pdfDir.toUtf8());
    TDatabaseReports window;
    auto printed = [&](DatabaseList list, const char *page) {
        window.cbDatabaseList->setCurrentIndex(static_cast<int>(list));
        if (list == DatabaseList::kLicensed)
            for (int r = 0; r < window.sgFacility->rowCount(); ++r)
                if (window.sgFacility->item(r, 0) && window.sgFacility->item(r, 0)->text() == QStringLiteral("W0001"))
                    window.sgFacility->selectRow(r);
        if (list != DatabaseList::kFacilities) {
            window.rbAll->setChecked(true);
            window.rbAllClick();
        }
        window.btnPrintClick();
        saveFirstPage(window.lastReport(), out, QString::fromLatin1(page));
    };
    printed(DatabaseList::kFacilities, "report-database-facilities");
    printed(DatabaseList::kNCodes, "report-database-ncodes");
    printed(DatabaseList::kLicensed, "report-database-licensed");
    printed(DatabaseList::kAltPCodes, "report-database-products");
    window.show();
    QApplication::processEvents();
    out.save(window, QStringLiteral("database-reports.png"));
    QDir(pdfDir).removeRecursively();
}

// The printer port window and the instruction label dialog, as opened.
void savePortAndInstructionScreens(Pictures &out) {
    TPrinterPortConfiguration ports;
    ports.show();
    QApplication::processEvents();
    out.save(ports, QStringLiteral("printer-port-configuration.png"));
    TInstructionLbl instruction;
    instruction.show();
    QApplication::processEvents();
    instruction.edtTitle->setText(QStringLiteral("KEEP REFRIGERATED"));
    instruction.edtLine[0]->setText(QStringLiteral("Store at 1-6 C"));
    if (instruction.cbPrinters->count() > 0) {
        instruction.cbPrinters->setCurrentIndex(0);
        instruction.cbPrintersChange();
    }
    QApplication::processEvents();
    out.save(instruction, QStringLiteral("instruction-label.png"));
}

template <typename Dialog>
void saveDialog(Pictures &out, const char *file) {
    Dialog dialog(nullptr);
    grabDialog(dialog, out, file);
}

// The five Codabar label dialogs and the time pattern help.
void saveCodabarScreens(Pictures &out) {
    saveDialog<TcbABORhDateTime>(out, "codabar-abo-rh.png");
    saveDialog<TcbAutologous>(out, "codabar-autologous.png");
    saveDialog<TCBProduct>(out, "codabar-product.png");
    saveDialog<TCBDonationID>(out, "codabar-donation-id.png");
    saveDialog<TCBExpirDateTime>(out, "codabar-expiration.png");
    gFormatHelpTopic = std::u16string(patterns::kTopicExpirationTime);
    saveDialog<TformatHelp>(out, "format-help-time.png");
}

// The six additional label dialogs; the unit ID set and the wristband as an
// operator fills them with the demo folder's "UNIT1" and "WB1".
void saveAdditionalLabelScreens(Pictures &out) {
    saveDialog<TintendedRecInfo>(out, "intended-recipient.png");
    TunitIDSet unit;
    unit.FormActivate();
    unit.cbFormatFile->setCurrentIndex(unit.cbFormatFile->findText(QStringLiteral("UNIT1")));
    unit.edtFIN->setText(QStringLiteral("W1234"));
    unit.edtCollectionYear->setText(QStringLiteral("26"));
    unit.edtSerialNumber->setText(QStringLiteral("123456"));
    unit.chkBoxCheckDigit->click();
    grabDialog(unit, out, "unit-id-set.png");
    TpatientWB band;
    band.FormActivate();
    band.cbFormatFile->setCurrentIndex(band.cbFormatFile->findText(QStringLiteral("WB1")));
    const char *values[] = {"DOE, JANE", "MRN12345", "05 Mar 1970", "GENERAL HOSPITAL"};
    for (int row = 0; row < 4 && row < band.sgWristbandData->rowCount(); ++row)
        band.sgWristbandData->item(row, 1)->setText(QString::fromLatin1(values[row]));
    grabDialog(band, out, "patient-wristband.png");
    saveDialog<TcustomLabel>(out, "custom-label.png");
    saveDialog<TWalletID>(out, "wallet-id-card.png");
    saveDialog<TmatchUnitIntendedRec>(out, "match-unit-intended-recipient.png");
}

// The donation-number dialog filled with facility W1234's number (its
// name takes two lines); the label is left as it was.
void saveManualEntryScreens(Pictures &out) {
    LabelState &label = clientContext().label;
    const LabelState kept = label;
    label.gFacilityCode = u"W1234";
    label.gCollectionYear = u"26";
    label.gSequenceNmbr = u"123456";
    label.gFlagCharacters = u"00";
    label.gCheckDigit = u"7";
    label.gCollTimeSet = true;
    label.gCollDate = std::chrono::sys_days(std::chrono::year{2026} / 3 / 5);
    label.gCollTime = std::chrono::hours{14} + std::chrono::minutes{7};
    saveDialog<TDIN_ColFac>(out, "donation-number.png");
    label = kept;
}

// The expiration dialog for product E0010 (its own test message), expiring
// 12 December 2026 09:05, processed by W1234; the label is left as it was.
void saveExpirationScreens(Pictures &out) {
    LabelState &label = clientContext().label;
    const LabelState kept = label;
    label.gProductCode = u"E0010";
    label.gExpTimeSet = true;
    label.gExpDate = std::chrono::sys_days(std::chrono::year{2026} / 12 / 12);
    label.gExpTime = std::chrono::hours{9} + std::chrono::minutes{5};
    label.gProcFacCode = u"W1234";
    label.gProcMessage = u"Collected and Processed By";
    label.gInclProcFDALicNmbr = true;
    saveDialog<TExpDateTime>(out, "expiration-date-time.png");
    label = kept;
}

// The red-cell-antigen and HLA structure builders, filled from a code each
// (the red-cell one with its default text), and the two windows of the
// red-cell-antigen default text; the label is left as it was.
void saveSpecialTestingScreens(Pictures &out) {
    LabelState &label = clientContext().label;
    const LabelState kept = label;
    label.gTestCode = u"=\\084756418300230201";
    label.gTestType = u"12";
    label.gTestMessage.clear();
    TSpecialTestDS12 ds12;
    ds12.btnUseDefaultClick();
    grabDialog(ds12, out, "special-testing-rbc.png");
    label.gTestCode = u"&{010207085800000400";
    label.gTestType = u"14";
    label.gDS14Parts = {u"A1", u"A2", u"B7", u"B8"};
    saveDialog<TSpecialTestDS14>(out, "special-testing-hla.png");
    label = kept;
    TRCATestTextBuilder texts;
    texts.selectRow(18);  // Fya
    grabDialog(texts, out, "rca-default-text.png");
    saveDialog<TRCATestTextPrintOrderSettings>(out, "rca-print-order.png");
}

// The entry windows the label opens and the prompts of a scan or a print,
// each as an operator meets it on the demo data: the ABO/Rh window, the
// other regulatory text, the intended-use and volume prompts (product
// E0006's "Unit volume in mL", also after refusing 500), the N-code windows on "N0001", the free
// test message, the product editor's look-up and label preview (E0001),
// and the remote log-in and server connection windows.  The label is left
// as it was.
void saveEntryAndPromptWindows(Pictures &out) {
    LabelState &label = clientContext().label;
    const LabelState kept = label;
    saveDialog<TAboRh>(out, "abo-rh.png");
    label.gOtherRegText = u"Store at 1-6 C|Do not freeze";
    saveDialog<TOtherRegText>(out, "other-regulatory-text.png");
    label.gABOOffset = u"0";
    saveDialog<TDonationTypePrompt>(out, "intended-use-prompt.png");
    const TStringArray2D e0006 = GetProductInfoList({{u"E0006"}});
    if (!e0006.empty() && e0006[0].size() >= size_t(kProductRecFields)) {
        TUnknownVolumePrompt prompt(nullptr, e0006[0], 11);
        grabDialog(prompt, out, "unknown-volume-prompt.png");
        // Its refusal of a value out of the range, shown inside it.
        TUnknownVolumePrompt refused(nullptr, e0006[0], 11);
        refused.show();
        refused.edtUnknownVolume->setText(QStringLiteral("500"));
        refused.btnOKClick();
        grabDialog(refused, out, "unknown-volume-prompt-refused.png");
    }
    label.gNCode = u"N0001";
    label.gTestCode = u"&(N0001";
    saveDialog<TNCodeEdit>(out, "ncode-edit.png");
    saveDialog<TSpecialTestNCodes>(out, "special-testing-ncodes.png");
    label.gTestMessage = u"CMV NEG|HbS NEG";
    saveDialog<TSpecialTestGen>(out, "special-test-message.png");
    saveDialog<TTestMessage>(out, "test-message.png");
    label = kept;
    saveDialog<TProductLookUpEdit>(out, "find-product-edit.png");
    const TStringArray2D e0001 = GetProductInfoList({{u"E0001"}});
    if (!e0001.empty()) productPreview().gPreviewProductRec = e0001[0];
    saveDialog<TproductPreview>(out, "product-preview.png");
    saveDialog<TlogInClient>(out, "login-client-dialog.png");
    saveDialog<TconnectionSettings>(out, "server-connections.png");
}

// The synchronisation window as it copies a table, drawn without being
// shown: showing it would start a run.
void saveSyncWindow(Pictures &out) {
    Tsync sync;
    sync.Label1->setText(QStringLiteral("Synchronizing: Facility.tbl"));
    out.save(sync, QStringLiteral("database-synchronization.png"));
}

}  // namespace

int main(int argc, char **argv) {
    std::string outDir, user, password, labelName;
    bool checkLayout = false;
    cv::CommandLine cl("cvclient_screenshots",
                       "Logs in as USER against the print server of the installation settings and saves the\n"
                       "log-in dialog and the main window as PNG files in the folder OUTDIR.");
    cl.text("--label", "demo", &labelName, "also draw the demo label (label-linear.png, label-2d.png)");
    cl.flag("--check-layout", &checkLayout,
            "look over every window drawn for text wider than its room; list what is found and end with 3");
    bool framed = false;
    cl.flag("--window-manager", &framed,
            "a window manager frames the windows: draw and look over each once it is framed");
    cl.positional("OUTDIR", &outDir);
    cl.positional("USER", &user);
    cl.positional("PASSWORD", &password);
    if (int rc = cl.parse(argc, argv); rc >= 0) return rc;
    if (!labelName.empty() && labelName != "demo") {
        std::fprintf(stderr, "cvclient_screenshots: --label takes \"demo\", not \"%s\"\n", labelName.c_str());
        return 2;
    }

    QApplication app(argc, argv);
    // Every window is drawn where and as large as the client shows it.
    keepWindowsOnScreen();
    // Nobody answers a box here: each one is reported and answered "No"
    // (or "OK") so that the drawing goes on.
    uiServices().box = [](QWidget *, BoxKind, const QString &text, BoxButtons buttons) {
        std::fprintf(stderr, "cvclient_screenshots: box answered: %s\n", qPrintable(text));
        return buttons == BoxButtons::kYesNo ? BoxAnswer::kNo : BoxAnswer::kOk;
    };
    Pictures out{QDir(QString::fromLocal8Bit(outDir.c_str())), checkLayout, framed, {}};
    if (loadConfiguration() != ConfigResult::kOk) {
        std::fprintf(stderr, "cvclient_screenshots: no usable configuration (installation settings %s)\n",
                     cv::installationFile().c_str());
        return 1;
    }
    TlogIn login;
    login.edtUserName->setText(QString::fromLocal8Bit(user.c_str()));
    login.edtPassword->setText(QString::fromLocal8Bit(password.c_str()));
    login.show();
    app.processEvents();
    out.save(login, QStringLiteral("login-dialog.png"));
    login.btnOKClick();
    if (gSecurityLvl.empty()) {
        std::fprintf(stderr, "log-in failed\n");
        return 1;
    }
    saveUserWindows(out);
    TCVSolvaneClientMain window;
    window.FormCreate();  // already logged in: titles the window
    saveProductWindows(out);
    saveFacilityWindows(out);
    saveProductMaintenance(out);
    window.show();
    QTimer::singleShot(300, [&] {
        if (labelName == "demo") saveLabelScreens(window, out);
        out.save(window, QStringLiteral("main-window.png"));
        grabLabelAndPrinterChosen(window, out);
        saveScannedLabel(window, out);
        saveReportScreens(out);
        saveVerificationScreens(out);
        saveDatabaseScreens(out);
        savePortAndInstructionScreens(out);
        saveCodabarScreens(out);
        saveAdditionalLabelScreens(out);
        saveManualEntryScreens(out);
        saveExpirationScreens(out);
        saveSpecialTestingScreens(out);
        saveEntryAndPromptWindows(out);
        saveSyncWindow(out);
        std::printf("%s\n", qPrintable(window.windowTitle()));
        app.quit();
    });
    const int rc = app.exec();
    for (const QString &problem : out.problems) std::fprintf(stderr, "layout: %s\n", qPrintable(problem));
    return rc != 0 ? rc : out.problems.isEmpty() ? 0 : 3;
}
