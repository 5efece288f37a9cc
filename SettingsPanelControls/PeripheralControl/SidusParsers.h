#pragma once
// The reply parsers of the Sidus SS109 and SS350 units. Each owns a calibration of its own for
// the conversion of counts into degrees.

#include "SettingsPanelControls/PeripheralControl/DefaultParser.h"

#include <memory>

class SidusCommandHelper;

class SidusSS109Parser : public DefaultParser {
    Q_OBJECT
public:
    explicit SidusSS109Parser(QObject* parent = nullptr);
    ~SidusSS109Parser() override;

    // The result of the last complete line; false without one.
    bool TryParseIncoming(const QByteArray& bytes) override;

private:
    int _SplitOnNewLine(const QByteArray& bytes, bool& lastResult);
    bool _TryParse(const QString& line);

    std::shared_ptr<SidusCommandHelper> m_helper;
};

class SidusSS350Parser : public DefaultParser {
    Q_OBJECT
public:
    explicit SidusSS350Parser(QObject* parent = nullptr);
    ~SidusSS350Parser() override;

    // True once at least one complete line was handled, interpreted or not.
    bool TryParseIncoming(const QByteArray& bytes) override;

    // "Status: " + "Ready, " or "Not Ready, " + the name of the error code.
    static QString _StatusText(unsigned char status);
    // Finds "/0", status, payload, ETX in the line.
    static bool _SplitReply(const QString& line, unsigned char& status, QString& payload);

private:
    bool _TryParse(const QString& line, QString& report);

    std::shared_ptr<SidusCommandHelper> m_helper;
};
