#pragma once
// Reading back the PDF reports the client writes: poppler's tools as
// programs (pdftotext -layout, pdfinfo, pdffonts).
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

namespace cv::test {

// The standard output of a program that ends within 30 seconds.
inline QString programOutput(const QString &program, const QStringList &args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF as laid out (page 0: every page).
inline QString pdfText(const QString &pdf, int page = 0) {
    QStringList args{QStringLiteral("-layout")};
    if (page > 0) args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    return programOutput(QStringLiteral("pdftotext"), args << pdf << QStringLiteral("-"));
}

inline int pdfPages(const QString &pdf) {
    static const QRegularExpression pages(QStringLiteral("Pages:\\s+(\\d+)"));
    return pages.match(programOutput(QStringLiteral("pdfinfo"), {pdf})).captured(1).toInt();
}

}  // namespace cv::test
