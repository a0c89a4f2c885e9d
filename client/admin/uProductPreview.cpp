/*
 * Shows the product part of the record being edited: a fixed bar code picture, the eye-readable
 * line, and styled text runs taken from productPreview(). The panel shows only its caption until
 * FormActivate finds a record with a product code, and only then are the three pieces filled in
 * and shown.
 */
#include "client/admin/uProductPreview.h"

#include <QPixmap>
#include <QTextCursor>
#include <QVBoxLayout>

#include "client/admin/core/product_editor.h"
#include "client/admin/qt_text.h"

namespace cv::client {

TproductPreview::TproductPreview(QWidget *parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("Product Preview"));
    setFixedSize(270, 295);
    // The grey panel. Its caption stays visible only while no record is shown.
    QIII = new QLabel(QStringLiteral("QIII"), this);
    QIII->setObjectName(QStringLiteral("QIII"));
    QIII->setGeometry(5, 5, 260, 260);
    QIII->setAlignment(Qt::AlignCenter);
    QIII->setAutoFillBackground(true);
    QPalette pal = QIII->palette();
    pal.setColor(QPalette::Window, QColor(224, 223, 227));
    QIII->setPalette(pal);
    // The bar code is a fixed picture (the main window's product bar code
    // where the program holds it); only the line under it is the record's.
    imgBarcode = new QLabel(QIII);
    // The pieces are children of QIII, so their geometry is measured inside the panel.
    imgBarcode->setGeometry(38, 2, 182, 49);
    imgBarcode->setPixmap(QPixmap(QStringLiteral(":/preview/product.png")));
    imgBarcode->setScaledContents(true);
    lblEyeReadable = new QLabel(QStringLiteral("E0000V00"), QIII);
    lblEyeReadable->setObjectName(QStringLiteral("lblEyeReadable"));
    lblEyeReadable->setGeometry(38, 52, 182, 16);
    lblEyeReadable->setAlignment(Qt::AlignCenter);
    rchText = new QTextEdit(QIII);
    rchText->setObjectName(QStringLiteral("rchText"));
    rchText->setReadOnly(true);
    rchText->setFrameShape(QFrame::NoFrame);
    rchText->setGeometry(4, 72, 252, 184);
    rchText->viewport()->setAutoFillBackground(false);
    // Hidden here, so a record without a product code shows just the caption.
    for (QWidget *w : {static_cast<QWidget *>(imgBarcode), static_cast<QWidget *>(lblEyeReadable),
                       static_cast<QWidget *>(rchText)})
        w->hide();
}

void TproductPreview::showEvent(QShowEvent *e) {
    QDialog::showEvent(e);
    FormActivate();
}

void TproductPreview::FormActivate() {
    if (activated_) return;
    activated_ = true;
    const ProductPreviewState &state = productPreview();
    // An empty product code leaves the caption and keeps the pieces hidden.
    if (productField(state.gPreviewProductRec, kProdCode).empty()) return;
    QIII->setText(QString());
    lblEyeReadable->setText(qtext(previewEyeReadable(state.gPreviewProductRec)));
    rchText->clear();
    QTextCursor cursor(rchText->document());
    for (const TextRun &run : previewRuns(state.gPreviewProductRec, state.gPreviewStmtText)) {
        QTextCharFormat format;
        format.setFontPointSize(run.pointSize);
        format.setFontWeight(run.bold ? QFont::Bold : QFont::Normal);
        // Each run is appended at the end with its own point size and weight, so the order of the
        // runs is the order of the text.
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(qtext(run.text), format);
    }
    imgBarcode->show();
    lblEyeReadable->show();
    rchText->show();
}

}  // namespace cv::client
