// cvclient_userguide: makes the operator's user guide, the PDF the client's
// "&Corvanta Client User Guide" opens, from its Markdown source and the
// pictures of the windows beside it (docs/).  The build runs it.
//
//   cvclient_userguide SOURCE.md OUTPUT.pdf
//
// Every picture the source names must be there; the PDF replaces OUTPUT
// only when it is whole.  Exit 0 when written, 1 when the source or a
// picture cannot be read or the PDF cannot be written, 2 on a bad argument.
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <cstdio>
#include <string>
#include <vector>

#include "common/command_line.h"

namespace {

// A picture is drawn at its own size, or narrower to fit the page (in the
// document's 96-per-inch units: an A4 page less its margins).
constexpr int kTextWidth = 600;

int fail(const QString &what) {
    std::fprintf(stderr, "cvclient_userguide: %s\n", qPrintable(what));
    return 1;
}

// The pictures the source names (![caption](file.png)), loaded from the
// source's folder into the document; the first one missing is returned.
QString addPictures(QTextDocument &doc, const QString &source, const QString &folder) {
    static const QRegularExpression picture(QStringLiteral(R"(!\[[^\]]*\]\(([^)\s]+)\))"));
    for (auto it = picture.globalMatch(source); it.hasNext();) {
        const QString name = it.next().captured(1);
        QImage image(folder + QLatin1Char('/') + name);
        if (image.isNull()) return name;
        doc.addResource(QTextDocument::ImageResource, QUrl(name), image);
    }
    return {};
}

// Pictures wider than the page are drawn to its width, keeping their shape.
void fitPictures(QTextDocument &doc) {
    struct Wide {
        int position, length;
        QTextImageFormat format;
    };
    std::vector<Wide> wide;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            if (!format.isValid()) continue;
            const QImage image = doc.resource(QTextDocument::ImageResource, QUrl(format.name())).value<QImage>();
            if (image.isNull() || image.width() <= kTextWidth) continue;
            format.setWidth(kTextWidth);
            format.setHeight(double(image.height()) * kTextWidth / image.width());
            wide.push_back({fragment.position(), fragment.length(), format});
        }
    }
    // Changed once the walk is over: a change may split the fragments.
    for (const Wide &w : wide) {
        QTextCursor cursor(&doc);
        cursor.setPosition(w.position);
        cursor.setPosition(w.position + w.length, QTextCursor::KeepAnchor);
        cursor.setCharFormat(w.format);
    }
}

}  // namespace

int main(int argc, char **argv) {
    std::string sourcePath, outputPath;
    cv::CommandLine cl("cvclient_userguide",
                       "Makes the client's user guide OUTPUT.pdf from SOURCE.md and the pictures beside it.");
    cl.positional("SOURCE.md", &sourcePath);
    cl.positional("OUTPUT.pdf", &outputPath);
    if (int rc = cl.parse(argc, argv); rc >= 0) return rc;
    QGuiApplication app(argc, argv);

    const QString sourceName = QString::fromLocal8Bit(sourcePath.c_str());
    QFile file(sourceName);
    if (!file.open(QIODevice::ReadOnly)) return fail(QStringLiteral("cannot read %1").arg(sourceName));
    const QString source = QString::fromUtf8(file.readAll());

    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10);
    doc.setDefaultFont(font);
    doc.setMarkdown(source);  // empties the document's pictures: they come after
    if (const QString missing = addPictures(doc, source, QFileInfo(sourceName).absolutePath()); !missing.isEmpty())
        return fail(QStringLiteral("the picture %1 named in %2 cannot be read").arg(missing, sourceName));
    fitPictures(doc);

    const QString outputName = QString::fromLocal8Bit(outputPath.c_str());
    QSaveFile out(outputName);
    if (!out.open(QIODevice::WriteOnly)) return fail(QStringLiteral("cannot write %1").arg(outputName));
    {
        QPdfWriter writer(&out);
        writer.setTitle(QStringLiteral("Corvanta Client User Guide"));
        writer.setCreator(QStringLiteral("Corvanta"));
        // The document keeps its own 2 cm margins and numbers the pages.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                                         QPageLayout::Millimeter));
        doc.print(&writer);
    }
    if (!out.commit()) return fail(QStringLiteral("cannot write %1").arg(outputName));
    return 0;
}
