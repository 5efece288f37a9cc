#pragma once
// A progress bar that counts a number of seconds down by itself: a timer advances it from 0 to
// 100 percent, its text shows the seconds left in the caller's format ("%1"), and Completed is
// emitted once when the time is up. It counts down once. GUI thread only.

#include <QProgressBar>
#include <QString>

class TimedProgressBar : public QProgressBar {
    Q_OBJECT
public:
    explicit TimedProgressBar(QWidget* parent = nullptr, int intervalMs = 1000);

    void SetFormat(const QString& text) { format = text; }
    // Ignored once started. A duration that is not above zero (or not a number) completes at
    // the first tick.
    void Start(double seconds);
    bool IsRunning() const { return timerId > 0; }
    double RemainingSeconds() const;

signals:
    void Completed();

protected:
    int TimerId() const { return timerId; }
    void timerEvent(QTimerEvent* event) override;

private:
    int interval;
    int ticks = 0;
    double duration;
    int timerId = -1;
    QString format;
};
