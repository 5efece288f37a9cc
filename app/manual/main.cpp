// Renders the user manual from its Markdown to a PDF at build time:
//   manual_pdf <manual.md> <manual.pdf>
// Qt alone (QTextDocument's Markdown reader, QPdfWriter) on the offscreen platform, so the build
// needs no display and no other package. Exit 0, or 1 with the reason on stderr; a document that
// lost text to the Markdown reader (less than kLeastShare of the source's words, as when a "<word>"
// is taken for an HTML tag) fails and writes no PDF.
#include "ManualWords.h"

#include <QFile>
#include <QFileInfo>
#include <QDir>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QTextDocument>

#include <cstdio>

namespace {

constexpr double kLeastShare = 0.95;

int Fail(const QString& why)
{
    std::fprintf(stderr, "manual_pdf: %s\n", why.toLocal8Bit().constData());
    return 1;
}

}  // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 3)
        return Fail(QStringLiteral("usage: manual_pdf <manual.md> <manual.pdf>"));
    QFile in(args.at(1));
    if (!in.open(QIODevice::ReadOnly))
        return Fail(QStringLiteral("cannot read %1: %2").arg(args.at(1), in.errorString()));
    const QString markdown = QString::fromUtf8(in.readAll());
    if (markdown.trimmed().isEmpty())
        return Fail(QStringLiteral("%1 is empty").arg(args.at(1)));

    QTextDocument doc;
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSizeF(10.5);
    doc.setDefaultFont(font);
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    const double share = manual_words::RenderedShare(markdown, doc.toPlainText());
    if (share < kLeastShare)
        return Fail(QStringLiteral("the rendered manual holds only %1 % of the words of %2 (at least %3 % needed): "
                                   "a text in angle brackets is read as HTML, write it \\<so\\> or &lt;so&gt;")
                        .arg(share * 100.0, 0, 'f', 1)
                        .arg(args.at(1))
                        .arg(kLeastShare * 100.0, 0, 'f', 0));

    const QString out = args.at(2);
    if (!QDir().mkpath(QFileInfo(out).absolutePath()))
        return Fail(QStringLiteral("cannot make the folder of %1").arg(out));
    QSaveFile file(out);
    if (!file.open(QIODevice::WriteOnly))
        return Fail(QStringLiteral("cannot write %1: %2").arg(out, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setTitle(QStringLiteral("ZELK User Manual"));
        writer.setCreator(QStringLiteral("zelk manual_pdf"));
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(20, 20, 20, 20),
                                         QPageLayout::Millimeter));
        writer.setResolution(300);
        doc.print(&writer);
    }
    if (file.size() == 0 || !file.commit())
        return Fail(QStringLiteral("writing %1 failed: %2").arg(out, file.errorString()));
    return 0;
}
