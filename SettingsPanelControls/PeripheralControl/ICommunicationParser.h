#pragma once
// A reply parser of the serial worker: it keeps the command in flight as its context, collects
// the received text, cuts it into lines at CR LF and reports what the lines mean. The parse
// operations run on the worker's messaging thread; the signals reach the terminal queued.

#include <QObject>
#include <QString>
#include <QVariant>

class ICommunicationParser : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    ~ICommunicationParser() override = default;

    // True when a complete reply was handled.
    virtual bool TryParseIncoming(const QByteArray& bytes) = 0;
    virtual void SetCurrentContext(const QString& context) = 0;
    virtual void FlushContext() = 0;
    virtual QString GetUnparsedText() = 0;
    virtual int GetUnparsedLength() = 0;
    virtual void SetDebug(bool debug) = 0;

signals:
    void UnfinishedParse(QString context, QString data);
    void UnSuccessFulParse(QString context, QString data);
    void SuccessfulParse(QString context, QString data, QString message);
    void ParsedValue(QString hint, QVariant value);
};
