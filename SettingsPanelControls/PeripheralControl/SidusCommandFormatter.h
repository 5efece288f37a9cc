#pragma once
// The command sets of the Sidus SS109 and SS350 units.

#include "SettingsPanelControls/PeripheralControl/ICommandFormatter.h"

#include <memory>

class SidusCommandHelper;

// The texts the formatters return for operations a model does not have. They are no commands:
// the terminal shows them instead of sending them.
extern const char kSidusNoHomeText[];          // "No Home for ss109"
extern const char kSidusNotImplementedText[];  // "Command not Implemented " CR LF
bool IsUnsupportedSidusCommand(const QString& text);

class SidusSS109CommandFormatter : public ICommandFormatter {
public:
    explicit SidusSS109CommandFormatter(std::shared_ptr<SidusCommandHelper> helper);

    QString JogForward(int motor) const override;
    QString JogBackward(int motor) const override;
    QString Stop(int motor) const override;
    QString MoveToAngle(int motor, double degrees) const override;
    QString QueryAngle(int motor) const override;
    QString SetSpeed(int motor, int speed) const override;
    QString QuerySpeed(int motor) const override;
    QString EngageBrake(int motor) const override;
    QString ReleaseBrake(int motor) const override;
    QString Home(int motor) const override;

    // "#" (pan) or "$" (tilt), device, mnemonic, value (at least four digits), access, "\r\n".
    static QString FormatSS109Frame(int motor, const QString& device, const QString& mnemonic, int value,
                                    const QString& access);

private:
    std::shared_ptr<SidusCommandHelper> m_helper;
};

class SidusSS350CommandFormatter : public ICommandFormatter {
public:
    explicit SidusSS350CommandFormatter(std::shared_ptr<SidusCommandHelper> helper);

    QString JogForward(int motor) const override;
    QString JogBackward(int motor) const override;
    QString Stop(int motor) const override;
    QString MoveToAngle(int motor, double degrees) const override;
    QString QueryAngle(int motor) const override;
    QString SetSpeed(int motor, int speed) const override;
    QString QuerySpeed(int motor) const override;
    QString EngageBrake(int motor) const override;
    QString ReleaseBrake(int motor) const override;
    QString Home(int motor) const override;

    // "/1" (pan) or "/2" (tilt), letter, value as unsigned 32 bits (at least four digits),
    // suffix, "\r\n".
    static QString FormatSS350Frame(int motor, const QString& letter, int value, const QString& suffix);

private:
    std::shared_ptr<SidusCommandHelper> m_helper;
};
