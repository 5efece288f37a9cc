#pragma once
// Shown when the main window closes while INS logging runs or a recording is still completed in
// the background: counts down, then accepts by itself; "Exit now" accepts at once, "Abort"
// rejects. INS logging is given 300 s from the dialog's start, the background recording its
// remaining time (at most 150 s). GUI thread only.

#include <QDialog>
#include <QString>

class QDialogButtonBox;
class QLabel;
class QProgressBar;
class QTimer;

class ExitDialog : public QDialog
{
    Q_OBJECT
public:
    static constexpr int kDefaultTickMs = 1000;
    static constexpr double kInsLoggingSeconds = 300.0;
    static constexpr double kRecordingSeconds = 150.0;

    // Each tick counts one second, whatever its interval.
    ExitDialog(bool insLogging, double remainingRecordingSeconds, QWidget* parent = nullptr,
               int tickIntervalMs = kDefaultTickMs);
    ~ExitDialog() override;

    // Stops the countdown, then closes with the result.
    void done(int result) override;

private slots:
    void _Tick();

private:
    // Sets the bars and the countdown; with mayFinish, a countdown at zero accepts the dialog.
    void _Update(bool mayFinish);

    double m_insRemaining;        // seconds
    double m_recordingRemaining;  // seconds
    QString m_countdownTemplate;
    QTimer* m_timer;
    QLabel* m_insLabel;
    QProgressBar* m_insProgressBar;
    QLabel* m_recLabel;
    QProgressBar* m_recProgressBar;
    QLabel* m_countdownLabel;
    QDialogButtonBox* m_buttonBox;
};
