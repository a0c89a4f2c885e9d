// The on-screen label and its two dialogs, headless, against a real print
// server on loopback over a demo data folder.
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextLayout>
#include <QtTest/QtTest>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "client/labels/uExpDateTime.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/uLogIn.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/layout/layout_check.h"
#include "client/link/session.h"
#include "client/main/label_preview.h"
#include "client/main/rotate_label.h"
#include "client/main/scan_entry.h"
#include "client/main/uAboRh.h"
#include "client/main/uCVSolvaneClientMain.h"
#include "client/main/uOtherRegText.h"
#include "client/model/tests/longest_facility.h"
#include "common/prot_ini.h"
#include "common/zebra_font.h"
#include "testsupport/demo_site.h"
#include "testsupport/operator_input.h"
#include "testsupport/ui_capture.h"

using namespace cv::client;

namespace {

// A listening socket that only counts the connections made to it.
struct CountingPort {
    // Listening descriptor, -1 until the constructor opens it; the destructor closes whatever
    // number it holds, so a test that closes it early must leave another descriptor here.
    int fd = -1;
    // Port chosen by the system, in host byte order, read back after binding so tests can point
    // the client at it.
    int port = 0;
    CountingPort() {
        // The address is value-initialised, so its port is zero and bind() asks the system for any
        // free loopback port; getsockname() below then reports which one it gave.
        fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a);
        // Connections the client makes wait in the listen queue until accepted() drains them, so a
        // test counts them after the fact without a thread.
        listen(fd, 8);
        socklen_t len = sizeof a;
        getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len);
        port = ntohs(a.sin_port);
        // Non-blocking, so accept() fails at once when no connection waits, which is what ends the
        // loop in accepted() instead of stalling the test.
        fcntl(fd, F_SETFL, O_NONBLOCK);
    }
    ~CountingPort() { close(fd); }
    // Accepts and closes every waiting connection, counting each; a second call counts only
    // connections made since the first. Two clients waiting: accept succeeds twice, the third call
    // fails, the result is 2.
    int accepted() {
        int n = 0;
        for (int c; (c = accept(fd, nullptr, nullptr)) >= 0; ++n) close(c);
        return n;
    }
};

// Turns the model's UTF-16 strings into QStrings so QCOMPARE prints both sides readably.
QString q(const std::u16string &s) { return QString::fromStdU16String(s); }

// Whether an edit shows `line` (a line of its text) in one line of its
// layout: present, and not broken again at the edit's width.
bool shownWhole(QTextEdit *e, const QString &line) {
    QTextDocument *doc = e->document();
    // Asking for the size forces the document to be laid out, so each block's layout has its lines
    // before they are read below.
    doc->documentLayout()->documentSize();  // lays the lines out
    const QTextCursor found = doc->find(line);
    // Text not in the edit at all counts as not shown.
    if (found.isNull()) return false;
    const QTextBlock block = doc->findBlock(found.selectionStart());
    const QTextLayout *layout = block.layout();
    const int start = found.selectionStart() - block.position(), end = found.selectionEnd() - 1 - block.position();
    return layout->lineForTextPosition(start).lineNumber() == layout->lineForTextPosition(end).lineNumber();
}

}  // namespace

// One main window over one demo site serves every test; init() resets the label and the capture
// between tests, and each test puts back the globals, session rows and label type it changes.
class LabelPreviewTest : public QObject {
    Q_OBJECT

private:
    // Demo print server and data folder, started in initTestCase() and stopped last in
    // cleanupTestCase().
    cv::test::DemoSite site_;
    cv::client::test::UiCapture ui_;
    // Aliases into the capture, so tests read and reset it by short names: the text of each
    // message box raised, the answer the next box gets, and how many sounds were made.
    QStringList &boxes_ = ui_.boxes;
    BoxAnswer &answer_ = ui_.answer;
    int &sounds_ = ui_.sounds;
    // Built once in initTestCase() and shared by every test, so a test that changes what the
    // window shows must set it back.
    TCVSolvaneClientMain *window_ = nullptr;
    // Names noted by the openers noteOpenings() registers, in the order the clicks opened them.
    QStringList opened_;

    // Fakes that only note which dialog a click opened.
    void noteOpenings(std::initializer_list<const char *> names) {
        // Each fake answers Accepted without building a dialog, so the click's caller goes on as
        // if the operator pressed OK.
        for (const char *name : names)
            registerOpener(QString::fromUtf8(name), [this, name](QWidget *) {
                opened_ << QString::fromUtf8(name);
                return int(QDialog::Accepted);
            });
    }

    // The window owns the preview; tests reach its parts through here.
    TLabelPreview *preview() { return window_->preview; }
    template <typename W>
    W *control(const char *name) {
        // Finds a preview control of type W under the given name; the names are those the
        // preview's code gives its controls.
        return cv::client::test::namedControl<W>(preview(), name);
    }
    // Opens a dialog class through the preview's click with fill() acting
    // for the operator while it is open.
    template <typename Dialog>
    void fakeOperator(const QString &name, std::function<void(Dialog &)> act) {
        // The opener builds a real dialog of the class, so the dialog's own OK code writes the
        // label exactly as it would for an operator.
        registerOpener(name, [act](QWidget *parent) {
            Dialog dlg(parent);
            // A zero-delay timer runs the fill only once exec() has started its event loop, so the
            // dialog is open when the fill acts and its accept or OK ends exec().
            QTimer::singleShot(0, &dlg, [&dlg, act] { act(dlg); });
            // Fallback: a fill that never closes the dialog ends it after five seconds instead of
            // hanging the test. Both timers take the dialog as context, so they go with it when
            // the opener returns.
            QTimer::singleShot(5000, &dlg, &QDialog::reject);
            return dlg.exec();
        });
    }

private slots:
    void initTestCase() {
        // The site must be up before the window is built, since building and activating the window
        // reads from it.
        QVERIFY(site_.start("preview", "", false));
        cv::test::useInstallation(site_);
        // The lookup lists and pictures are read below the folder the client
        // starts in.
        QVERIFY(QDir::setCurrent(QStringLiteral(CV_SOURCE_DIR "/client")));
        // Installed before the window is built, so a box raised during creation lands in boxes_
        // and fails the check at the end of this set-up instead of waiting for a click.
        ui_.install();
        // An empty quit keeps anything in the window from ending the test application.
        uiServices().quit = [] {};
        cv::test::logInAs(QStringLiteral("ADMIN"));
        // FormCreate() then FormActivate(), in the order a shown form receives them.
        window_ = new TCVSolvaneClientMain;
        window_->FormCreate();
        window_->FormActivate();
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
    }

    void cleanupTestCase() {
        // The window goes before the site it reads from is stopped.
        window_->close();
        delete window_;
        site_.stop();
    }

    // Runs before each test: no boxes recorded, boxes answer OK, no sounds, an empty label, the
    // compliance flag off, and a redraw so every panel starts from its placeholders.
    void init() {
        boxes_.clear();
        answer_ = BoxAnswer::kOk;
        sounds_ = 0;
        clearAll(window_->label);
        gFDAComplianceAuthority = false;
        window_->preview->refresh();
    }

    // After init() the label is empty, so every placeholder must be visible; each list entry is
    // one line of the hint, in order.
    void placeholdersShowTheirHints() {
        const std::pair<const char *, QStringList> hints[] = {
            {"shpDIN1", {"Click here to enter the DIN"}},
            {"shpProduct1", {"Click here to enter the", "Product information"}},
            {"shpABORh", {"Click here to enter the", "Blood Group and Rh Factor"}},
            {"shpExpirationDate", {"Click here to enter the Expiration Date"}},
            {"shpProduct2", {"Click here to enter the", "Product information"}},
            {"shpDIN2", {"Click here to enter the Collection Date"}},
            {"shpProduct3", {"Click here to enter the", "Product information"}},
            {"shpOtherRegText", {"Click here to enter the Other", "Regulatory or Static Text"}},
            {"shpDIN3", {"Click here to enter the Facility"}},
            {"shpTestInfo", {"Click here to enter the", "Test Result Information"}},
            {"shpProcFacility", {"Click here to enter the", "Processing Facility"}},
        };
        for (const auto &[name, hint] : hints) {
            auto *shape = control<TPlaceholder>(name);
            QCOMPARE(shape->hint(), hint);
            // Visibility is judged against the parent, since the window itself is not shown in
            // this test.
            QVERIFY2(shape->isVisibleTo(shape->parentWidget()), name);
        }
        // An empty label leaves each quadrant's caption showing.
        for (TPreviewPanel *p : preview()->quad) QVERIFY(p->caption->isVisibleTo(p));
    }

    // Drawing must use only what refresh() already read: the port is redirected after the refresh,
    // then both views are painted and grabbed, and any connection reaching the counter fails the
    // test.
    void aRepaintSendsNoRequest() {
        LabelState &s = window_->label;
        s.gFacilityCode = u"W0001";
        s.gDIN = u"W000125123456";
        s.gTestCode = u"=\\100000000000000000";
        s.gPrintDefaultTestMsg = true;
        // Refreshed while the real server still answers, so the facility and default text are
        // loaded before the port changes.
        preview()->refresh();
        CountingPort counter;
        const std::u16string kept = gRemotePort;
        // gRemotePort is a global; it is kept and put back after the counting so later tests reach
        // the real server.
        gRemotePort = QString::number(counter.port).toStdU16String();
        preview()->show2D();
        preview()->repaint();
        // grab() renders the widget even when hidden, so the paint code really runs.
        preview()->grab();
        preview()->showLinear();
        preview()->repaint();
        preview()->grab();
        // Lets any queued work that might still open a connection run before counting.
        QCoreApplication::processEvents();
        const int connections = counter.accepted();
        gRemotePort = kept;
        QCOMPARE(connections, 0);
        // The redraw itself read the facility and the default text.
        QVERIFY(control<QLabel>("MemoFacilityInfo")->text().contains(QStringLiteral("Northfield Blood Centre")));
    }

    void defaultTestTextFromTheServerAndNothingAfterAReadError() {
        const std::u16string code = u"=\\030000003000000000";
        // The demo server's answer for this code, with "|" between its two lines.
        QCOMPARE(q(readDS12DefaultText(code)), QStringLiteral("C+; c-; E+; e-|K-; Fy(a-)"));
        CountingPort closed;
        const std::u16string kept = gRemotePort;
        gRemotePort = QString::number(closed.port).toStdU16String();
        // The port was bound and listened on, so after closing, a connection there is refused
        // rather than timing out.
        close(closed.fd);  // nothing listens there any more
        // A fresh descriptor for the destructor to close, so it does not close the old number a
        // second time after something else may have taken it.
        closed.fd = socket(AF_INET, SOCK_STREAM, 0);
        const std::u16string failed = readDS12DefaultText(code);
        gRemotePort = kept;
        // A failed read yields an empty string, not an error text.
        QCOMPARE(q(failed), QString());
        // Quadrant IV shows the text under the bar code, the lone "c-"
        // reversed when the settings ask for it.
        LabelState &s = window_->label;
        s.gTestCode = code;
        s.gTestType = u"12";
        s.gPrintDefaultTestMsg = true;
        // Both settings of the reverse flag go through one refresh each; the global is put back
        // after the loop.
        for (bool reverse : {false, true}) {
            gReversePrint = reverse;
            // Cleared so the check below proves this refresh filled the message again.
            s.gTestMessage.clear();
            preview()->refresh();
            QCOMPARE(q(s.gTestMessage), QStringLiteral("C+; c-; E+; e-|K-; Fy(a-)"));
            auto *edit = control<QTextEdit>("rchEditSmall");
            // The edit turns the "|" into a break, so its first 14 characters are exactly the
            // first line, "C+; c-; E+; e-".
            QCOMPARE(edit->toPlainText().left(14), QStringLiteral("C+; c-; E+; e-"));
            // Reversed printing shows as a black background in the edit's HTML, and only then.
            QCOMPARE(edit->toHtml().contains(QStringLiteral("background-color:#000000")), reverse);
        }
        gReversePrint = false;
    }

    void aboRhDialogPreselectsAndWrites() {
        gFDAComplianceAuthority = false;
        TAboRh dlg(window_);
        dlg.FormActivate();
        QCOMPARE(dlg.cbIntendedUse->currentText(), QStringLiteral("Volunteer Allogeneic Donation"));
        QCOMPARE(dlg.cbABORhGroups->currentIndex(), 0);
        // None of these lists can be edited, so only listed values can be chosen.
        QVERIFY(!dlg.cbK->isEditable() && !dlg.cbC->isEditable() && !dlg.cbE->isEditable() &&
                !dlg.cbMilt->isEditable());
        dlg.cbK->setCurrentIndex(1);
        // Setting the index by code emits no activated() signal; emitting it runs the dialog's
        // handler as a user's pick would.
        emit dlg.cbK->activated(1);
        // A Kell choice at index 1 disables the Milt list; going back to index 0 enables it again.
        QVERIFY(!dlg.cbMilt->isEnabled());
        dlg.cbK->setCurrentIndex(0);
        emit dlg.cbK->activated(0);
        QVERIFY(dlg.cbMilt->isEnabled());
        dlg.cbMilt->setCurrentIndex(2);
        emit dlg.cbMilt->activated(2);
        // A Milt choice at index 2 disables the Kell, C and E lists in turn.
        QVERIFY(!dlg.cbK->isEnabled() && !dlg.cbC->isEnabled() && !dlg.cbE->isEnabled());
        // A group typed into the list's text that is not one of its rows.
        dlg.cbABORhGroups->setEditText(QStringLiteral("Q Pos"));
        dlg.btnOKClick();
        // An unlisted group writes no group code; the chosen Milt index is still written, as "2".
        QCOMPARE(q(window_->label.gABORhCode), QString());
        QCOMPARE(q(window_->label.gMiltTestCode), QStringLiteral("2"));
    }

    // Under the compliance flag the phenotype box is disabled with a title saying so, and OK
    // writes "0" to each of the four phenotype codes; the flag is put back at the end.
    void aboRhDialogUnderFdaComplianceWritesNotTested() {
        gFDAComplianceAuthority = true;
        TAboRh dlg(window_);
        dlg.FormActivate();
        QVERIFY(!dlg.grpPhenotype->isEnabled());
        QCOMPARE(dlg.grpPhenotype->title(), QStringLiteral("Phenotype Information - Not FDA Compliant"));
        dlg.btnOKClick();
        const LabelState &s = window_->label;
        for (const std::u16string *v : {&s.gKellTestCode, &s.gAntiCcCode, &s.gAntiEeCode, &s.gMiltTestCode})
            QCOMPARE(q(*v), QStringLiteral("0"));
        gFDAComplianceAuthority = false;
    }

    void choosingAGroupRedrawsQuadrantII() {
        // The fake picks "A Pos" and presses OK inside the real dialog the blood-group click
        // opens.
        fakeOperator<TAboRh>(QStringLiteral("TAboRh"), [](TAboRh &dlg) {
            dlg.cbABORhGroups->setCurrentText(QStringLiteral("A Pos"));
            dlg.btnOKClick();
        });
        // The click opens whatever is registered under "TAboRh", here the fake above.
        preview()->openFor(PreviewClick::kBloodGroup);
        // "A Pos" is stored as code 62, and the eye-readable text is that code followed by "00".
        QCOMPARE(q(window_->label.gABORhCode), QStringLiteral("62"));
        QVERIFY(!preview()->quad[1]->caption->isVisibleTo(preview()->quad[1]));
        // The picture gives way to letters drawn by the group control.
        QCOMPARE(control<QLabel>("lblAboRhEyeReadable")->text(), QStringLiteral("6200"));
        QVERIFY(!control<QLabel>("imgABO")->isVisibleTo(preview()->quad[1]));
        QVERIFY(control<TGroupLetters>("lblGroupLetters")->isVisibleTo(preview()->quad[1]));
        QCOMPARE(control<TGroupLetters>("lblGroupLetters")->lines(), QStringList{QStringLiteral("A")});
        QCOMPARE(control<QLabel>("lblRh")->text(), QStringLiteral("Rh POSITIVE"));
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        // The same choice also clears the 2-D view's group placeholder, so one choice redraws both
        // views.
        QVERIFY(!control<TPlaceholder>("shpABORh")->isVisibleTo(preview()->section[0]));
    }

    // Every row of the shipped group list, as a volunteer's group, is drawn
    // on both previews in the letters the model gives it (which the print
    // test holds against the printed jobs): the font's pixel size is the
    // printed character height at the preview's scale, each line as wide as
    // it prints, reversed where the label prints the reversed font, inside
    // its panel and above its Rh band, which stands where the label prints
    // it, its letters at their printed size and width.
    void everyShippedGroupIsDrawnAtItsPrintedSize() {
        const SessionData &session = window_->session;
        // A floor on the row count, so a short or unread list cannot pass by checking almost
        // nothing.
        QVERIFY(session.gABORhGroups.size() >= 27);
        // The donation type whose column 1 is "V"; its column 0 is the name the label stores.
        const TStringArray *volunteer = findRow(session.gDonationTypes, 1, u"V");
        QVERIFY(volunteer);
        LabelState &s = window_->label;
        for (const TStringArray &group : session.gABORhGroups) {
            // Column 1 of a group row is its code, column 0 its display name.
            s.gABORhCode = group.at(1);
            s.gDonationType = volunteer->at(0);
            preview()->refresh();
            // No shipped row may raise a box while drawn.
            QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
            const struct {
                const char *suffix;
                GroupFace face;
                QWidget *panel;
            } faces[] = {{"", GroupFace::kLinear, preview()->quad[1]}, {"2d", GroupFace::k2D, preview()->section[0]}};
            for (const auto &f : faces) {
                const QString where = q(group.at(0)) + QLatin1Char(' ') + QLatin1String(f.suffix);
                const GroupLetters expected = groupLetters(group, f.face);
                QVERIFY2(!expected.lines.empty(), qPrintable(where));
                auto *letters = control<TGroupLetters>((QByteArray("lblGroupLetters") + f.suffix).constData());
                QVERIFY2(letters->isVisibleTo(f.panel), qPrintable(where));
                QStringList lines;
                for (const std::u16string &line : expected.lines) lines << q(line);
                QCOMPARE(letters->lines(), lines);
                // Dots scale to pixels by kPreviewPixelsPerDot and round; at a scale of 0.5, a
                // 75-dot character gives 37.5, rounded to 38 pixels.
                QCOMPARE(letters->font().pixelSize(), int(std::lround(expected.heightDots * kPreviewPixelsPerDot)));
                QList<int> widths;
                for (int dots : expected.lineDots) widths << int(std::lround(dots * kPreviewPixelsPerDot));
                QCOMPARE(letters->lineWidths(), widths);
                QCOMPARE(letters->reversed(), expected.reversed);
                QVERIFY2(f.panel->rect().contains(letters->geometry()), qPrintable(where));
                QVERIFY2(!control<QLabel>((QByteArray("imgABO") + f.suffix).constData())->isVisibleTo(f.panel),
                         qPrintable(where));
                auto *band = control<TRhBand>((QByteArray("lblRh") + f.suffix).constData());
                // Not every group shows an Rh band, so the band is checked only where it is
                // visible.
                if (band->isVisibleTo(f.panel)) {
                    QVERIFY2(letters->geometry().bottom() < band->geometry().top(), qPrintable(where));
                    QVERIFY2(f.panel->rect().contains(band->geometry()), qPrintable(where));
                    // The Rh line where, and as large and wide as, it prints;
                    // its band as high as the reversed block.
                    auto px = [](double dots) { return int(std::lround(dots * kPreviewPixelsPerDot)); };
                    QCOMPARE(band->geometry().top(), px(expected.rhTopDots));
                    // The band's width may differ from the printed width by up to 2 pixels; its
                    // top, height and text size must match exactly.
                    QVERIFY2(std::abs(band->width() - px(expected.rhBandWidthDots)) <= 2, qPrintable(where));
                    QCOMPARE(band->height(), px(expected.rhBandDots));
                    QCOMPARE(band->printedPixelSize(), px(expected.rhHeightDots));
                    // The printed width comes from the printer-font width rule applied to the
                    // band's own text at its dot width.
                    QCOMPARE(band->printedWidth(),
                             px(double(cv::zebraTextDots(expected.rhWidthDots, band->text().toStdString()))));
                }
            }
        }
    }

    // The expiration dialog's "OK" redraws quadrant IV (clock 2025-03-05).
    void expirationDialogRedrawsQuadrantIV() {
        // A fixed clock of 5 March 2025, 10:00, so the dialog's starting values depend on no real
        // date; the real clock is put back at the end.
        din::entryClock() = [] {
            return LocalNow{std::chrono::sys_days(std::chrono::year{2025} / 3 / 5), std::chrono::hours{10}};
        };
        fakeOperator<TExpDateTime>(QStringLiteral("TExpDateTime"), [](TExpDateTime &dlg) {
            // The dialog is switched to an explicit date and time before they are set.
            dlg.rbDateTime->setChecked(true);
            dlg.dtpDate->setDate(QDate(2026, 12, 12));
            dlg.dtpTime->setTime(QTime(9, 5));
            dlg.accept();
        });
        preview()->openFor(PreviewClick::kExpiration);
        // The code the model builds for 12 Dec 2026 09:05, and below it the text quadrant IV shows
        // for the same moment.
        QCOMPARE(q(window_->label.gExpDateCode), QStringLiteral("0263460905"));
        QCOMPARE(control<QLabel>("lblExpDateTimeDonorType")->text(), QStringLiteral("12 DEC 2026 09:05"));
        din::entryClock() = [] { return localNow(); };
    }

    void aMissingGroupPictureIsNamedOnceAndTheRedrawGoesOn() {
        SessionData &session = window_->session;
        const TStringArray2D kept = session.gABORhGroups;
        // Two made-up group rows: one naming a picture that does not exist, one whose picture path
        // climbs out of the pictures' folder.
        session.gABORhGroups = {{u"X Pos", u"51", u"1", u"T", u"Missing.png", u"", u"X", u"+Rh POSITIVE", u"X",
                                 u"28", u"", u"51"},
                                {u"Y Pos", u"62", u"1", u"T", u"../ABORh/AntiKCE.txt", u"", u"Y", u"", u"", u"",
                                 u"", u"62"}};
        LabelState &s = window_->label;
        s.gABORhCode = u"51";
        s.gDonationType = u"Volunteer Allogeneic Donation";
        preview()->refresh();
        // The missing picture is named in one box, and the rest of the group is still drawn from
        // its row.
        QCOMPARE(boxes_.size(), 1);
        QVERIFY(boxes_[0].contains(QStringLiteral("Missing.png")));
        QCOMPARE(control<QLabel>("lblAboRhEyeReadable")->text(), QStringLiteral("5100"));
        QVERIFY(control<QLabel>("lblRh")->isVisibleTo(preview()->quad[1]));
        boxes_.clear();
        s.gABORhCode = u"62";  // a name that climbs out of the pictures' folder
        preview()->refresh();
        // The climbing path is also refused with a single box, and no picture is shown.
        QCOMPARE(boxes_.size(), 1);
        QVERIFY(!control<QLabel>("imgABO")->isVisibleTo(preview()->quad[1]));
        // The shipped rows go back for later tests.
        session.gABORhGroups = kept;
    }

    void anUnknownFacilityIsAskedForAndNoEndsTheQuestion() {
        LabelState &s = window_->label;
        // A facility code the demo data does not hold.
        s.gFacilityCode = u"W0009";
        answer_ = BoxAnswer::kNo;
        // Quadrant I and section 2 of one redraw ask once.
        preview()->refresh();
        // One refresh asks once even though two panels draw the facility.
        QCOMPARE(boxes_, QStringList{q(std::u16string(kFacilityQuestion))});
        QCOMPARE(sounds_, 1);
        // A facility without a name prints no block: the blank line above
        // where it would stand is all.
        QCOMPARE(control<QLabel>("MemoFacilityInfo")->text(), QStringLiteral("\r\n"));
        // Yes opens facility maintenance and, the code still missing after
        // it, asks again; No then ends the question.
        boxes_.clear();
        // Yes sends the operator to facility maintenance; the fake counts the opening and switches
        // the answer to No, so the question asked again after it ends the loop.
        answer_ = BoxAnswer::kYes;
        int opened = 0;
        registerOpener(QStringLiteral("TFacilityMaintenance"), [&](QWidget *) {
            ++opened;
            answer_ = BoxAnswer::kNo;
            return 0;
        });
        preview()->refresh(TLabelPreview::kQ1);
        // The fake captures locals of this test, so it is removed before the test ends.
        registerOpener(QStringLiteral("TFacilityMaintenance"), nullptr);
        // Two boxes: the first answered Yes, the repeated one answered No.
        QCOMPARE(boxes_.size(), 2);
        QCOMPARE(opened, 1);
    }

    void otherTextEditorKeepsBreaksSound() {
        TOtherRegText dlg(window_);
        dlg.FormActivate();
        // A lone break vanishes, doubled breaks fold to one, a leading break is dropped; each
        // correction makes one sound. A trailing break is kept while editing.
        const std::pair<QString, QString> typed[] = {
            {QStringLiteral("|"), QString()},
            {QStringLiteral("a||b"), QStringLiteral("a|b")},
            {QStringLiteral("|a|||b|"), QStringLiteral("a|b|")},
        };
        for (const auto &[text, shown] : typed) {
            sounds_ = 0;
            dlg.memoOtherRegText->setPlainText(text);
            QCOMPARE(dlg.memoOtherRegText->toPlainText(), shown);
            QCOMPARE(sounds_, 1);
        }
        // 250 characters set by code are cut to the 200 allowed.
        dlg.memoOtherRegText->setPlainText(QString(250, QLatin1Char('x')));
        QCOMPARE(dlg.lblCharCount->text(), QStringLiteral("Message Length: 200/200"));
        dlg.memoOtherRegText->setPlainText(QStringLiteral("abc|"));
        // The counter includes the trailing break: "abc|" counts 4.
        QCOMPARE(dlg.lblCharCount->text(), QStringLiteral("Message Length: 4/200"));
        dlg.btnOKClick();
        // The trailing break is dropped when OK writes the text to the label.
        QCOMPARE(q(window_->label.gOtherRegText), QStringLiteral("abc"));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
    }

    // The counter names the limit the typing meets: typed with the keys,
    // the text stops at 200 characters and the counter reads "200/200".
    void otherTextCounterShowsTheLimitThatHolds() {
        // Key clicks need a shown, active window, unlike the setPlainText() calls of the previous
        // test.
        TOtherRegText dlg(window_);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowActive(&dlg, cv::test::kGenerousWaitMs));
        QCOMPARE(dlg.lblCharCount->text(), QStringLiteral("Message Length: 0/200"));
        dlg.memoOtherRegText->setFocus(Qt::MouseFocusReason);
        QTest::keyClicks(dlg.memoOtherRegText, QString(10, QLatin1Char('a')));
        QCOMPARE(dlg.lblCharCount->text(), QStringLiteral("Message Length: 10/200"));
        // 10 typed plus 195 more would be 205; typing stops at kMaxLength and the counter reads
        // the limit.
        QTest::keyClicks(dlg.memoOtherRegText, QString(195, QLatin1Char('b')));
        QCOMPARE(dlg.memoOtherRegText->toPlainText().size(), TOtherRegText::kMaxLength);
        QCOMPARE(dlg.lblCharCount->text(), QStringLiteral("Message Length: 200/200"));
        dlg.reject();
    }

    // The print request carries the text in double quotes and the print
    // server refuses a tilde: both are refused at "OK" with the reserved
    // character message, and the editor stays open on the text.
    void otherTextEditorRefusesReservedCharacters_data() {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("message");
        QTest::newRow("double quote") << "say \"x\""
                                      << "The double quote (\") is a reserved character and is not permitted.";
        QTest::newRow("tilde") << "keep ~4 C" << "The tilde (~) is a reserved character and is not permitted.";
    }
    void otherTextEditorRefusesReservedCharacters() {
        QFETCH(QString, typed);
        QFETCH(QString, message);
        // The label's current text is what the editor opens on, and what must survive the refused
        // OK.
        window_->label.gOtherRegText = u"kept";
        TOtherRegText dlg(window_);
        dlg.show();
        QCOMPARE(dlg.memoOtherRegText->toPlainText(), QStringLiteral("kept"));
        dlg.memoOtherRegText->setFocus();
        // Ctrl+A selects the kept text so the typing replaces it.
        QTest::keyClick(dlg.memoOtherRegText, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dlg.memoOtherRegText, typed);
        QCOMPARE(dlg.memoOtherRegText->toPlainText(), typed);
        QTest::mouseClick(dlg.btnOK, Qt::LeftButton);
        // One box with the refusal message and one sound, and the label keeps "kept".
        QCOMPARE(boxes_, QStringList{message});
        QCOMPARE(sounds_, 1);
        QVERIFY(dlg.isVisible());
        QCOMPARE(q(window_->label.gOtherRegText), QStringLiteral("kept"));
        dlg.reject();
    }

    // Every row of the shipped group list on the transition label's
    // preview: each line of the group's letters stands where the transition
    // face prints it (the model's places, which the print test holds
    // against the printed jobs; the quadrant's panel is the face's group
    // area) and clear of the DataMatrix symbol's picture.
    void transitionGroupsStandBesideTheSymbol() {
        // The label type is saved and chosen again at the end, since later tests expect the
        // window's earlier type.
        const QString before = window_->cbSelectLabel->currentText();
        cv::client::test::chooseItem(window_->cbSelectLabel, QStringLiteral("Full Face 2D Transition"));
        const SessionData &session = window_->session;
        QVERIFY(session.gABORhGroups.size() >= 27);
        const TStringArray *volunteer = findRow(session.gDonationTypes, 1, u"V");
        QVERIFY(volunteer);
        LabelState &s = window_->label;
        auto *picture = control<QLabel>("img2dTransitionBarCode");
        auto *letters = control<TGroupLetters>("lblGroupLetters");
        for (const TStringArray &group : session.gABORhGroups) {
            s.gABORhCode = group.at(1);
            s.gDonationType = volunteer->at(0);
            preview()->refresh();
            const QString where = q(group.at(0));
            // The 2-D symbol's picture must show for every group on this label type.
            QVERIFY2(picture->isVisibleTo(preview()->quad[1]), qPrintable(where));
            const GroupLetters expected = groupLetters(group, GroupFace::kTransition);
            QStringList lines;
            QList<int> lefts;
            for (size_t i = 0; i < expected.lines.size(); ++i) {
                lines << q(expected.lines[i]);
                // Each line's left edge in dots, scaled and rounded like the sizes, must match
                // where the control places that line.
                lefts << int(std::lround(expected.lineLeftDots[i] * kPreviewPixelsPerDot));
            }
            QCOMPARE(letters->lines(), lines);
            QCOMPARE(letters->lineLefts(), lefts);
            // The group's letters may not overlap the symbol's picture.
            QVERIFY2(!letters->geometry().intersects(picture->geometry()), qPrintable(where));
        }
        cv::client::test::chooseItem(window_->cbSelectLabel, before);
    }

    // The 2-D symbol of the transition label comes and goes as the label
    // type is chosen, not at the next redraw of quadrant II; an empty
    // quadrant II shows its caption alone.
    void transitionPictureFollowsTheLabelType() {
        LabelState &s = window_->label;
        s.gABORhCode = u"51";
        s.gDonationType = u"Volunteer Allogeneic Donation";
        // A group is set and drawn before any type change, so the changes below alone must show or
        // hide the picture.
        preview()->refresh();
        auto *picture = control<QLabel>("img2dTransitionBarCode");
        const struct {
            const char *type;
            bool shown;
        } choices[] = {{"Full Face 2D Transition", true}, {"Full Face", false}, {"Full Face 2D Transition", true},
                       {"ABO-Rh", false}};
        for (const auto &c : choices) {
            cv::client::test::chooseItem(window_->cbSelectLabel, QString::fromLatin1(c.type));
            QVERIFY2(picture->isVisibleTo(preview()->quad[1]) == c.shown, c.type);
        }
        // With the group cleared and redrawn, choosing the transition type leaves the picture
        // hidden and only the caption in quadrant II.
        clearABORh(s);
        preview()->refresh();
        cv::client::test::chooseItem(window_->cbSelectLabel, QStringLiteral("Full Face 2D Transition"));
        QVERIFY(!picture->isVisibleTo(preview()->quad[1]));
        QVERIFY(preview()->quad[1]->caption->isVisibleTo(preview()->quad[1]));
    }

    // Every demo facility and one of the longest texts its fields take,
    // without and with its licence, as the collection facility and the
    // processing facility of the linear label (quadrants I and IV) and of
    // the 2-D label (sections 2 and 3): each block shows
    // the lines the label prints (the print tests hold them against
    // printed jobs) one line each, none broken again at the block's width,
    // inside its quadrant or section, and the window's layout check finds
    // nothing cut.
    void everyDemoFacilityIsShownLineForLine() {
        LabelState &s = window_->label;
        // The whole label is copied to be put back at the end, with the licence rows kept below.
        const LabelState before = s;
        SessionData &session = window_->session;
        const TStringArray2D licences = session.gLicenseRows;
        // A facility's licence prints with a product it is licensed for:
        // E0001, for each facility in its turn (the product's own sections
        // are not drawn again here).
        s.gProductCode = u"E0001";
        // Shown so the edits get real sizes and their layouts real widths.
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_, cv::test::kGenerousWaitMs));
        using cv::client::test::kLongestFacility;
        // The longest facility is added to the facility table for this test and deleted after the
        // loop.
        const TStringArray added = AddTableRow(u"Facility", cv::client::test::kFacilityColumns, kLongestFacility);
        // A failed add returns "ERROR" first, and its last element is shown as the failure
        // message.
        QVERIFY2(added.empty() || added[0] != u"ERROR", qPrintable(q(added.back())));
        // These flags prove the loop reached the two facilities that matter most; both are checked
        // after it.
        bool westmoor = false;  // the demo's facility of two-line names
        bool longest = false;
        for (const TStringArray &row : readFacilityRows()) {
            // Rows without a name print no block and are skipped.
            if (row.size() <= kFacName || row[kFacName].empty()) continue;
            for (const bool licensed : {false, true}) {
                const QString where = q(row[kFacCode]) + (licensed ? QStringLiteral(" licensed") : QString());
                s.gFacilityCode = row[kFacCode];
                // The licence rows hold only this facility with the chosen product, or nothing
                // when unlicensed.
                session.gLicenseRows = licensed ? TStringArray2D{{row[kFacCode], s.gProductCode}} : TStringArray2D{};
                s.gInclCollFDALicNmbr = s.gInclProcFDALicNmbr = licensed;
                s.gProcFacCode = row[kFacCode];
                s.gProcFacRow = row;
                s.gProcMessage = u"Irradiated";
                // The processing text is built from a copy, so s stays as the preview will read
                // it.
                LabelState copy = s;
                QString processingText;
                for (const TextRun &run : processingRuns(copy, session.gLicenseRows, 7, false))
                    processingText += q(run.text);
                // The processing block's lines, empty ones left out for the linear check.
                const QStringList processing = processingText.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
                // The collection block's lines as the model breaks them at a given line length,
                // which differs between the linear and the 2-D label.
                auto collection = [&](int lineLength) {
                    QStringList lines;
                    for (const std::u16string &line :
                         facilityLinesOf(row, licensed, lineLength, cv::FacilityBlockKind::kCollection))
                        lines << q(line);
                    return lines;
                };

                preview()->showLinear();
                preview()->refresh(TLabelPreview::kQ1 | TLabelPreview::kQ4);
                QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
                auto *memo = control<QLabel>("MemoFacilityInfo");
                QVERIFY2(memo->isVisibleTo(preview()->quad[0]), qPrintable(where));
                // The memo separates lines with CR LF; its lines must be exactly those the model
                // prints.
                QCOMPARE(memo->text().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts), collection(cv::kFacilityLine));
                // Each line must fit the memo's contents width in its font, or the memo would
                // break it again.
                for (const QString &line : collection(cv::kFacilityLine))
                    QVERIFY2(memo->fontMetrics().horizontalAdvance(line) <= memo->contentsRect().width(),
                             qPrintable(where + QStringLiteral(": \"%1\" is broken again").arg(line)));
                QVERIFY2(preview()->quad[0]->rect().contains(memo->geometry()), qPrintable(where));
                // Whichever of the two processing edits is shown in quadrant IV is checked; a
                // hidden one is skipped.
                for (const char *name : {"rchEditSmall", "rchEditLarge"}) {
                    auto *e = control<QTextEdit>(name);
                    if (!e->isVisibleTo(preview()->quad[3])) continue;
                    const QString at = where + QLatin1Char(' ') + QLatin1String(name);
                    for (const QString &line : processing)
                        QVERIFY2(shownWhole(e, line), qPrintable(at + QStringLiteral(": \"%1\"").arg(line)));
                    QVERIFY2(preview()->quad[3]->rect().contains(e->geometry()), qPrintable(at));
                }
                // The window's own layout check must find nothing cut for this facility.
                QStringList problems = cv::client::layoutProblems(window_);
                QVERIFY2(problems.isEmpty(), qPrintable(where + QStringLiteral(":\n") + problems.join('\n')));

                preview()->show2D();
                preview()->refresh(TLabelPreview::kS2 | TLabelPreview::kS3);
                QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
                const struct {
                    const char *edit;
                    QStringList lines;
                    QWidget *section;
                } blocks[] = {{"rchEdtFacilitySection2", collection(cv::kFacilityLine2DCollection),
                               preview()->section[1]},
                              {"rchEdtProcFacilitySection3", processingText.split(QLatin1Char('\n')),
                               preview()->section[2]}};
                for (const auto &b : blocks) {
                    auto *e = control<QTextEdit>(b.edit);
                    const QString at = where + QLatin1Char(' ') + QLatin1String(b.edit);
                    QVERIFY2(e->isVisibleTo(b.section), qPrintable(at));
                    QCOMPARE(e->toPlainText().split(QLatin1Char('\n')), b.lines);
                    for (const QString &line : b.lines)
                        QVERIFY2(line.isEmpty() || shownWhole(e, line),
                                 qPrintable(at + QStringLiteral(": \"%1\"").arg(line)));
                    QTextDocument *doc = e->document();
                    // Summing layout lines over all blocks catches any wrap: three text lines,
                    // none broken, give three blocks of one line each, so 3.
                    int laidOut = 0;
                    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
                        laidOut += block.layout()->lineCount();
                    QVERIFY2(laidOut == b.lines.size(), qPrintable(at + QStringLiteral(": %1 lines").arg(laidOut)));
                    QVERIFY2(doc->idealWidth() <= e->width(), qPrintable(at));
                    // The whole laid-out text must fit the edit's height as well as its width.
                    QVERIFY2(doc->documentLayout()->documentSize().height() <= e->height(), qPrintable(at));
                    QVERIFY2(b.section->rect().contains(e->geometry()), qPrintable(at));
                }
                problems = cv::client::layoutProblems(window_);
                QVERIFY2(problems.isEmpty(), qPrintable(where + QStringLiteral(":\n") + problems.join('\n')));
                westmoor = westmoor || row[kFacCode] == u"W1234";
                longest = longest || row[kFacCode] == kLongestFacility[0];
            }
        }
        DeleteTableRow(u"Facility", {u"CollFacWrldCode"}, {kLongestFacility[0]});
        // Both must have been reached, or the loop checked less than it claims.
        QVERIFY(westmoor);
        QVERIFY(longest);
        session.gLicenseRows = licences;
        // The label is restored before the redraw, so the window shows what it showed before the
        // test.
        s = before;
        preview()->refresh();
        preview()->showLinear();
        window_->hide();
    }

    void otherTextShowsInSectionTwo() {
        fakeOperator<TOtherRegText>(QStringLiteral("TOtherRegText"), [](TOtherRegText &dlg) {
            // A "|" in the editor becomes a line break in section 2's edit.
            dlg.memoOtherRegText->setPlainText(QStringLiteral("Line one|Line two"));
            dlg.btnOKClick();
        });
        preview()->openFor(PreviewClick::kOtherText);
        QVERIFY(!control<TPlaceholder>("shpOtherRegText")->isVisibleTo(preview()->section[1]));
        QCOMPARE(control<QTextEdit>("rchEdtOtherRegTextSection2")->toPlainText(), QStringLiteral("Line one\nLine two"));
    }

    void productWithVolumeFillsTheUpperSection() {
        LabelState &s = window_->label;
        s.gProductCode = u"E0001";
        s.gProductRec[0][0] = u"E0001";
        s.gProductRec[0][1] = u"RBCCPD100011";
        s.gProductRec[0][4] = u"RED BLOOD CELLS";
        // Field 8 holds the product's additional text; its first part, a volume, goes to the 2-D
        // volume label and the rest becomes the 2-D attributes with a capital first letter.
        s.gProductRec[0][8] = u"250 mL|from 500 mL whole blood";
        preview()->refresh();
        QCOMPARE(control<QLabel>("lblProductVolume2d")->text(), QStringLiteral("250 mL"));
        QCOMPARE(q(s.gAddAttributes2D), QStringLiteral("From 500 mL whole blood"));
        // Without a volume the label is emptied and hidden.
        s.gProductRec[0][8] = u"Irradiated";
        preview()->refresh();
        QCOMPARE(control<QLabel>("lblProductVolume2d")->text(), QString());
        QVERIFY(!control<QLabel>("lblProductVolume2d")->isVisibleTo(preview()->section[0]));
        // "Divided Unit" redraws the product at once.
        window_->cbDivided1->setCurrentText(QStringLiteral("A"));
        window_->cbDivUnit->setChecked(true);
        // The eye-readable product code takes the divided code in place of the product's usual
        // part.
        QCOMPARE(control<QLabel>("lblProductEyeReadable")->text(), QStringLiteral("E0001A0"));
        QVERIFY(control<QTextEdit>("rchEdtProductInfo")->toPlainText().contains(QStringLiteral("DIVIDED")));
        window_->cbDivUnit->setChecked(false);
        window_->cbDivided1->setCurrentText(QStringLiteral("0"));
    }

    // Every display kind of the shipped groups, scanned into the shown
    // window on a label with and without a product: neither preview cuts or
    // covers a text (the group text stands above its Rh band, as it
    // prints), in front of the other or not.
    void everyDisplayKindIsReadable_data() {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("product");
        const std::pair<const char *, const char *> groups[] = {
            {"=%5100", "O Pos"},
            {"=%9500", "O Neg, reversed letters"},
            {"=%8400", "AB Pos"},
            {"=%2800", "AB Neg, reversed letters"},
            {"=%A000", "Pooled A"},
            {"=%F000", "Pooled ABO Rh Neg, reversed letters"},
            {"=%Mx00", "Do Not Transfuse, three lines"},
            {"=%Mb00", "Biohazard"},
            {"=%G000", "Pooled ABO Pooled Rh"},
            {"=%5500", "O without RhD"},
            {"=%H000", "Pooled ABO"},
            {"=%5400", "O Pos autologous"},
            {"=%5000", "O Pos directed"},
            {"=%4700", "O Pos for the directed recipient only"},
        };
        // Each group is scanned twice, with and without a product.
        for (const auto &[code, name] : groups)
            for (const char *product : {"", "=<E0002V00"})
                QTest::newRow(qPrintable(QString::fromLatin1(name) + (*product ? ", a product" : ", no product")))
                    << QString::fromLatin1(code) << QString::fromLatin1(product);
    }
    void everyDisplayKindIsReadable() {
        QFETCH(QString, group);
        QFETCH(QString, product);
        window_->show();
        QVERIFY(QTest::qWaitForWindowExposed(window_, cv::test::kGenerousWaitMs));
        // Scan mode is switched on only if off; it is clicked off again at the end.
        if (!window_->scanEntry->ChkBoxScan->isChecked()) cv::client::test::click(window_->scanEntry->ChkBoxScan);
        // The scanned text joins fixed data before and after the group code and optional product.
        cv::client::test::typeInto(window_->edtScan, QStringLiteral("=W00012512345600&*0250601430") + group + product +
                                                         QStringLiteral("&>0300052359"));
        QTest::keyClick(window_->edtScan, Qt::Key_Return);
        QVERIFY2(boxes_.isEmpty(), qPrintable(boxes_.join('|')));
        // The eye-readable group starts with the two characters after the group's "=%" marker:
        // "=%5100" gives "51".
        QVERIFY2(control<QLabel>("lblAboRhEyeReadable")->text().startsWith(group.mid(2, 2)),
                 qPrintable(control<QLabel>("lblAboRhEyeReadable")->text()));
        // Each view is brought in front in turn and the layout check runs on it.
        for (QPushButton *front : {preview()->btn4quadpanels, preview()->btn3sectionpanels}) {
            cv::client::test::click(front);
            const QStringList problems = cv::client::layoutProblems(window_);
            QVERIFY2(problems.isEmpty(), qPrintable(front->text() + ":\n" + problems.join('\n')));
        }
        // The group text and the group's letters stand above the band.
        for (const char *suffix : {"", "2d"}) {
            auto *band = control<QLabel>((QByteArray("lblRh") + suffix).constData());
            // Both the group text and the group's letters must stand above a visible Rh band in
            // each view.
            for (QWidget *text : {static_cast<QWidget *>(control<QLabel>((QByteArray("Memo1") + suffix).constData())),
                                  static_cast<QWidget *>(
                                      control<TGroupLetters>((QByteArray("lblGroupLetters") + suffix).constData()))})
                if (text->isVisibleTo(preview()) && band->isVisibleTo(preview()))
                    QVERIFY2(text->geometry().bottom() < band->geometry().top(), suffix);
        }
        cv::client::test::click(window_->scanEntry->ChkBoxScan);
        window_->hide();
    }

    void clicksOpenTheirDialogsByName_data() {
        QTest::addColumn<QString>("panel");
        // Click points are in the panel's own coordinates.
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("quadrant I") << "pnlQuad1" << QPoint(10, 10) << "TDIN_ColFac";
        QTest::newRow("quadrant II") << "pnlQuad2" << QPoint(10, 10) << "TAboRh";
        QTest::newRow("quadrant III") << "pnlQuad3" << QPoint(10, 10) << "TProductLookUp";
        QTest::newRow("quadrant IV") << "pnlQuad4" << QPoint(10, 10) << "TExpDateTime";
        QTest::newRow("DIN placeholder") << "pnl2dSection1" << QPoint(20, 20) << "TDIN_ColFac";
        QTest::newRow("group placeholder") << "pnl2dSection1" << QPoint(300, 20) << "TAboRh";
        QTest::newRow("expiration placeholder") << "pnl2dSection1" << QPoint(300, 150) << "TExpDateTime";
        QTest::newRow("section 1 left") << "pnl2dSection1" << QPoint(100, 245) << "TDIN_ColFac";
        QTest::newRow("section 1 right") << "pnl2dSection1" << QPoint(400, 245) << "TAboRh";
        QTest::newRow("section 2 background") << "pnl2dSection2" << QPoint(100, 250) << "TDIN_ColFac";
        QTest::newRow("other text placeholder") << "pnl2dSection2" << QPoint(100, 100) << "TOtherRegText";
        QTest::newRow("test placeholder") << "pnl2dSection3" << QPoint(100, 20) << "TExpDateTime";
        // Section 3's background opens the donation number dialog.
        QTest::newRow("section 3 background") << "pnl2dSection3" << QPoint(100, 150) << "TDIN_ColFac";
    }
    void clicksOpenTheirDialogsByName() {
        QFETCH(QString, panel);
        QFETCH(QPoint, at);
        QFETCH(QString, dialog);
        // Registered again for each row, since other tests replace openers under these names.
        noteOpenings({"TDIN_ColFac", "TAboRh", "TProductLookUp", "TSelvix", "TExpDateTime", "TOtherRegText"});
        opened_.clear();
        window_->show();
        auto *p = control<TPreviewPanel>(panel.toUtf8().constData());
        // The view holding the panel is shown first, so the click reaches it.
        if (panel.startsWith(QStringLiteral("pnl2d")))
            preview()->show2D();
        else
            preview()->showLinear();
        QTest::mouseClick(p, Qt::LeftButton, {}, at);
        // Exactly one dialog, the expected one, opens per click.
        QCOMPARE(opened_, QStringList{dialog});
        preview()->showLinear();
    }

    void selvixChoiceBecomesTheProduct() {
        // With this option checked, the product click opens the Selvix list instead of the product
        // lookup.
        QAction *option = window_->menuItem(QStringLiteral("Quad III (Product) Click Brings Up Selvix List"));
        option->setChecked(true);
        LabelState &s = window_->label;
        bool choose = false;
        // The fake first empties the Selvix code, then fills it and the product record only when
        // choose is set.
        registerOpener(QStringLiteral("TSelvix"), [&s, &choose](QWidget *) {
            s.gSelvixProductCode.clear();
            if (choose) {
                s.gSelvixProductCode = u"RBCCPD100011";
                s.gProductRec[0][0] = u"E0001";
                s.gProductRec[0][4] = u"RED BLOOD CELLS";
            }
            return int(QDialog::Accepted);
        });
        preview()->openFor(PreviewClick::kProduct);
        // A list closed with nothing chosen leaves the product empty.
        QCOMPARE(q(s.gProductCode), QString());
        choose = true;
        preview()->openFor(PreviewClick::kProduct);
        // The chosen Selvix product becomes the label's product, is drawn, and hides quadrant
        // III's caption.
        QCOMPARE(q(s.gProductCode), QStringLiteral("E0001"));
        QCOMPARE(control<QLabel>("lblProductEyeReadable")->text(), QStringLiteral("E000100"));
        QVERIFY(!preview()->quad[2]->caption->isVisibleTo(preview()->quad[2]));
        option->setChecked(false);
        // The fake above captures this test's locals, so a noting fake takes its name before the
        // test ends.
        noteOpenings({"TSelvix"});
    }

    void turnedCaption() {
        TRotateLabel label;
        QCOMPARE(label.angle(), TRotateLabel::ag45);
        // 30 is not an angle the label takes, so it keeps the previous 45.
        label.IntToAngle(30);
        QCOMPARE(label.angle(), TRotateLabel::ag45);
        label.IntToAngle(270);
        QCOMPARE(label.angle(), TRotateLabel::ag270);
        // The angle in tenths of a degree: 270 gives 2700.
        QCOMPARE(label.angleTenths(), 2700);
        label.setGeometry(0, 0, 18, 19);
        QFont f(QStringLiteral("Arial"));
        f.setPixelSize(12);
        f.setBold(true);
        label.setFont(f);
        label.setCaption(QStringLiteral("00"));
        label.setColor(Qt::white);
        // Counts the pixels of one exact colour in a fresh grab of the label.
        auto inkOf = [&label](QColor ink) {
            QImage img = label.grab().toImage();
            int n = 0;
            for (int y = 0; y < img.height(); ++y)
                for (int x = 0; x < img.width(); ++x) n += img.pixelColor(x, y) == ink;
            return n;
        };
        QPalette p = label.palette();
        // Black ink is set explicitly, so the enabled count below measures the caption itself.
        p.setColor(QPalette::WindowText, Qt::black);
        label.setPalette(p);
        QVERIFY(inkOf(Qt::black) > 10);
        // Disabled: the caption in the shadow colour over a highlight copy.
        label.setEnabled(false);
        QCOMPARE(inkOf(Qt::black), 0);
        // A disabled caption draws no black; its ink is the palette's Dark colour instead.
        QVERIFY(inkOf(label.palette().color(QPalette::Dark)) > 10);
    }
};

// Builds the application and runs each private slot in order, init() before every test and once
// more per data row.
QTEST_MAIN(LabelPreviewTest)
#include "label_preview_qt.moc"
