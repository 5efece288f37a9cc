#include "CustomControls/TimedProgressBar.h"

#include <QTimerEvent>

#include <cmath>
#include <cstdint>
#include <limits>

TimedProgressBar::TimedProgressBar(QWidget* parent, int intervalMs)
    : QProgressBar(parent), interval(intervalMs > 0 ? intervalMs : 1000),
      duration(std::numeric_limits<double>::quiet_NaN())
{
    setRange(0, 100);
    setValue(0);
}

void TimedProgressBar::Start(double seconds)
{
    if (IsRunning())
        return;
    duration = seconds * 1000.0;
    timerId = startTimer(interval, Qt::PreciseTimer);
    setTextVisible(true);
    setAlignment(Qt::AlignCenter);
}

double TimedProgressBar::RemainingSeconds() const { return (duration - double(ticks) * interval) / 1000.0; }

void TimedProgressBar::timerEvent(QTimerEvent* event)
{
    if (event->timerId() != timerId || timerId <= 0) {
        QProgressBar::timerEvent(event);
        return;
    }
    ++ticks;
    const double elapsed = double(uint32_t(interval) * uint32_t(ticks) * 100u);
    // A duration that is not positive, or not a number, is over at once.
    const bool over = !(duration > 0.0) || elapsed >= duration * 100.0;
    const double percent = over ? 100.0 : elapsed / duration;
    setValue(int(std::min(percent, 100.0)));
    const double remaining = std::max(0.0, std::isfinite(RemainingSeconds()) ? RemainingSeconds() : 0.0);
    setFormat(QString(format).replace(QLatin1String("%1"), QString::number(remaining, 'f', 0)));
    if (percent >= 100.0) {
        killTimer(timerId);
        emit Completed();
    }
}

#include "moc_TimedProgressBar.cpp"
