/*
 * Draws an on-screen picture of a blood product label in two faces: a four-quadrant linear face
 * and a three-section 2-D face. Both are built in the constructor on two overlapping hosts, and
 * whichever host is raised is the one seen. Every control starts hidden and carries a PreviewClick
 * property; TPreviewPanel matches a mouse release to the visible child under it and emits that
 * tag, and openFor opens the matching dialog and then calls refresh for the parts that dialog
 * affects. refresh redraws each chosen part from the shared LabelState and SessionData, running
 * quadrant III first. It reuses one facility look-up for the whole call and reports all missing
 * picture files in a single error box. TGroupLetters and TRhBand stretch glyphs to the widths the
 * printer gives in dots, using kPreviewPixelsPerDot.
 */
#include "client/main/label_preview.h"

#include <QAbstractTextDocumentLayout>
#include <QFile>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>

#include <cmath>

#include "client/link/dialogs/idle_timer.h"
#include "client/link/dialogs/opener.h"
#include "client/link/dialogs/ui_services.h"
#include "client/link/session.h"
#include "client/main/rotate_label.h"
#include "common/check_char.h"
#include "common/zebra_font.h"

// The fixed pictures live in this static library's resources, which a
// program links only when something asks for them.
static void initPreviewPictures() { Q_INIT_RESOURCE(preview); }

namespace cv::client {

namespace {

// Background of panels, placeholders and rich edits; it also colours letters drawn on black, so
// reversed text shows in the panel's own colour.
const QColor kPanelColour(224, 223, 227);
const QColor kHintColour(100, 149, 237);  // cornflower blue
// Name of the dynamic property that stores a PreviewClick as an int;
// TPreviewPanel::mouseReleaseEvent reads it from the widget under the cursor to choose which
// dialog to open.
const char *kClickProperty = "previewClick";

// The size is cast to qsizetype, so a view converts without needing a terminating null.
QString q(std::u16string_view s) { return QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())); }
// Stored texts mark their line breaks with '|'; for example "A|B" comes back as "A", a newline,
// then "B".
QString breaks(std::u16string_view s) { return q(s).replace(QLatin1Char('|'), QLatin1Char('\n')); }
// A short row gives an empty string for a column it lacks instead of indexing past its end.
std::u16string cell(const TStringArray &row, size_t i) { return i < row.size() ? row[i] : std::u16string(); }

// Tahoma where the system has it (the Wine fonts), else DejaVu Sans.
QString tahoma() {
    // The static lambda runs on the first call only, so the font file is registered at most once
    // and later calls return the cached family.
    static const QString family = [] {
        for (const char *path : {"/usr/share/wine/fonts/tahoma.ttf", "/usr/share/fonts/truetype/wine/tahoma.ttf"})
            if (QFile::exists(QString::fromUtf8(path))) {
                int id = QFontDatabase::addApplicationFont(QString::fromUtf8(path));
                // addApplicationFont returns -1 on failure; a file that loads but names no family
                // also falls through to the next path and, in the end, to DejaVu Sans.
                if (id >= 0 && !QFontDatabase::applicationFontFamilies(id).isEmpty())
                    return QFontDatabase::applicationFontFamilies(id).first();
            }
        return QStringLiteral("DejaVu Sans");
    }();
    return family;
}

QFont pixelFont(const QString &family, int px, bool bold) {
    QFont f(family);
    f.setPixelSize(px);
    f.setBold(bold);
    return f;
}

void setClick(QWidget *w, PreviewClick t) { w->setProperty(kClickProperty, static_cast<int>(t)); }

// Mouse releases must reach the panel, which does its own hit test by geometry. Only children that
// exist at the time of the call are covered.
void passClicks(QWidget *w) {
    w->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QWidget *c : w->findChildren<QWidget *>()) c->setAttribute(Qt::WA_TransparentForMouseEvents);
}

// A box from `top`, `height` high, whose middle stands `mm` from its
// panel's left side (the label's at the panel's), as near `halfWidth`
// pixels either side as whole pixels allow.
QRect centredOn(double mm, int halfWidth, int top, int height) {
    // The millimetres are turned into dots (12 per mm) and then into pixels. The left edge is
    // floored and the width is twice the distance to the centre; for example, a centre of 130.4 px
    // with halfWidth 126 gives left 4 and width lround(252.8) = 253.
    const double centre = mm * 12 * kPreviewPixelsPerDot;
    const int left = int(std::floor(centre - halfWidth));
    return {left, top, int(std::lround(2 * (centre - left))), height};
}

// A text control; width 0 sizes it to its text.
QLabel *text(QWidget *parent, const char *name, QRect r, const QFont &font, PreviewClick click,
             Qt::Alignment align = Qt::AlignLeft | Qt::AlignTop) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setFont(font);
    l->setAlignment(align);
    // Only fixed-width boxes taller than 25 px wrap, so single-line labels never break their text.
    l->setWordWrap(r.width() > 0 && r.height() > 25);
    // setText reads this flag to resize the label to its text each time the text is set.
    l->setProperty("autoWidth", r.width() == 0);
    // A zero width or height starts as a 10 by 20 box; for auto-width labels, setText replaces it
    // later with the size hint.
    l->setGeometry(r.x(), r.y(), r.width() > 0 ? r.width() : 10, r.height() > 0 ? r.height() : 20);
    setClick(l, click);
    passClicks(l);
    l->hide();
    return l;
}

void setText(QLabel *l, const QString &t) {
    l->setText(t);
    // Labels of fixed width keep their box. Text set straight through QLabel::setText bypasses
    // this resize.
    if (l->property("autoWidth").toBool()) l->resize(l->sizeHint());
}

QLabel *picture(QWidget *parent, const char *name, QRect r, const QString &resource, PreviewClick click) {
    auto *l = new QLabel(parent);
    l->setObjectName(QString::fromUtf8(name));
    l->setGeometry(r);
    l->setScaledContents(true);
    // An empty resource leaves the label blank until showPicture loads a file into it, as the
    // group pictures do.
    if (!resource.isEmpty()) l->setPixmap(QPixmap(resource));
    setClick(l, click);
    passClicks(l);
    l->hide();
    return l;
}

QTextEdit *rich(QWidget *parent, const char *name, QRect r, PreviewClick click) {
    auto *e = new QTextEdit(parent);
    e->setObjectName(QString::fromUtf8(name));
    e->setGeometry(r);
    e->setReadOnly(true);
    e->setFrameShape(QFrame::NoFrame);
    e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // With no document margin the text starts at the edit's top-left, and the base colour below
    // makes the edit blend into its panel.
    e->document()->setDocumentMargin(0);
    QPalette p = e->palette();
    p.setColor(QPalette::Base, kPanelColour);
    e->setPalette(p);
    setClick(e, click);
    passClicks(e);
    e->hide();
    return e;
}

void showRuns(QTextEdit *e, const TextRuns &runs, const QString &family) {
    e->setHtml(runsHtml(runs, family));
    // The scroll bars are hidden, so the view is put back at the top after new content is set.
    e->verticalScrollBar()->setValue(0);
    e->show();
}

// Shows runs line for line as the label prints them: no line is broken
// again at the edit's width (a line too wide for it makes the letters
// smaller, down to 5 points), and the edit is as high as its lines.
void showLines(QTextEdit *e, TextRuns runs, const QString &family) {
    e->setLineWrapMode(QTextEdit::NoWrap);
    QTextDocument *doc = e->document();
    // Each pass lowers every run above 5 points by one, so runs of mixed sizes keep their
    // difference until the smaller ones reach 5. The loop stops at the first width that fits, or
    // once no run can shrink.
    for (;;) {
        e->setHtml(runsHtml(runs, family));
        if (doc->idealWidth() <= e->width()) break;
        bool smaller = false;
        for (TextRun &r : runs)
            if (r.pointSize > 5) {
                --r.pointSize;
                smaller = true;
            }
        if (!smaller) break;
    }
    // The height is rounded up from the laid-out document, so the last line is never cut off.
    e->resize(e->width(), int(std::ceil(doc->documentLayout()->documentSize().height())));
    e->verticalScrollBar()->setValue(0);
    e->show();
}

int lineHeight(int pointSize, bool bold) {
    QFont f(QStringLiteral("Arial"), pointSize);
    f.setBold(bold);
    // Arial metrics plus 2 pixels of leading; placeText multiplies this by the wrapped line count
    // to size a section 2 edit.
    return QFontMetrics(f).height() + 2;
}

// The lines a rich edit shows its text in, the ones its width wraps
// counted too (a long facility name takes two).
int shownLines(QTextEdit *e) {
    QTextDocument *doc = e->document();
    // The document must wrap at the edit's own width, or lineCount would count the unwrapped
    // lines.
    doc->setTextWidth(e->width());
    doc->documentLayout()->documentSize();  // lays the lines out
    int lines = 0;
    // An empty paragraph still counts as one line.
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) lines += std::max(1, b.layout()->lineCount());
    return lines;
}

void boxed(QLabel *l) {
    l->setFrameShape(QFrame::Box);
    l->setAlignment(Qt::AlignCenter);
}

const TStringArray &productRecord(const LabelState &s) {
    static const TStringArray empty(kProductRecFields);
    return s.gProductRec.empty() ? empty : s.gProductRec[0];
}

bool hasProduct(const LabelState &s) { return !s.gProductCode.empty(); }

QString collectionCaption(const LabelState &s) {
    // The caption names the time only when a collection time is set and the US date-time format is
    // on.
    return s.gCollTimeSet && gUSDateTimeFormat ? QStringLiteral("Collection Date/Time")
                                               : QStringLiteral("Collection Date");
}

}  // namespace

// Each run becomes one span. pre-wrap keeps repeated spaces, text is HTML-escaped before newlines
// become <br>, and reversed runs are drawn white on black in the Tahoma family.
QString runsHtml(const TextRuns &runs, const QString &family) {
    QString html = QStringLiteral("<div style=\"font-family:'%1'; white-space:pre-wrap\">").arg(family);
    for (const TextRun &r : runs) {
        QString t = q(r.text).toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>"));
        QString style = QStringLiteral("font-size:%1pt; font-weight:%2;").arg(r.pointSize).arg(r.bold ? 700 : 400);
        if (r.reverse)
            style += QStringLiteral(" color:white; background-color:black; font-family:'%1';").arg(tahoma());
        html += QStringLiteral("<span style=\"%1\">%2</span>").arg(style, t);
    }
    return html + QStringLiteral("</div>");
}

// ---- group letters -------------------------------------------------------

TGroupLetters::TGroupLetters(QWidget *parent, const QString &name) : QWidget(parent) {
    setObjectName(name);
    // Clicks pass through to the panel, which reads this widget's click property by geometry.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    hide();
}

void TGroupLetters::showLetters(const GroupLetters &letters, int left) {
    lines_.clear();
    for (const std::u16string &line : letters.lines) lines_ << q(line);
    // With no lines, or a height of zero dots or less, the widget hides and keeps its last
    // geometry.
    if (lines_.isEmpty() || letters.heightDots <= 0) {
        hide();
        return;
    }
    reversed_ = letters.reversed;
    // A narrow bold face, as the printer's scalable font is a condensed
    // bold, each line drawn as wide and where it prints.
    QFont f(QStringLiteral("Arial Narrow"));
    f.setPixelSize(std::max(1, int(std::lround(letters.heightDots * kPreviewPixelsPerDot))));
    f.setBold(true);
    setFont(f);
    const QFontMetrics fm(f);
    step_ = int(std::lround(letters.lineStepDots * kPreviewPixelsPerDot));
    // Only reversed letters get a margin, a tenth of the capital height but at least 2 px, so the
    // black box extends past the glyphs.
    margin_ = reversed_ ? std::max(2, fm.capHeight() / 10) : 0;
    // The box round the glyphs themselves (a round letter overshoots the
    // capital height and the baseline a little).
    widths_.clear();
    QList<int> lefts;
    ascent_ = fm.capHeight();
    int descent = 0;
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const size_t at = size_t(i);
        // A line without its own printed width or left offset falls back to 0 dots; its width is
        // then held at 1 px.
        const int printed = at < letters.lineDots.size() ? letters.lineDots[at] : 0;
        widths_ << std::max(1, int(std::lround(printed * kPreviewPixelsPerDot)));
        lefts << int(std::lround((at < letters.lineLeftDots.size() ? letters.lineLeftDots[at] : 0) *
                                 kPreviewPixelsPerDot));
        const QRect glyphs = fm.tightBoundingRect(lines_[i]);
        // tightBoundingRect's top is negative above the baseline. With a capital height of 20 and
        // an "O" reaching to -21, ascent_ becomes 21.
        ascent_ = std::max(ascent_, -glyphs.top());
        descent = std::max(descent, glyphs.bottom() + 1);
    }
    // lines_ is known to be non-empty here, so lefts has an element and min_element can be
    // dereferenced.
    const int from = *std::min_element(lefts.begin(), lefts.end());
    int to = from;
    // The box runs from the leftmost line start to the furthest line end, and offsets_ keeps each
    // line's start relative to that box.
    for (qsizetype i = 0; i < lines_.size(); ++i) to = std::max(to, lefts[i] + widths_[i]);
    offsets_.clear();
    for (int l : lefts) offsets_ << l - from;
    const int w = to - from + 2 * margin_;
    const int h = ascent_ + descent + int(lines_.size() - 1) * step_ + 2 * margin_;
    // The printed top is the capitals' top.
    const int top = int(std::lround(letters.topDots * kPreviewPixelsPerDot)) - margin_ - (ascent_ - fm.capHeight());
    // Both coordinates are clamped at 0, so letters cannot go past the panel's top or left edge.
    setGeometry(std::max(0, left + from - margin_), std::max(0, top), w, h);
    show();
    update();
}

void TGroupLetters::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    if (reversed_) p.fillRect(rect(), Qt::black);
    p.setPen(reversed_ ? kPanelColour : QColor(Qt::black));
    p.setFont(font());
    const QFontMetrics fm(font());
    for (qsizetype i = 0; i < lines_.size(); ++i) {
        const QRect glyphs = fm.tightBoundingRect(lines_[i]);
        // A line with no ink, such as one of only spaces, is skipped; this also avoids dividing by
        // a zero width below.
        if (glyphs.width() <= 0) continue;
        // The glyphs squeezed or widened to the printed width, where the
        // line prints.
        p.save();
        p.translate(margin_ + offsets_[i], margin_ + ascent_ + int(i) * step_);
        // Each line is scaled on its own, horizontally only; a glyph box 80 px wide printed at 100
        // px is stretched by 1.25.
        p.scale(double(widths_[i]) / glyphs.width(), 1);
        // Drawing at minus the glyph box's left makes the ink, not the advance origin, begin at
        // the line's offset.
        p.drawText(-glyphs.left(), 0, lines_[i]);
        p.restore();
    }
}

// ---- the Rh band -------------------------------------------------------------

TRhBand::TRhBand(QWidget *parent, const QString &name) : QLabel(parent) { setObjectName(name); }

void TRhBand::setPrinted(int pixelSize, int printedWidth) {
    pixelSize_ = pixelSize;
    printedWidth_ = printedWidth;
    // A size of 0 or less leaves the font as it was, so callers set the fallback font before
    // setPrinted(0, 0).
    if (pixelSize_ > 0) {
        // The narrow bold face of the group's letters.
        QFont f(QStringLiteral("Arial Narrow"));
        f.setPixelSize(pixelSize_);
        f.setBold(true);
        setFont(f);
    }
    update();
}

void TRhBand::paintEvent(QPaintEvent *e) {
    // With no printed size, the ordinary QLabel painting centres the text in its own font.
    if (pixelSize_ <= 0) {
        QLabel::paintEvent(e);
        return;
    }
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    const QFontMetrics fm(font());
    const QRect glyphs = fm.tightBoundingRect(text());
    if (glyphs.width() <= 0) return;
    // The capitals centred in the band, the text as wide as it prints.
    p.translate((width() - printedWidth_) / 2, (height() + fm.capHeight()) / 2);
    p.scale(double(printedWidth_) / glyphs.width(), 1);
    p.drawText(-glyphs.left(), 0, text());
}

// ---- placeholders and panels ---------------------------------------------

TPlaceholder::TPlaceholder(QWidget *parent, const QString &name, QRect bounds, QStringList hint)
    : QWidget(parent), hint_(std::move(hint)) {
    setObjectName(name);
    setGeometry(bounds);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

int TPlaceholder::hintHeight() const {
    // This is the least height that still shows the hint, one Arial 10 line per hint line plus 6
    // px; section 2's layout never shrinks a placeholder below it.
    return int(hint_.size()) * QFontMetrics(QFont(QStringLiteral("Arial"), 10)).height() + 6;
}

void TPlaceholder::paintEvent(QPaintEvent *) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(kPanelColour);
    p.setPen(QPen(kHintColour, 1, Qt::DashLine));
    // The rectangle is pulled in by one pixel so the 1-px dashed outline stays inside the widget.
    p.drawRoundedRect(rect().adjusted(0, 0, -1, -1), 8, 8);
    QFont f(QStringLiteral("Arial"), 10);
    p.setFont(f);
    p.setPen(kHintColour);
    const QFontMetrics fm(f);
    const int mid = height() / 2;
    // Only hints of one or two lines get text; a hint of any other length draws the outline alone.
    if (hint_.size() == 1) {
        p.drawText(QRect(0, mid - fm.height() / 2, width(), fm.height()), Qt::AlignHCenter, hint_[0]);
    } else if (hint_.size() == 2) {
        p.drawText(QRect(0, mid - fm.height(), width(), fm.height()), Qt::AlignHCenter, hint_[0]);
        p.drawText(QRect(0, mid, width(), fm.height()), Qt::AlignHCenter, hint_[1]);
    }
}

TPreviewPanel::TPreviewPanel(QWidget *parent, const QString &name, QRect bounds) : QFrame(parent) {
    setObjectName(name);
    setGeometry(bounds);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, kPanelColour);
    setPalette(p);
    setFrameShape(QFrame::Box);
}

void TPreviewPanel::mouseReleaseEvent(QMouseEvent *e) {
    const QPoint pos = e->position().toPoint();
    const QObjectList kids = children();
    // Later children paint above earlier ones, so walking from the back picks the topmost visible
    // child under the cursor; children with no tag or with kNone are passed over.
    for (auto it = kids.rbegin(); it != kids.rend(); ++it) {
        auto *w = qobject_cast<QWidget *>(*it);
        if (!w || !w->isVisible() || !w->geometry().contains(pos)) continue;
        QVariant target = w->property(kClickProperty);
        if (target.isValid() && target.toInt() != static_cast<int>(PreviewClick::kNone)) {
            emit clicked(static_cast<PreviewClick>(target.toInt()));
            return;
        }
    }
    QVariant own = property(kClickProperty);
    // A background function, when set, takes precedence over the panel's own click property.
    if (backgroundClick)
        emit clicked(backgroundClick(pos));
    else if (own.isValid())
        emit clicked(static_cast<PreviewClick>(own.toInt()));
}

// ---- the preview -----------------------------------------------------------

TLabelPreview::TLabelPreview(LabelState &label, SessionData &session, QWidget *parent)
    : QWidget(parent), label_(label), session_(session) {
    setObjectName(QStringLiteral("labelPreview"));
    initPreviewPictures();
    // Both hosts fill the area above the buttons at the same spot, so raising one hides the other.
    setFixedSize(530, 549);
    linear_ = new QWidget(this);
    linear_->setGeometry(0, 0, 530, 524);
    sections_ = new QWidget(this);
    sections_->setGeometry(0, 0, 530, 524);
    buildLinear(linear_);
    buildSections(sections_);
    btn4quadpanels = new QPushButton(QStringLiteral("Linear Bar Code Preview"), this);
    btn4quadpanels->setObjectName(QStringLiteral("btn4quadpanels"));
    btn4quadpanels->setGeometry(5, 525, 258, 23);
    btn3sectionpanels = new QPushButton(QStringLiteral("2D Bar Code Preview"), this);
    btn3sectionpanels->setObjectName(QStringLiteral("btn3sectionpanels"));
    btn3sectionpanels->setGeometry(267, 525, 258, 23);
    connect(btn4quadpanels, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        showLinear();
        emit buttonPressed();
    });
    connect(btn3sectionpanels, &QPushButton::clicked, this, [this] {
        restartIdleTimer();
        show2D();
        emit buttonPressed();
    });
    // The panel arrays are filled by buildLinear and buildSections above; connecting before those
    // calls would reach null pointers.
    for (TPreviewPanel *p : quad) connect(p, &TPreviewPanel::clicked, this, &TLabelPreview::openFor);
    for (TPreviewPanel *p : section) connect(p, &TPreviewPanel::clicked, this, &TLabelPreview::openFor);
    // clearAll requires every control to exist already; the linear face is then brought to the
    // front.
    clearAll();
    showLinear();
}

void TLabelPreview::showLinear() {
    linear_->raise();
    linearFront_ = true;
    emit frontChanged(true);
}

void TLabelPreview::show2D() {
    sections_->raise();
    linearFront_ = false;
    for (TPlaceholder *shape : sections_->findChildren<TPlaceholder *>()) shape->update();
    emit frontChanged(false);
}

void TLabelPreview::showTransitionPicture(bool shown) {
    // An empty quadrant shows its caption alone; in a drawn one the symbol
    // takes the aim spot's place.
    const bool drawn = quad[1]->caption->isHidden();
    img2dTransitionBarCode->setVisible(shown && drawn);
    img2dTransitionBarCode->raise();
    // The aim spot also needs gCheckAimSpot, and it is never shown alongside the transition
    // symbol.
    stAimSpot->setVisible(!shown && drawn && gCheckAimSpot);
}

void TLabelPreview::buildLinear(QWidget *host) {
    // Four 260 by 259 panels tile the 530 by 524 host two by two.
    const QRect bounds[4] = {{5, 4, 260, 259}, {265, 4, 260, 259}, {5, 263, 260, 259}, {265, 263, 260, 259}};
    const char *names[4] = {"pnlQuad1", "pnlQuad2", "pnlQuad3", "pnlQuad4"};
    const char *captions[4] = {"QI", "QII", "QIII", "QIV"};
    const PreviewClick clicks[4] = {PreviewClick::kDonationNumber, PreviewClick::kBloodGroup, PreviewClick::kProduct,
                                    PreviewClick::kExpiration};
    for (int i = 0; i < 4; ++i) {
        quad[i] = new TPreviewPanel(host, QString::fromUtf8(names[i]), bounds[i]);
        setClick(quad[i], clicks[i]);
        auto *c = new QLabel(QString::fromUtf8(captions[i]), quad[i]);
        c->setObjectName(QStringLiteral("caption"));
        // The large caption covers its whole panel and is shown whenever the quadrant is empty.
        c->setFont(pixelFont(QStringLiteral("Arial"), 32, false));
        QPalette p = c->palette();
        p.setColor(QPalette::WindowText, palette().color(QPalette::Dark));
        c->setPalette(p);
        c->setAlignment(Qt::AlignCenter);
        c->setGeometry(0, 0, 260, 259);
        passClicks(c);
        quad[i]->caption = c;
    }
    // Every control of a quadrant opens the quadrant's dialog.
    const QString arial = QStringLiteral("Arial");
    const QFont f17 = pixelFont(arial, 17, true);
    QWidget *q1 = quad[0];
    const auto din = PreviewClick::kDonationNumber;
    // The names go in the order buildDin expects: picture, facility, year, serial, flag, check
    // digit.
    din_ = buildDin(q1, {"imgDin", "lblFacilityID", "lblDinYear", "lblSerialNumber", "lblFlagChar", "lblCheckDigit"});
    const QFont tahoma9 = pixelFont(tahoma(), 9, true);
    // Its lines centred where the full face centres them.
    MemoFacilityInfo = text(q1, "MemoFacilityInfo", centredOn(kFacilityBlockCentre, 126, 78, 95), tahoma9, din,
                            Qt::AlignHCenter | Qt::AlignTop);
    memoQuadOnePIIRRx =
        text(q1, "memoQuadOnePIIRRx", {4, 165, 252, 77}, tahoma9, din, Qt::AlignHCenter | Qt::AlignTop);
    lblCollDateTimeDonorType = text(q1, "lblCollDateTimeDonorType", {1, 240, 258, 19}, f17, din, Qt::AlignHCenter);
    imgCollectionDateTime =
        picture(q1, "imgCollectionDateTime", {67, 171, 153, 49}, QStringLiteral(":/preview/coll_date.png"), din);
    lblCollectionDateTimeDesc = text(q1, "lblCollectionDateTimeDesc", {4, 179, 62, 30}, pixelFont(arial, 9, true), din);
    lblCollectionDateTimeCode = text(q1, "lblCollectionDateTimeCode", {67, 220, 0, 18}, pixelFont(arial, 13, true), din);
    memoQuadOnePIIRRx2 =
        text(q1, "memoQuadOnePIIRRx2", {4, 169, 252, 55}, tahoma9, din, Qt::AlignHCenter | Qt::AlignTop);
    // A pixel above the donor line below it.
    lblCollDateTime = text(q1, "lblCollDateTime", {1, 223, 258, 17}, pixelFont(arial, 15, true), din, Qt::AlignHCenter);
    lblCollectionDateTimeDesc2 = text(q1, "lblCollectionDateTimeDesc2", {4, 222, 0, 12}, pixelFont(arial, 9, true), din);

    QWidget *q2 = quad[1];
    const auto abo = PreviewClick::kBloodGroup;
    imgABORh = picture(q2, "imgABORh", {11, 4, 125, 49}, QStringLiteral(":/preview/abo.png"), abo);
    lblAboRhEyeReadable = text(q2, "lblAboRhEyeReadable", {11, 52, 0, 18}, pixelFont(arial, 13, true), abo);
    group_ = buildGroup(q2, "", {{72, 98, 102, 57}, {13, 106, 221, 29}, {89, 93, 71, 66},
                                 {{3, 104, 255, 142}, {139, 4, 119, 49}, {3, 161, 255, 89}, {3, 208, 255, 50}},
                                 {7, 175, 246, 32}, 16, 0});
    stAimSpot = text(q2, "stAimSpot", {5, 139, 0, 20}, pixelFont(arial, 17, true), abo);
    setText(stAimSpot, QStringLiteral("\u25CA"));
    // Where the transition face prints its symbol: from the quadrant's left
    // edge, 20 mm down, as large as its longest message makes it (32
    // modules, 8 mm).
    img2dTransitionBarCode =
        picture(q2, "img2dTransitionBarCode", {0, 102, 41, 41}, QStringLiteral(":/preview/datamatrix.png"), abo);

    QWidget *q3 = quad[2];
    const auto prod = PreviewClick::kProduct;
    imgProduct = picture(q3, "imgProduct", {38, 2, 182, 49}, QStringLiteral(":/preview/product.png"), prod);
    lblProductEyeReadable = text(q3, "lblProductEyeReadable", {38, 52, 0, 18}, pixelFont(arial, 13, true), prod);
    lblProductEyeReadable2 = text(q3, "lblProductEyeReadable2", {110, 52, 0, 18}, pixelFont(arial, 13, true), prod);
    rchEdtProductInfo = rich(q3, "rchEdtProductInfo", {4, 71, 251, 187}, prod);

    QWidget *q4 = quad[3];
    const auto exp = PreviewClick::kExpiration;
    imgExpirationDate =
        picture(q4, "imgExpirationDate", {24, 2, 154, 49}, QStringLiteral(":/preview/expiration.png"), exp);
    // Clear of the eye-readable date below it.
    lblExpDateTimeCode = text(q4, "lblExpDateTimeCode", {24, 51, 0, 15}, pixelFont(arial, 13, true), exp);
    lblExpDateTimeDesc = text(q4, "lblExpDateTimeDesc", {184, 7, 70, 40}, pixelFont(arial, 11, true), exp);
    lblExpDateTimeDonorType = text(q4, "lblExpDateTimeDonorType", {61, 66, 0, 20}, f17, exp);
    imgSpecialTest = picture(q4, "imgSpecialTest", {24, 86, 125, 49}, QStringLiteral(":/preview/ncode.png"), exp);
    imgSpecialTestLarge =
        picture(q4, "imgSpecialTestLarge", {24, 86, 182, 50}, QStringLiteral(":/preview/ds12.png"), exp);
    lblERSpecTest = text(q4, "lblERSpecTest", {24, 137, 0, 16}, pixelFont(arial, 12, true), exp);
    shpChkDigitSpcTest = text(q4, "lblSpcTestChkDigit", {154, 136, 17, 17}, pixelFont(arial, 12, true), exp);
    boxed(shpChkDigitSpcTest);
    rchEditSmall = rich(q4, "rchEditSmall", {7, 153, 246, 106}, exp);
    // 168 high: the quadrant ends 259 pixels down.
    rchEditLarge = rich(q4, "rchEditLarge", {7, 91, 250, 168}, exp);
}

TLabelPreview::GroupControls TLabelPreview::buildGroup(QWidget *parent, const char *suffix, const GroupLayout &l) {
    const auto abo = PreviewClick::kBloodGroup;
    // The suffix keeps object names apart between the faces, giving for example "imgABO" and
    // "imgABO2d".
    auto name = [suffix](const char *base) { return QByteArray(base) + suffix; };
    GroupControls c;
    c.picture = picture(parent, name("imgABO").constData(), l.picture, {}, abo);
    c.pooled = picture(parent, name("imgPooledABO").constData(), l.pooled, {}, abo);
    c.biohazard = picture(parent, name("imgBiohazard").constData(), l.biohazard, QStringLiteral(":/preview/biohazard.png"), abo);
    for (int i = 0; i < 4; ++i)
        c.memo[i] = text(parent, (QByteArray("Memo") + QByteArray::number(i + 1) + suffix).constData(), l.memo[i],
                         pixelFont(QStringLiteral("Arial"), 12, true), abo, Qt::AlignCenter);
    c.letters = new TGroupLetters(parent, QString::fromLatin1(name("lblGroupLetters")));
    setClick(c.letters, abo);
    c.lettersLeft = l.lettersLeft;
    c.band = l.rh;
    c.rh = new TRhBand(parent, QString::fromLatin1(name("lblRh")));
    // This font is kept so showGroup can restore it whenever the Rh text is not drawn at its
    // printed size.
    c.rhFont = QFont(QStringLiteral("Arial"), l.rhPoints, QFont::Bold);
    c.rh->setFont(c.rhFont);
    c.rh->setAlignment(Qt::AlignCenter);
    c.rh->setGeometry(l.rh);
    setClick(c.rh, abo);
    passClicks(c.rh);
    c.rh->hide();
    c.rh->setAutoFillBackground(true);
    // memo[0] switches between this box and the shorter one below, depending on whether an Rh band
    // shows.
    c.groupText = l.memo[0];
    // From the group picture's top down to the band.
    c.groupTextAboveBand = QRect(l.memo[0].x(), l.picture.y(), l.memo[0].width(), l.rh.y() - l.picture.y());
    return c;
}

TLabelPreview::DinControls TLabelPreview::buildDin(QWidget *parent, const std::array<const char *, 6> &names) {
    const auto din = PreviewClick::kDonationNumber;
    const QFont f17 = pixelFont(QStringLiteral("Arial"), 17, true);
    DinControls c;
    c.picture = picture(parent, names[0], {38, 4, 182, 50}, QStringLiteral(":/preview/din.png"), din);
    c.facility = text(parent, names[1], {38, 56, 0, 20}, f17, din);
    c.year = text(parent, names[2], {96, 56, 0, 20}, f17, din);
    c.serial = text(parent, names[3], {119, 56, 0, 20}, f17, din);
    c.flag = new TRotateLabel(parent);
    c.flag->setObjectName(QString::fromUtf8(names[4]));
    c.flag->setGeometry(178, 57, 18, 19);
    c.flag->setFont(f17);
    QPalette p = c.flag->palette();
    p.setColor(QPalette::WindowText, Qt::black);
    c.flag->setPalette(p);
    // The flag is a TRotateLabel, so it is made transparent to clicks directly rather than through
    // passClicks.
    c.flag->setTransparent(true);
    c.flag->setAngle(TRotateLabel::ag270);
    setClick(c.flag, din);
    c.flag->setAttribute(Qt::WA_TransparentForMouseEvents);
    c.flag->hide();
    c.check = text(parent, names[5], {199, 56, 21, 21}, f17, din);
    boxed(c.check);
    return c;
}

void TLabelPreview::showDin(const DinControls &c) {
    const LabelState &s = label_;
    setText(c.facility, q(s.gFacilityCode));
    setText(c.year, q(s.gCollectionYear));
    setText(c.serial, q(s.gSequenceNmbr));
    c.flag->setCaption(q(s.gFlagCharacters));
    setText(c.check, q(s.gCheckDigit));
    // The texts are always set, but the controls appear only once a full donation number exists;
    // until then the clear keeps them hidden.
    if (s.gDIN.empty()) return;
    for (QWidget *w : std::initializer_list<QWidget *>{c.picture, c.facility, c.year, c.serial, c.flag, c.check})
        w->show();
}

void TLabelPreview::placeSection1(bool tallGroup) {
    // section1Tops supplies the row heights; a tall group pushes the expiration and second product
    // rows further down.
    const Section1Tops tops = section1Tops(tallGroup);
    shpExpirationDate->move(267, tops.expirationShape);
    shpProduct2->move(267, tops.product2);
    lblExpDateTimeDesc2d->move(280, tops.expirationDesc);
    lblExpDateTime2d->move(343, tops.expirationDate);
    lblProductVolume2d->move(280, tops.volume);
}

void TLabelPreview::buildSections(QWidget *host) {
    section[0] = new TPreviewPanel(host, QStringLiteral("pnl2dSection1"), {5, 4, 520, 259});
    section[1] = new TPreviewPanel(host, QStringLiteral("pnl2dSection2"), {5, 263, 260, 259});
    section[2] = new TPreviewPanel(host, QStringLiteral("pnl2dSection3"), {265, 263, 260, 259});
    // The backgrounds of sections 1 and 3: the left half of section 1's
    // width opens the donation number, the right half the blood group.
    auto byHalf = [](QPoint p) { return p.x() < 260 ? PreviewClick::kDonationNumber : PreviewClick::kBloodGroup; };
    section[0]->backgroundClick = byHalf;
    section[2]->backgroundClick = byHalf;
    // Section 2 has no background function, so its own property sends background clicks to the
    // donation number dialog.
    setClick(section[1], PreviewClick::kDonationNumber);
    const QString arial = QStringLiteral("Arial");
    const QFont f17 = pixelFont(arial, 17, true);
    const auto din = PreviewClick::kDonationNumber, abo = PreviewClick::kBloodGroup, prod = PreviewClick::kProduct,
               exp = PreviewClick::kExpiration;
    auto shape = [](QWidget *parent, const char *name, QRect r, QStringList hint, PreviewClick click) {
        auto *s = new TPlaceholder(parent, QString::fromUtf8(name), r, std::move(hint));
        setClick(s, click);
        return s;
    };
    const QString enterThe = QStringLiteral("Click here to enter the");
    const QString productInfo = QStringLiteral("Product information");

    QWidget *s1 = section[0];
    shpDIN1 = shape(s1, "shpDIN1", {8, 4, 246, 75}, {QStringLiteral("Click here to enter the DIN")}, din);
    shpProduct1 = shape(s1, "shpProduct1", {8, 85, 226, 75}, {enterThe, productInfo}, prod);
    shpABORh = shape(s1, "shpABORh", {267, 4, 246, 75}, {enterThe, QStringLiteral("Blood Group and Rh Factor")}, abo);
    shpExpirationDate = shape(s1, "shpExpirationDate", {267, 134, 246, 35},
                              {QStringLiteral("Click here to enter the Expiration Date")}, exp);
    shpProduct2 = shape(s1, "shpProduct2", {267, 189, 246, 35}, {enterThe, productInfo}, prod);
    din2d_ = buildDin(s1, {"imgDIN2D", "lblFacilityID2D", "lblDINYear2D", "lblSerialNumber2D", "lblFlagChar2D",
                           "lblCheckDigit2D"});
    // The product text sits over the product placeholder; section1Refresh hides the placeholder
    // when it shows the text.
    rchEdtProductInfo2d = rich(s1, "rchEdtProductInfo2d", {8, 83, 226, 130}, prod);
    img2dBarCode = picture(s1, "img2dBarCode", {240, 86, 40, 40}, QStringLiteral(":/preview/datamatrix.png"), abo);
    group2d_ = buildGroup(s1, "2d", {{300, 4, 90, 50}, {285, 12, 221, 29}, {440, 6, 56, 52},
                                     {{279, 56, 236, 110}, {279, 2, 150, 50}, {279, 60, 236, 60}, {279, 120, 236, 48}},
                                     {279, 58, 236, 26}, 14, 261});
    lblExpDateTimeDesc2d = text(s1, "lblExpDateTimeDesc2d", {280, 134, 60, 34}, pixelFont(arial, 10, true), exp);
    lblExpDateTime2d = text(s1, "lblExpDateTime2d", {343, 139, 0, 20}, f17, exp);
    lblProductVolume2d = text(s1, "lblProductVolume2d", {280, 194, 0, 20}, pixelFont(arial, 15, true), prod);

    QWidget *s2 = section[1];
    shpDIN2 = shape(s2, "shpDIN2", {7, 4, 246, 35}, {QStringLiteral("Click here to enter the Collection Date")}, din);
    shpProduct3 = shape(s2, "shpProduct3", {7, 45, 246, 35}, {enterThe, productInfo}, prod);
    shpOtherRegText = shape(s2, "shpOtherRegText", {7, 86, 246, 35},
                            {QStringLiteral("Click here to enter the Other"), QStringLiteral("Regulatory or Static Text")},
                            PreviewClick::kOtherText);
    shpDIN3 = shape(s2, "shpDIN3", {7, 127, 246, 35}, {QStringLiteral("Click here to enter the Facility")}, din);
    lblColDateTimeDesc2d = text(s2, "lblColDateTimeDesc2d", {8, 4, 60, 30}, pixelFont(arial, 10, true), din);
    lblColDateTime2d = text(s2, "lblColDateTime2d", {71, 9, 0, 20}, f17, din);
    rchEdtProductSection2 = rich(s2, "rchEdtProductSection2", {8, 4, 245, 30}, prod);
    rchEdtPIIRRxSection2 = rich(s2, "rchEdtPIIRRxSection2", {8, 4, 245, 30}, prod);
    rchEdtOtherRegTextSection2 = rich(s2, "rchEdtOtherRegTextSection2", {8, 4, 245, 30}, PreviewClick::kOtherText);
    rchEdtFacilitySection2 = rich(s2, "rchEdtFacilitySection2", {8, 4, 245, 30}, din);

    QWidget *s3 = section[2];
    shpTestInfo = shape(s3, "shpTestInfo", {6, 3, 246, 57}, {enterThe, QStringLiteral("Test Result Information")}, exp);
    shpProcFacility =
        shape(s3, "shpProcFacility", {6, 195, 246, 57}, {enterThe, QStringLiteral("Processing Facility")}, exp);
    rchEdtTestInfoSection3 = rich(s3, "rchEdtTestInfoSection3", {6, 3, 245, 100}, exp);
    rchEdtProcFacilitySection3 = rich(s3, "rchEdtProcFacilitySection3", {6, 175, 245, 75}, exp);

}

// ---- clears ------------------------------------------------------------------

void TLabelPreview::clearQuadrant(int i) {
    // Every control is hidden, including the group letters and the Rh band, and only the caption
    // stays.
    for (QObject *o : quad[i]->children())
        if (auto *w = qobject_cast<QWidget *>(o); w && w != quad[i]->caption) w->hide();
    quad[i]->caption->show();
}

void TLabelPreview::clearSection1() {
    for (QObject *o : section[0]->children())
        if (auto *w = qobject_cast<QWidget *>(o)) w->setVisible(qobject_cast<TPlaceholder *>(w) != nullptr);
    placeSection1(false);
    // The bar code's visibility depends on which codes are set, not on what any section currently
    // shows.
    display2dBarCode();
}

void TLabelPreview::clearSection2() {
    for (QObject *o : section[1]->children())
        if (auto *w = qobject_cast<QWidget *>(o)) w->setVisible(qobject_cast<TPlaceholder *>(w) != nullptr);
    // These edits and placeholders are put back where section2Refresh and stackInSection2 may have
    // moved and resized them.
    for (QTextEdit *e : {rchEdtProductSection2, rchEdtPIIRRxSection2, rchEdtOtherRegTextSection2,
                         rchEdtFacilitySection2})
        e->move(8, 4);
    const int tops[4] = {4, 45, 86, 127};
    TPlaceholder *shapes[4] = {shpDIN2, shpProduct3, shpOtherRegText, shpDIN3};
    for (int i = 0; i < 4; ++i) shapes[i]->setGeometry(7, tops[i], 246, 35);
    display2dBarCode();
}

void TLabelPreview::clearSection3() {
    rchEdtTestInfoSection3->hide();
    rchEdtProcFacilitySection3->hide();
    shpTestInfo->show();
    shpProcFacility->show();
    display2dBarCode();
}

void TLabelPreview::display2dBarCode() {
    // The symbol shows once any one of the facility, product or group codes is set.
    img2dBarCode->setVisible(!label_.gFacilityCode.empty() || !label_.gProductCode.empty() ||
                             !label_.gABORhCode.empty());
}

void TLabelPreview::clearAll() {
    for (int i = 0; i < 4; ++i) clearQuadrant(i);
    clearSection1();
    clearSection2();
    clearSection3();
}

// ---- redraws ---------------------------------------------------------------

void TLabelPreview::refresh(int parts) {
    // This is per-call state: missing pictures are reported once per refresh, and the facility is
    // looked up again on the next one.
    missingPictures_.clear();
    facility_.reset();
    // Quadrant III first: it derives the type of donation that the donor
    // text of quadrants I and II reads.
    if (parts & kQ3) quadIIIRefresh();
    if (parts & kQ2) quadIIRefresh();
    if (parts & kQ1) quadIRefresh();
    if (parts & kQ4) quadIVRefresh();
    if (parts & kS1) section1Refresh();
    if (parts & kS2) section2Refresh();
    if (parts & kS3) section3Refresh();
    if (!missingPictures_.isEmpty()) {
        // A picture missing from both faces is named only once; the paths are joined as "a.png",
        // "b.png".
        missingPictures_.removeDuplicates();
        errorBox(this, QStringLiteral("Cannot open the picture file \"%1\".")
                           .arg(missingPictures_.join(QStringLiteral("\", \""))));
    }
}

std::optional<FacilityBlock> TLabelPreview::collectionFacility(bool leadingBlank, int lineLength) {
    // Quadrant I and section 2 of one redraw share one reading (and one
    // question).
    if (!facility_)
        facility_ = lookUpFacility(label_.gFacilityCode, readFacilityRows, [this] {
            playCloseSound();
            if (showBox(this, BoxKind::kWarning, q(kFacilityQuestion), BoxButtons::kYesNo) != BoxAnswer::kYes)
                return false;
            // Yes opens facility maintenance; the rows are read and the code
            // looked up again after it.
            return openDialog(QStringLiteral("TFacilityMaintenance"), this).has_value();
        });
    const FacilityLookUp &found = *facility_;
    updateLicenceFlag(label_.gInclCollFDALicNmbr, session_.gLicenseRows, label_.gFacilityCode, label_.gProductCode);
    TStringArray row = found.row;
    // An unknown facility still prints, using its code as the only cell of its row.
    if (row.empty()) row = TStringArray{label_.gFacilityCode};
    return facilityBlock(row, label_.gInclCollFDALicNmbr, leadingBlank, lineLength);
}

void TLabelPreview::quadIRefresh() {
    clearQuadrant(0);
    LabelState &s = label_;
    bool shown = false;
    if (!s.gFacilityCode.empty()) {
        FacilityBlock block = *collectionFacility(true, kFacilityLine);
        MemoFacilityInfo->setText(q(block.text));
        MemoFacilityInfo->show();
        showDin(din_);
        memoQuadOnePIIRRx->setText(q(statementText(gPIIRRxText, block.n)));
        memoQuadOnePIIRRx->show();
        // The donor type is derived before printedDonorText reads it.
        donorTypeFromProduct(s, session_.gDonationTypes, true);
        // The donor line as the full face prints it from both donation types.
        s.gDonorTypeText = printedDonorText(s, session_.gDonationTypes);
        setText(lblCollDateTimeDonorType, q(s.gDonorTypeText));
        lblCollDateTimeDonorType->show();
        shown = true;
    }
    // As the full face: a product without a caution code keeps the
    // statements and the donor type, with the collection date as text
    // beside them; a caution code gives the date with its bar code instead.
    // A product that carries no collection date hides a date given, which
    // stays kept for the next product.
    const bool statements = !cautionCoded(s);
    const bool date = collectionDateShown(s);
    if (statements && date) {
        memoQuadOnePIIRRx->hide();
        memoQuadOnePIIRRx2->setText(q(gPIIRRxText));
        setText(lblCollDateTime, q(s.gCollDateText));
        setText(lblCollectionDateTimeDesc2, collectionCaption(s));
        // The date centred in what the caption leaves beside it.
        const int left = lblCollectionDateTimeDesc2->geometry().right() + 4;
        // The date box spans from 4 px right of the caption to the panel's last inner pixel. A
        // caption ending at 60 gives left 64 and a width of 260 - 1 - 64 = 195.
        lblCollDateTime->setGeometry(left, lblCollDateTime->y(), quad[0]->width() - 1 - left, lblCollDateTime->height());
        for (QWidget *w : std::initializer_list<QWidget *>{memoQuadOnePIIRRx2, lblCollDateTime, lblCollectionDateTimeDesc2})
            w->show();
        shown = true;
    } else if (date) {
        memoQuadOnePIIRRx->hide();
        lblCollectionDateTimeDesc->setText(collectionCaption(s));
        // Only the US format shows the whole date code; otherwise just its first six characters
        // appear.
        setText(lblCollectionDateTimeCode, q(gUSDateTimeFormat ? s.gCollDateCode : s.gCollDateCode.substr(0, 6)));
        setText(lblCollDateTimeDonorType, q(s.gCollDateText));
        for (QWidget *w : std::initializer_list<QWidget *>{imgCollectionDateTime, lblCollectionDateTimeDesc,
                                                           lblCollectionDateTimeCode, lblCollDateTimeDonorType})
            w->show();
        shown = true;
    } else if (!statements) {
        memoQuadOnePIIRRx->hide();
        lblCollDateTimeDonorType->hide();
    }
    // The caption returns only when none of the branches above drew anything.
    quad[0]->caption->setVisible(!shown);
}

void TLabelPreview::showPicture(QLabel *target, const QString &folder, const std::u16string &name) {
    std::optional<std::string> path = groupPicturePath(gClientDir, folder.toStdU16String(), name);
    QPixmap pixmap;
    // A path that cannot be resolved is reported by the picture's name, and one that fails to load
    // by its full path; either way the target stays hidden.
    if (!path || !pixmap.load(QString::fromStdString(*path))) {
        missingPictures_ << (path ? QString::fromStdString(*path) : q(name));
        target->hide();
        return;
    }
    target->setPixmap(pixmap);
    target->show();
}

void TLabelPreview::showGroup(const GroupControls &c, const QString &folder, const TStringArray2D &types,
                             GroupFace face) {
    // The group row is matched on column 1 against the group code; with no such row, the controls
    // are left exactly as they were.
    const TStringArray *groupRow = findRow(session_.gABORhGroups, 1, label_.gABORhCode);
    if (!groupRow) return;
    const GroupDisplay d = groupDisplay(*groupRow, findRow(types, 0, label_.gDonationType), face);
    if (!d.listed) return;  // an unknown kind leaves what the last redraw showed
    c.picture->hide();
    c.pooled->hide();
    if (d.picture) showPicture(c.picture, folder, d.pictureName);
    // The pooled picture loads the same picture name as the single one, into its own box.
    if (d.pooled) showPicture(c.pooled, folder, d.pictureName);
    c.biohazard->setVisible(d.biohazard);
    for (int i = 0; i < 4; ++i) {
        const GroupText &t = d.memo[i];
        // The point size is held at 1 or more, so a zero size in the display data still yields a
        // valid font.
        QFont f(t.narrow ? QStringLiteral("Arial Narrow") : QStringLiteral("Arial"), std::max(1, t.pointSize));
        f.setBold(true);
        c.memo[i]->setFont(f);
        c.memo[i]->setText(breaks(t.text));
        c.memo[i]->setVisible(!t.text.empty());
    }
    // Column 7 of the group row, together with the alternative Rh settings, gives the band's text
    // and colours; a display without a band uses a default-constructed one.
    RhBand band = d.rhBand ? rhBand(cell(*groupRow, 7), gAltRhEnabled, gAltRhNeg, gAltRhPos) : RhBand{};
    c.memo[0]->setGeometry(band.visible ? c.groupTextAboveBand : c.groupText);
    c.letters->showLetters(d.letters, c.lettersLeft);
    QRect bandAt = c.band;
    const GroupLetters &l = d.letters;
    // The band is placed from the letters' dots only when there are letters and a positive Rh top
    // and band height; otherwise it keeps the fixed box from the layout.
    const bool printed = !l.lines.empty() && l.rhTopDots > 0 && l.rhBandDots > 0;
    if (printed) {
        // Where and as large as the label prints the Rh line and its block.
        auto px = [](int dots) { return int(std::lround(dots * kPreviewPixelsPerDot)); };
        bandAt = QRect(c.lettersLeft + px(l.rhLeftDots), px(l.rhTopDots), px(l.rhBandWidthDots), px(l.rhBandDots));
        // Inside the panel's frame, which the label's edge stands for.
        bandAt &= c.rh->parentWidget()->contentsRect();
        // Both the text height and the printed text width come from dots, so the band's text is
        // stretched as wide as the printer's font makes it.
        c.rh->setPrinted(int(std::lround(l.rhHeightDots * kPreviewPixelsPerDot)),
                         int(std::lround(zebraTextDots(l.rhWidthDots, toWire(band.text)) * kPreviewPixelsPerDot)));
    } else {
        c.rh->setFont(c.rhFont);
        c.rh->setPrinted(0, 0);
    }
    c.rh->setGeometry(bandAt);
    c.rh->setText(q(band.text));
    QPalette p = c.rh->palette();
    // An inverse band swaps the two colours: panel-coloured letters on black.
    p.setColor(QPalette::Window, band.inverse ? Qt::black : kPanelColour);
    p.setColor(QPalette::WindowText, band.inverse ? kPanelColour : Qt::black);
    c.rh->setPalette(p);
    c.rh->setVisible(band.visible);
}

void TLabelPreview::quadIIRefresh() {
    LabelState &s = label_;
    // A group needs a donation type, a group code and a listed row; if any is missing, quadrant II
    // goes back to its caption.
    if (s.gDonationType.empty() || s.gABORhCode.empty() || !findRow(session_.gABORhGroups, 1, s.gABORhCode)) {
        clearQuadrant(1);
        return;
    }
    const PreviewOptions o = currentOptions();
    resolveIntendedUse(s, o.resolveIntendedUseOnProduct, o.promptDonationType);
    quad[1]->caption->hide();
    setText(lblAboRhEyeReadable, q(aboEyeReadableFor(s, session_)));
    imgABORh->show();
    lblAboRhEyeReadable->show();
    donorTypeFromGroup(s, session_.gDonationTypes);
    setText(lblProductEyeReadable, q(productEyeReadable(s)));
    // Only this exact label type selects the transition face and its symbol.
    const bool transition = o.labelType == QStringLiteral("Full Face 2D Transition");
    showGroup(group_, QStringLiteral("Data/Images/ABO-Rh"), session_.gDonationTypes,
              transition ? GroupFace::kTransition : GroupFace::kLinear);
    showTransitionPicture(transition);
}

void TLabelPreview::quadIIIRefresh() {
    LabelState &s = label_;
    if (!hasProduct(s)) {
        clearQuadrant(2);
        return;
    }
    quad[2]->caption->hide();
    updateIntendedUseCode(s, session_.gDonationTypes);
    setText(lblProductEyeReadable, q(productEyeReadable(s)));
    setText(lblProductEyeReadable2, q(donationShortText(s, session_.gDonationTypes)));
    showRuns(rchEdtProductInfo, productRuns(s, gFDAComplianceAuthority), QStringLiteral("Arial"));
    // Column 37 of the product record becomes the required date code, and is empty when no record
    // is loaded.
    s.gRequiredDateCode = cell(productRecord(s), 37);
    for (QWidget *w : std::initializer_list<QWidget *>{imgProduct, lblProductEyeReadable, lblProductEyeReadable2})
        w->show();
}

void TLabelPreview::quadIVRefresh() {
    LabelState &s = label_;
    const std::u16string m = testMessage(s, readDS12DefaultText);
    const bool expiration = s.gExpTimeSet || s.gExpDateOnly;
    clearQuadrant(3);
    // With no test, message, processing facility or expiration, quadrant IV stays cleared, and
    // clearQuadrants is called for it in the label state.
    if (s.gTestCode.empty() && m.empty() && !processingFacilityPrinted(s) && !expiration) {
        clearQuadrants(s, QuadrantGroup::kQuadrantIV);
        return;
    }
    quad[3]->caption->hide();
    if (expiration) {
        setText(lblExpDateTimeDesc, s.gExpTimeSet ? QStringLiteral("Expiration Date/Time")
                                                  : QStringLiteral("Expiration Date"));
        lblExpDateTimeDesc->setWordWrap(true);
        setText(lblExpDateTimeCode, q(expirationCodeText(s.gExpDateCode, s.gExpTimeSet, gUSDateTimeFormat)));
        setText(lblExpDateTimeDonorType, q(s.gExpDateText));
        for (QWidget *w : std::initializer_list<QWidget *>{imgExpirationDate, lblExpDateTimeCode, lblExpDateTimeDesc,
                                                           lblExpDateTimeDonorType})
            w->show();
    }
    // The large layout is used when there is no test code or when other statement text exists; the
    // special test picture and its digits appear only in the small one.
    const bool large = s.gTestCode.empty() || !s.gOtherStmtText.empty();
    if (!large) {
        // The first two characters of the test code are dropped, and the min keeps a code shorter
        // than two from throwing; "AB12345" gives "12345".
        const std::u16string digits = s.gTestCode.substr(std::min<size_t>(2, s.gTestCode.size()));
        // rfind from position 0 tests for a prefix only.
        if (s.gTestCode.rfind(u"&(", 0) == 0) {
            imgSpecialTest->show();
            setText(lblERSpecTest, q(digits.substr(0, 5)));
        } else {
            imgSpecialTestLarge->show();
            setText(lblERSpecTest, q(digits));
            const std::string wire = toWire(digits);
            // The check character is computed over the digits' wire bytes and shown in the boxed
            // label.
            shpChkDigitSpcTest->setText(QString(QLatin1Char(cv::isoMod37_2(wire, static_cast<int>(wire.size()), 1))));
            shpChkDigitSpcTest->show();
        }
        lblERSpecTest->show();
    }
    TextRuns runs;
    // Test type "12" draws marked runs in the large layout or when reverse printing is on; an
    // empty message in the large layout leaves two blank lines.
    const bool marks = s.gTestType == u"12" && (large || gReversePrint);
    if (m.empty() && large)
        runs.push_back({u"\n\n", 8, false, false});
    else if (marks)
        runs = markedRuns(m, 8, true);
    else
        runs.push_back({ReplaceStr(m, u"|", u"\n"), 8, true, false});
    if (!s.gOtherStmtText.empty()) runs.push_back({u"\n\n" + s.gOtherStmtText + u"\n", 7, true, false});
    // Processing-facility runs always follow, at 7 points, and their last flag is passed as true
    // only in the small layout.
    for (const TextRun &r : processingRuns(s, session_.gLicenseRows, 7, !large)) runs.push_back(r);
    showRuns(large ? rchEditLarge : rchEditSmall, runs, tahoma());
}

void TLabelPreview::section1Refresh() {
    clearSection1();
    LabelState &s = label_;
    if (!s.gFacilityCode.empty()) {
        showDin(din2d_);
        if (!s.gDIN.empty()) shpDIN1->hide();
    }
    if (hasProduct(s)) {
        // A product hides all three product placeholders, including section 2's, which
        // section2Refresh hides again in any case.
        for (QWidget *w : std::initializer_list<QWidget *>{shpProduct1, shpProduct2, shpProduct3}) w->hide();
        updateIntendedUseCode(s, session_.gDonationTypes);
        showRuns(rchEdtProductInfo2d, productRuns2D(s, donationShortText(s, session_.gDonationTypes)),
                 QStringLiteral("Arial"));
        // A product without a volume leaves the volume label empty.
        Volume2D v = splitVolume2D(additionalText2D(s, gFDAComplianceAuthority));
        setText(lblProductVolume2d, q(v.volume));
        lblProductVolume2d->setVisible(!v.volume.empty());
        // The text left after the volume is split off is kept for section 2 to show.
        s.gAddAttributes2D = v.rest;
        s.gRequiredDateCode = cell(productRecord(s), 37);
    }
    if (!s.gABORhCode.empty()) {
        shpABORh->hide();
        if (!s.gDonationType.empty()) {
            const PreviewOptions o = currentOptions();
            resolveIntendedUse(s, o.resolveIntendedUseOnProduct, o.promptDonationType);
            showGroup(group2d_, QStringLiteral("Data/Images/ABO-Rh_Small"), session_.gDonationTypes2D,
                      GroupFace::k2D);
            donorTypeFromGroup(s, session_.gDonationTypes2D);
        }
    }
    if (s.gExpTimeSet || s.gExpDateOnly) {
        shpExpirationDate->hide();
        setText(lblExpDateTimeDesc2d, s.gExpTimeSet ? QStringLiteral("Expiration Date/Time")
                                                    : QStringLiteral("Expiration Date"));
        lblExpDateTimeDesc2d->setWordWrap(true);
        setText(lblExpDateTime2d, q(s.gExpDateText));
        lblExpDateTimeDesc2d->show();
        lblExpDateTime2d->show();
    }
    // A group text reaching below the Rh band's place makes the group's
    // area taller.
    bool tall = false;
    // Group texts 0, 2 and 3 are checked against the Rh band's bottom; text 1 is not.
    for (int i : {0, 2, 3})
        tall = tall || (!group2d_.memo[i]->isHidden() && group2d_.memo[i]->geometry().bottom() > group2d_.rh->geometry().bottom());
    placeSection1(tall);
}

void TLabelPreview::section2Refresh() {
    clearSection2();
    LabelState &s = label_;
    std::u16string facility;
    if (!s.gFacilityCode.empty()) {
        facility = collectionFacility(false, kFacilityLine2DCollection)->text;
        donorTypeFromProduct(s, session_.gDonationTypes, false);
    }
    // As the 2-D face prints them: the statements in their 2-D lines unless
    // the product has a caution code, then the donor line.
    const std::u16string p = cautionCoded(s) ? std::u16string() : gPIIRRxText2D;
    const std::u16string donor = printedDonorText(s, session_.gDonationTypes);
    const bool date = collectionDateShown(s);
    if (date) {
        lblColDateTimeDesc2d->setText(collectionCaption(s));
        lblColDateTimeDesc2d->setWordWrap(true);
        setText(lblColDateTime2d, q(s.gCollDateText));
        lblColDateTimeDesc2d->show();
        lblColDateTime2d->show();
    }
    // The collection date placeholder shows only when the product carries a date and none has been
    // given yet.
    shpDIN2->setVisible(!date && carriesCollectionDate(s));
    // The stack starts 7 px under the date or under the date placeholder, or at 4 px when neither
    // shows.
    const int top = date ? lblColDateTimeDesc2d->geometry().bottom() + 7
                         : (shpDIN2->isVisibleTo(section[1]) ? shpDIN2->geometry().bottom() + 7 : 4);
    // The stacked areas show a text or their placeholder, placed below
    // once all are known.
    for (QWidget *w : std::initializer_list<QWidget *>{shpProduct3, shpOtherRegText, shpDIN3}) w->hide();
    std::vector<QWidget *> stack;
    auto place = [&stack](QWidget *w) { stack.push_back(w); };
    // Texts the label prints in lines of their own: each shown as one line,
    // at size points.
    auto placeLines = [&](QTextEdit *e, const std::u16string &t, int size) {
        showLines(e, {{ReplaceStr(t, u"\r\n", u"\n"), size, true, false}}, QStringLiteral("Arial"));
        place(e);
    };
    const std::u16string productText = ReplaceStr(s.gAddAttributes2D, u"?", u"____");
    // The label fits all of them into the section: where the shown areas do
    // not fit even with the placeholders at their hints' height, the lines
    // are drawn smaller, down to 5 points.
    auto placeText = [&](QTextEdit *e, const std::u16string &t) {
        showRuns(e, {{ReplaceStr(t, u"|", u"\n"), 7, true, false}}, QStringLiteral("Arial"));
        e->resize(e->width(), shownLines(e) * lineHeight(7, true));
        place(e);
    };
    // Each pass rebuilds the stack with line texts at one point smaller, stopping when the least
    // heights fit or the size reaches 5.
    for (int size = 7;; --size) {
        stack.clear();
        if (!productText.empty())
            placeText(rchEdtProductSection2, productText);
        else
            place(shpProduct3);
        if (!productText.empty() || !facility.empty())
            placeLines(rchEdtPIIRRxSection2, (p.empty() ? u"" : p + u"\n") + donor, size);
        if (!s.gOtherRegText.empty())
            placeText(rchEdtOtherRegTextSection2, s.gOtherRegText);
        else
            place(shpOtherRegText);
        if (!facility.empty())
            placeLines(rchEdtFacilitySection2, facility, size);
        else
            place(shpDIN3);
        // Placeholders are counted at their hint height, since stackInSection2 may shrink them to
        // that height.
        int least = top + int(stack.size()) - 1;  // a pixel between areas
        for (QWidget *w : stack) {
            auto *shape = qobject_cast<TPlaceholder *>(w);
            least += shape ? shape->hintHeight() : w->height();
        }
        // The section keeps a 2-px margin at its bottom, the same limit stackInSection2 uses.
        if (least <= section[1]->height() - 2 || size <= 5) break;
    }
    stackInSection2(stack, top);
}

void TLabelPreview::stackInSection2(const std::vector<QWidget *> &stack, int top) {
    // Six pixels between the areas while they fit in the section; when they
    // do not (a long facility block under the placeholders), the gaps and
    // then the placeholders give way, down to their hints' height.
    const int bottom = section[1]->height() - 2;
    auto sum = [&stack] {
        int h = 0;
        for (QWidget *w : stack) h += w->height();
        return h;
    };
    const int gaps = std::max(1, int(stack.size()) - 1);
    int gap = 6;
    // For example, with top 4, bottom 257, heights summing to 240 and three gaps, 4 + 240 + 18 =
    // 262 is too tall, so the gap becomes (257 - 4 - 240) / 3 = 4.
    if (top + sum() + gap * gaps > bottom) gap = std::max(1, (bottom - top - sum()) / gaps);
    for (QWidget *w : stack) {
        auto *shape = qobject_cast<TPlaceholder *>(w);
        // sum() reads the current heights again each time, so once one placeholder has shrunk, the
        // next sees less excess.
        const int excess = top + sum() + gap * gaps - bottom;
        if (shape && excess > 0) shape->resize(shape->width(), std::max(shape->hintHeight(), shape->height() - excess));
    }
    int y = top;
    for (QWidget *w : stack) {
        w->move(w->x(), y);
        w->show();
        y += w->height() + gap;
    }
}

void TLabelPreview::section3Refresh() {
    clearSection3();
    LabelState &s = label_;
    const std::u16string m = testMessage(s, readDS12DefaultText);
    if (!m.empty()) {
        shpTestInfo->hide();
        TextRuns runs = s.gTestType == u"12" && gReversePrint ? markedRuns(m, 8, true)
                                                                : TextRuns{{ReplaceStr(m, u"|", u"\n"), 8, true, false}};
        showRuns(rchEdtTestInfoSection3, runs, QStringLiteral("Arial"));
    }
    if (processingFacilityPrinted(s)) {
        shpProcFacility->hide();
        QTextEdit *e = rchEdtProcFacilitySection3;
        showLines(e, processingRuns(s, session_.gLicenseRows, 7, false), QStringLiteral("Arial"));
        // From 30 mm down, where the label begins the block, or as much
        // higher as its lines need to end inside the section.
        const int printedTop = int(std::lround(30 * 12 * kPreviewPixelsPerDot));
        e->move(e->x(), std::max(0, std::min(printedTop, section[2]->height() - 2 - e->height())));
    }
}

// ---- clicks ------------------------------------------------------------------

void TLabelPreview::openFor(PreviewClick target) {
    restartIdleTimer();
    LabelState &s = label_;
    switch (target) {
    // Each dialog is followed by a redraw of just the parts its data appears in.
    case PreviewClick::kNone: break;
    case PreviewClick::kDonationNumber:
        openDialog(QStringLiteral("TDIN_ColFac"), this);
        refresh(kQ1 | kS1 | kS2);
        break;
    case PreviewClick::kBloodGroup:
        openDialog(QStringLiteral("TAboRh"), this);
        refresh(kQ2 | kQ1 | kS1 | kS2);
        break;
    case PreviewClick::kProduct: {
        const int parts = kQ3 | kQ4 | kQ1 | kS1 | kS2 | kS3;
        // The Selvix path redraws only when a Selvix product was chosen, and it takes the product
        // code from column 0 of the product record.
        if (currentOptions().selvixOnProductClick) {
            openDialog(QStringLiteral("TSelvix"), this);
            if (!s.gSelvixProductCode.empty()) {
                s.gProductCode = cell(productRecord(s), 0);
                refresh(parts);
            }
        } else {
            openDialog(QStringLiteral("TProductLookUp"), this);
            refresh(parts);
        }
        break;
    }
    case PreviewClick::kExpiration:
        openDialog(QStringLiteral("TExpDateTime"), this);
        // Quadrant III is redrawn only when a product exists, since it clears itself otherwise.
        refresh((hasProduct(s) ? kQ3 : 0) | kQ1 | kQ4 | kS1 | kS3);
        break;
    case PreviewClick::kOtherText:
        openDialog(QStringLiteral("TOtherRegText"), this);
        refresh(kS2);
        break;
    }
    // The hook runs after every click, including kNone.
    if (afterClick) afterClick();
}

}  // namespace cv::client
