#pragma once
// The parser that understands nothing: every complete line is reported as not parsed. The
// Sidus parsers derive from it and interpret the lines of their models.

#include "SettingsPanelControls/PeripheralControl/ICommunicationParser.h"

#include <QMutex>
#include <QStringList>

#include <atomic>
#include <functional>

class DefaultParser : public ICommunicationParser {
    Q_OBJECT
public:
    // Received text not yet cut into lines is kept up to this many characters; older text is
    // dropped, so an endless stream without line ends cannot grow memory.
    static constexpr int kMaxUnparsed = 4096;

    explicit DefaultParser(QObject* parent = nullptr);
    ~DefaultParser() override;

    bool TryParseIncoming(const QByteArray& bytes) override;
    void SetCurrentContext(const QString& context) override;
    void FlushContext() override;
    QString GetUnparsedText() override;
    int GetUnparsedLength() override;
    void SetDebug(bool debug) override;

protected:
    // Appends the bytes (Latin-1) to the unparsed text, then hands every complete line to
    // handle, in order, removing it and clearing awaiting reply. Returns the number of lines.
    int _CutLines(const QByteArray& bytes, const std::function<void(const QString&)>& handle);
    bool _Debug() const { return m_debug.load(); }
    QString _Context() const;

private:
    mutable QMutex m_mutex;
    QString m_unparsed;
    QString m_context;
    bool m_awaitingReply = false;
    bool m_dropLogged = false;
    std::atomic<bool> m_debug{false};
};
