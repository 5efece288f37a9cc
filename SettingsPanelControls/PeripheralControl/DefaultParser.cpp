/*
 * Collects received text, cuts it at CR LF and reports each complete line together with the
 * current context. A cycle starts with SetCurrentContext, is fed through TryParseIncoming and ends
 * with FlushContext, which reports an unfinished parse if no line was handled. One mutex guards
 * the text, the context and the two flags; it is released before a signal is emitted or a line
 * handler runs.
 */
#include "SettingsPanelControls/PeripheralControl/DefaultParser.h"

#include <QMutexLocker>

#include <log4cpp/Category.hh>

namespace {
log4cpp::Category& DefaultParserLog() { return log4cpp::Category::getInstance("Rotator"); }
void Info(const QString& text) { DefaultParserLog().info(text.toStdString()); }
}  // namespace

DefaultParser::DefaultParser(QObject* parent) : ICommunicationParser(parent) {}

DefaultParser::~DefaultParser() = default;

QString DefaultParser::_Context() const
{
    QMutexLocker lock(&m_mutex);
    return m_context;
}

void DefaultParser::SetCurrentContext(const QString& context)
{
    if (_Debug()) Info(QStringLiteral("DefaultParser::SetCurrentContext: Setting context ") + context);
    QMutexLocker lock(&m_mutex);
    m_awaitingReply = true;
    m_context = context;
}

void DefaultParser::FlushContext()
{
    QString context, unparsed;
    bool awaiting = false;
    {
        // State is copied and reset under the lock and the signal is sent afterwards, so a
        // directly connected slot can call back into the parser without deadlock and finds it
        // already cleared.
        QMutexLocker lock(&m_mutex);
        context = m_context;
        unparsed = m_unparsed;
        awaiting = m_awaitingReply;
        m_awaitingReply = false;
        m_context.clear();
        m_unparsed.clear();
        m_dropLogged = false;
    }
    if (_Debug()) Info(QStringLiteral("DefaultParser::FlushContext: Current context ") + context);
    // True only if no line was handled since SetCurrentContext. A second flush in a row stays
    // silent, and a partial line left behind a complete one is discarded without a signal.
    if (awaiting) {
        Info(QStringLiteral("Calling UnfinishedParse( ") + context + QStringLiteral(" , ") + unparsed +
             QStringLiteral(" )"));
        emit UnfinishedParse(context, unparsed);
    }
}

QString DefaultParser::GetUnparsedText()
{
    QMutexLocker lock(&m_mutex);
    return m_unparsed;
}

int DefaultParser::GetUnparsedLength()
{
    QMutexLocker lock(&m_mutex);
    return m_unparsed.size();
}

void DefaultParser::SetDebug(bool debug) { m_debug = debug; }

int DefaultParser::_CutLines(const QByteArray& bytes, const std::function<void(const QString&)>& handle)
{
    QStringList lines;
    {
        QMutexLocker lock(&m_mutex);
        m_unparsed += QString::fromLatin1(bytes);
        const QString crlf = QStringLiteral("\r\n");
        const int n = m_unparsed.count(crlf);
        // For "ab\r\ncd\r\nef" n is 2: "ab" and "cd" are taken, four characters are removed for
        // each, and "ef" waits for more bytes. A CR LF split between two reads is found once both
        // halves are in the buffer.
        if (n > 0) {
            const QStringList parts = m_unparsed.split(crlf);
            for (int i = 0; i < n; ++i) {
                lines << parts.at(i);
                m_unparsed.remove(0, parts.at(i).size() + 2);
            }
        }
        // Applies to the unfinished tail only, after the lines are cut: a tail of 5000 characters
        // loses its oldest 904. The drop is logged once until the next FlushContext.
        if (m_unparsed.size() > kMaxUnparsed) {
            const int dropped = m_unparsed.size() - kMaxUnparsed;
            m_unparsed.remove(0, dropped);
            if (!m_dropLogged)
                Info(QStringLiteral("Reply without line end longer than %1 characters: dropping its oldest text")
                         .arg(kMaxUnparsed));
            m_dropLogged = true;
        }
    }
    for (const QString& line : lines) {
        // Must run unlocked, because handlers such as the one in TryParseIncoming call _Context,
        // which takes the same non-recursive mutex.
        handle(line);
        QMutexLocker lock(&m_mutex);
        m_awaitingReply = false;
    }
    return lines.size();
}

bool DefaultParser::TryParseIncoming(const QByteArray& bytes)
{
    if (_Debug()) Info(QStringLiteral("DefaultParser::TryParseIncoming"));
    const int n = _CutLines(bytes, [this](const QString& line) { emit UnSuccessFulParse(_Context(), line); });
    // True means that at least one line was consumed, even an empty one, not that it was
    // understood.
    return n > 0;
}

#include "moc_DefaultParser.cpp"
