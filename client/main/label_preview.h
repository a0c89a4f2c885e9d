#pragma once
// The right half of the main window: the label being composed, as the four
// quadrants of the linear label or the three sections of the 2-D label.
// Both are redrawn from the label state by refresh() after every change
// (never from painting: the facility block reads a table and may ask a
// question); the two buttons below choose which one is in front.  A click
// on a quadrant or section opens the dialog that fills it, by class name,
// and redraws what it may have changed.
#include <array>

#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QStringList>
#include <QTextEdit>
#include <functional>
#include <vector>

#include "client/model/client_context.h"
#include "client/model/label_preview_core.h"

namespace cv::client {

class TRotateLabel;

// What a click on the label opens.
enum class PreviewClick { kNone, kDonationNumber, kBloodGroup, kProduct, kExpiration, kOtherText };

// The main window's choices the label reads.
struct PreviewOptions {
    bool selvixOnProductClick = false;  // "Quad III (Product) Click Brings Up Selvix List"
    bool resolveIntendedUseOnProduct = false;
    bool promptDonationType = false;
    QString labelType;  // the selected label type
};

// A dashed rounded frame with a blue click-here hint, painted with the
// frame so that it survives repaints.
class TPlaceholder : public QWidget {
    Q_OBJECT
public:
    TPlaceholder(QWidget *parent, const QString &name, QRect bounds, QStringList hint);
    QStringList hint() const { return hint_; }
    // The least height that shows the hint's lines whole.
    int hintHeight() const;

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QStringList hint_;
};

// Pixels of the on-screen label per printer dot: its 520 pixels are the
// full faces' 101.6 mm at 12 dots per mm.
inline constexpr double kPreviewPixelsPerDot = 520.0 / (101.6 * 12);

// A group's letters as the label prints them: each line where and as wide
// as it prints, the font's pixel size the printed character height, in
// a narrow bold face; the reversed font's letters white on a black block.  Its area is the box round the letters' capitals
// (with a margin when reversed), so it stands clear of the texts around it.
class TGroupLetters : public QWidget {
    Q_OBJECT
public:
    explicit TGroupLetters(QWidget *parent, const QString &name);
    // Shows letters at their printed places, `left` the parent's x of the
    // face's group area; hides without lines.
    void showLetters(const GroupLetters &letters, int left);
    QStringList lines() const { return lines_; }
    // Each line's drawn width in pixels: its printed width at the scale.
    QList<int> lineWidths() const { return widths_; }
    // Each line's left edge in the parent, in pixels.
    QList<int> lineLefts() const {
        QList<int> lefts;
        for (int offset : offsets_) lefts << x() + margin_ + offset;
        return lefts;
    }
    bool reversed() const { return reversed_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    QStringList lines_;
    QList<int> widths_;
    QList<int> offsets_;  // each line's left from the first line's
    bool reversed_ = false;
    int step_ = 0, margin_ = 0, ascent_ = 0;  // ascent_: from the glyphs' top to the baseline
};

// The Rh line under a group's letters: a label whose text, once printed
// sizes are given, is drawn as the label prints it (the character height as
// the font's pixel size, the text squeezed or widened to its printed width,
// centred in the band); without them, the label's own text in its font.
class TRhBand : public QLabel {
    Q_OBJECT
public:
    TRhBand(QWidget *parent, const QString &name);
    // pixelSize 0: the label's font and layout.
    void setPrinted(int pixelSize, int printedWidth);
    int printedPixelSize() const { return pixelSize_; }
    int printedWidth() const { return printedWidth_; }

protected:
    void paintEvent(QPaintEvent *) override;

private:
    int pixelSize_ = 0, printedWidth_ = 0;
};

// A quadrant or section: the preview's background colour; a click goes to
// the target of the topmost visible control under the pointer, else to the
// panel's own.
class TPreviewPanel : public QFrame {
    Q_OBJECT
public:
    TPreviewPanel(QWidget *parent, const QString &name, QRect bounds);
    std::function<PreviewClick(QPoint)> backgroundClick;
    // Caption shown while the quadrant is empty ("QI".."QIV").
    QLabel *caption = nullptr;

signals:
    void clicked(cv::client::PreviewClick target);

protected:
    void mouseReleaseEvent(QMouseEvent *e) override;
};

class TLabelPreview : public QWidget {
    Q_OBJECT
public:
    TLabelPreview(LabelState &label, SessionData &session, QWidget *parent = nullptr);

    enum Part { kQ1 = 1, kQ2 = 2, kQ3 = 4, kQ4 = 8, kS1 = 16, kS2 = 32, kS3 = 64, kAll = 127 };
    // Redraws the parts from the label state; a group picture that cannot
    // be read is named in one error box after the redraw.
    void refresh(int parts = kAll);
    // Every quadrant and section back to its placeholder.
    void clearAll();
    void showLinear();
    void show2D();
    bool linearInFront() const { return linearFront_; }
    // The 2-D symbol of the "Full Face 2D Transition" label in front of
    // quadrant II, or gone: it follows the label type as soon as it is
    // chosen, not at the next redraw.
    void showTransitionPicture(bool shown);
    // Opens the dialog of a click target and redraws.
    void openFor(PreviewClick target);

    std::function<PreviewOptions()> options;
    // Runs after a click's dialog and redraw (scan mode puts the focus back).
    std::function<void()> afterClick;

    QPushButton *btn4quadpanels, *btn3sectionpanels;

signals:
    // The linear quadrants or the 2-D sections came to the front (the
    // window shows the clear group that goes with them).
    void frontChanged(bool linearInFront);
    // A preview button was pressed (an operator action of the window).
    void buttonPressed();

public:
    TPreviewPanel *quad[4];
    TPreviewPanel *section[3];

private:
    struct GroupControls {
        QLabel *picture, *biohazard, *pooled, *memo[4];
        TRhBand *rh;
        TGroupLetters *letters;
        int lettersLeft;  // the face's group area across the panel
        QRect band;       // the Rh band where no letters place it
        QFont rhFont;     // and its font there
        // Memo1 alone, and Memo1 over the Rh band (the group text of
        // display kind "2" stands above its band, as the label prints it).
        QRect groupText, groupTextAboveBand;
    };
    // The donation number: picture, the three parts, the turned flag
    // characters and the boxed check character.
    struct DinControls {
        QLabel *picture, *facility, *year, *serial, *check;
        TRotateLabel *flag;
    };
    DinControls buildDin(QWidget *parent, const std::array<const char *, 6> &names);
    // Sets the parts; shows them when a donation number is given.
    void showDin(const DinControls &c);
    DinControls din_, din2d_;
    struct GroupLayout {
        QRect picture, pooled, biohazard, memo[4], rh;
        int rhPoints;
        int lettersLeft;
    };
    GroupControls buildGroup(QWidget *parent, const char *suffix, const GroupLayout &layout);
    // The right column of section 1, lower when the group shows a tall text.
    void placeSection1(bool tallGroup);
    void quadIRefresh();
    void quadIIRefresh();
    void quadIIIRefresh();
    void quadIVRefresh();
    void section1Refresh();
    void section2Refresh();
    void section3Refresh();
    // Places section 2's areas one below the other from top, within it.
    void stackInSection2(const std::vector<QWidget *> &stack, int top);
    void clearQuadrant(int i);
    void clearSection1();
    void clearSection2();
    void clearSection3();
    void display2dBarCode();
    void buildLinear(QWidget *host);
    void buildSections(QWidget *host);
    void showGroup(const GroupControls &c, const QString &folder, const TStringArray2D &types, GroupFace face);
    void showPicture(QLabel *target, const QString &folder, const std::u16string &name);
    // The facility block of the collection facility (reads the table), a
    // name broken as the face prints it.
    std::optional<FacilityBlock> collectionFacility(bool leadingBlank, int lineLength);
    PreviewOptions currentOptions() const { return options ? options() : PreviewOptions{}; }

    LabelState &label_;
    SessionData &session_;
    QWidget *linear_, *sections_;
    QStringList missingPictures_;
    std::optional<FacilityLookUp> facility_;  // read once per redraw
    bool linearFront_ = true;

    // Quadrant I.
    QLabel *MemoFacilityInfo,
        *memoQuadOnePIIRRx, *lblCollDateTimeDonorType, *imgCollectionDateTime, *lblCollectionDateTimeDesc,
        *lblCollectionDateTimeCode, *memoQuadOnePIIRRx2, *lblCollDateTime, *lblCollectionDateTimeDesc2;
    // Quadrant II.
    QLabel *imgABORh, *lblAboRhEyeReadable, *stAimSpot, *img2dTransitionBarCode;
    GroupControls group_;
    // Quadrant III.
    QLabel *imgProduct, *lblProductEyeReadable, *lblProductEyeReadable2;
    QTextEdit *rchEdtProductInfo;
    // Quadrant IV.
    QLabel *imgExpirationDate, *lblExpDateTimeCode, *lblExpDateTimeDesc, *lblExpDateTimeDonorType, *imgSpecialTest,
        *imgSpecialTestLarge, *lblERSpecTest, *shpChkDigitSpcTest;
    QTextEdit *rchEditSmall, *rchEditLarge;
    // Section 1.
    QLabel *img2dBarCode,
        *lblExpDateTimeDesc2d, *lblExpDateTime2d, *lblProductVolume2d;
    QTextEdit *rchEdtProductInfo2d;
    GroupControls group2d_;
    TPlaceholder *shpDIN1, *shpProduct1, *shpABORh, *shpExpirationDate, *shpProduct2;
    // Section 2.
    QLabel *lblColDateTimeDesc2d, *lblColDateTime2d;
    QTextEdit *rchEdtProductSection2, *rchEdtPIIRRxSection2, *rchEdtOtherRegTextSection2, *rchEdtFacilitySection2;
    TPlaceholder *shpDIN2, *shpProduct3, *shpOtherRegText, *shpDIN3;
    // Section 3.
    QTextEdit *rchEdtTestInfoSection3, *rchEdtProcFacilitySection3;
    TPlaceholder *shpTestInfo, *shpProcFacility;
};

// A run list as rich text in the given family.
QString runsHtml(const TextRuns &runs, const QString &family);

}  // namespace cv::client
