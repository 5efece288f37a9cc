// How much of the manual's Markdown a rendered document holds: the words of the source (runs of
// letters and digits, without the markup's entities and link targets) against the words of the
// document's plain text, counted each as often as it stands in the source.
#pragma once

#include <QHash>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <algorithm>

namespace manual_words {

inline QStringList Words(const QString& text)
{
    static const QRegularExpression word(QStringLiteral("[\\p{L}\\p{N}]+"));
    QStringList words;
    for (auto it = word.globalMatch(text); it.hasNext();)
        words << it.next().captured(0).toLower();
    return words;
}

inline QStringList SourceWords(QString markdown)
{
    static const QRegularExpression entity(QStringLiteral("&(#[0-9]+|#[xX][0-9A-Fa-f]+|[A-Za-z]+);"));
    static const QRegularExpression target(QStringLiteral("\\]\\([^)]*\\)"));
    markdown.replace(entity, QStringLiteral(" "));
    markdown.replace(target, QStringLiteral("]"));
    return Words(markdown);
}

// The share (0 … 1) of the source's words that the rendered plain text holds.
inline double RenderedShare(const QString& markdown, const QString& plain)
{
    const QStringList source = SourceWords(markdown);
    if (source.isEmpty())
        return 1.0;
    QHash<QString, int> rendered;
    for (const QString& w : Words(plain))
        ++rendered[w];
    int held = 0;
    QHash<QString, int> wanted;
    for (const QString& w : source)
        ++wanted[w];
    for (auto it = wanted.cbegin(); it != wanted.cend(); ++it)
        held += std::min(it.value(), rendered.value(it.key()));
    return double(held) / source.size();
}

}  // namespace manual_words
