// The manual behind the bar's "?" as the build renders it (Qt's Markdown reader, GitHub dialect):
// its document holds the Markdown's words. A finding names the manual, the measure and the first
// words that went missing.
#include "app/manual/ManualWords.h"

#include <QFile>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

QString RenderedText(const QString& markdown)
{
    QTextDocument doc;
    doc.setMarkdown(markdown, QTextDocument::MarkdownDialectGitHub);
    return doc.toPlainText();
}

QString MissingWords(const QString& markdown, const QString& plain)
{
    const QStringList rendered = manual_words::Words(plain);
    QStringList missing;
    for (const QString& w : manual_words::SourceWords(markdown))
        if (!rendered.contains(w) && !missing.contains(w) && missing.size() < 12)
            missing << w;
    return missing.join(' ');
}

TEST(LookOfManual, TheRenderedManualHoldsTheMarkdownsWords)
{
    QFile file(QStringLiteral(ZELK_TEST_SOURCE_DIR "/app/manual/ZELK_User_Manual.md"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << file.fileName().toStdString();
    const QString markdown = QString::fromUtf8(file.readAll());
    const QString plain = RenderedText(markdown);
    const double share = manual_words::RenderedShare(markdown, plain);
    EXPECT_GE(share, 0.95) << "ZELK_User_Manual.md: the rendered document holds " << share * 100.0
                           << " % of the Markdown's words; missing, first: "
                           << MissingWords(markdown, plain).toStdString();
}

// The measure itself on small manuals: a word in angle brackets is read as an HTML tag and takes
// the rest of the text with it; escaped, or in a code span, it stays.
TEST(LookOfManual, TheMeasureCatchesTextTakenForHtml)
{
    const QString rest = QStringLiteral(
        "\n\nThe window has three parts: the sonar view in the middle, the side panel on the left and the "
        "bottom bar with the buttons of the head in focus.\n\n- one bullet\n- another bullet\n");
    const struct {
        const char* what;
        QString markdown;
        bool whole;
    } cases[] = {
        {"a raw <word>", QStringLiteral("# Manual\n\nThe title reads \"Playback: <session folder>\" for a recording.") + rest,
         false},
        {"an escaped \\<word\\>",
         QStringLiteral("# Manual\n\nThe title reads \"Playback: \\<session folder\\>\" for a recording.") + rest, true},
        {"an entity &lt;word&gt;",
         QStringLiteral("# Manual\n\nThe title reads \"Playback: &lt;session folder&gt;\" for a recording.") + rest, true},
        {"a code span", QStringLiteral("# Manual\n\nRun `zelkgui -OpenRecording <session folder>` to play.") + rest, true},
        {"a link", QStringLiteral("# Manual\n\nSee [the project page](https://example.org/zelk/manual) for more.") + rest,
         true},
    };
    for (const auto& c : cases) {
        const double share = manual_words::RenderedShare(c.markdown, RenderedText(c.markdown));
        EXPECT_EQ(share >= 0.95, c.whole) << c.what << ": " << share * 100.0 << " % of the words rendered";
    }
}

}  // namespace
