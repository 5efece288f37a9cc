/*
 * Runs a modal dialog around two countdowns in seconds, one for each background job, and shows
 * both as bars that fill from 0 to 100. The constructor builds both parts, hides the one that does
 * not apply, works out the minimum size and starts the timer. From then on each tick takes one
 * second off both countdowns and refreshes the display. The longer countdown decides when the
 * dialog accepts by itself. Buttons and countdown all close through done, which stops the timer
 * first.
 */
#include "CustomControls/ExitDialog.h"

#include "CustomControls/StyleSheets.h"
#include "services/static/Branding.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpacerItem>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// A bar value of a progress (0 to 1), truncated and kept within the bar: a recording longer
// than the countdown would otherwise start below 0.
int BarValue(double progress)
{
    // The small addition makes up for rounding: with 240 of 300 s left, 1 - 0.8 comes out just
    // under 0.2, and a bare floor would show 19 instead of 20.
    const int value = int(std::floor(progress * 100.0 + 1e-9));
    return std::clamp(value, 0, 100);
}

}  // namespace

ExitDialog::ExitDialog(bool insLogging, double remainingRecordingSeconds, QWidget* parent, int tickIntervalMs)
    : QDialog(parent),
      m_insRemaining(insLogging ? kInsLoggingSeconds : 0.0),
      // A time that is no finite number counts as nothing left to record.
      m_recordingRemaining(std::isfinite(remainingRecordingSeconds) ? remainingRecordingSeconds : 0.0),
      m_timer(new QTimer(this))
{
    setObjectName(QStringLiteral("ExitDialog"));
    setWindowTitle(tr("Ongoing Data Collection"));
    setWindowModality(Qt::ApplicationModal);
    resize(320, 211);
    setMinimumSize(320, 40);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::MinimumExpanding);
    setWindowIcon(QIcon(Branding::GetWindowIcon()));
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
    setStyleSheet(StyleSheets::DialogStyle());

    auto* layout = new QVBoxLayout(this);
    const double minutes = kInsLoggingSeconds / 60.0;
    // 300 s give 5.0 and so the text "5"; a length of 90 s would give "1.5".
    const QString minutesText =
        minutes == std::floor(minutes) ? QString::number(int(minutes)) : QString::number(minutes, 'f', 1);
    m_insLabel = new QLabel(
        tr("INS logging is ongoing. It should ideally be continued for %1 minutes after ending the survey.")
            .arg(minutesText),
        this);
    m_insLabel->setObjectName(QStringLiteral("insLabel"));
    m_insLabel->setTextFormat(Qt::PlainText);
    m_insLabel->setWordWrap(true);
    layout->addWidget(m_insLabel);
    m_insProgressBar = new QProgressBar(this);
    m_insProgressBar->setObjectName(QStringLiteral("insProgressBar"));
    m_insProgressBar->setValue(0);
    layout->addWidget(m_insProgressBar);
    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_recLabel = new QLabel(tr("Delayed heave is being recorded in the background."), this);
    m_recLabel->setObjectName(QStringLiteral("recLabel"));
    m_recLabel->setWordWrap(true);
    layout->addWidget(m_recLabel);
    m_recProgressBar = new QProgressBar(this);
    m_recProgressBar->setObjectName(QStringLiteral("recProgressBar"));
    m_recProgressBar->setValue(0);
    layout->addWidget(m_recProgressBar);
    layout->addItem(new QSpacerItem(20, 10, QSizePolicy::Minimum, QSizePolicy::Expanding));

    m_countdownLabel =
        new QLabel(tr("The application will automatically exit in %1 minutes and %2 seconds."), this);
    m_countdownLabel->setObjectName(QStringLiteral("countdownLabel"));
    m_countdownLabel->setWordWrap(true);
    layout->addWidget(m_countdownLabel);

    m_buttonBox = new QDialogButtonBox(QDialogButtonBox::Abort | QDialogButtonBox::Ignore, Qt::Horizontal, this);
    m_buttonBox->setObjectName(QStringLiteral("buttonBox"));
    // In Qt, Ignore has the accept role and Abort the reject role, so this relabelled button
    // arrives through the box's accepted signal.
    QPushButton* exitNow = m_buttonBox->button(QDialogButtonBox::Ignore);
    exitNow->setText(tr("Exit now"));
    exitNow->setDefault(true);
    layout->addWidget(m_buttonBox);
    connect(m_buttonBox, &QDialogButtonBox::accepted, this, &ExitDialog::accept);
    connect(m_buttonBox, &QDialogButtonBox::rejected, this, &ExitDialog::reject);

    // Each refresh overwrites the label's text, so the pattern with %1 and %2 has to be kept apart
    // from it.
    m_countdownTemplate = m_countdownLabel->text();

    // Hidden widgets take no room in the layout, so visibility must be settled before the sizes
    // below are measured.
    m_insLabel->setVisible(insLogging);
    m_insProgressBar->setVisible(insLogging);
    adjustSize();
    const bool recording = m_recordingRemaining > 0.0;
    m_recLabel->setVisible(recording);
    m_recProgressBar->setVisible(recording);
    adjustSize();
    // 320 x 40 is a floor only: the texts, bars and buttons shown keep the height they need at the
    // narrowest width.
    const int narrowest = std::max(320, layout->totalMinimumSize().width());
    // The word-wrapped labels need more lines as the dialog narrows, so the height is asked for at
    // the narrowest width.
    const int least = layout->hasHeightForWidth() ? layout->totalHeightForWidth(narrowest)
                                                  : layout->totalMinimumSize().height();
    setMinimumSize(narrowest, std::max(40, least));

    m_timer->setSingleShot(false);
    m_timer->setInterval(tickIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &ExitDialog::_Tick);
    // Finishing here would be undone by the exec() that follows, so a dialog with nothing left
    // to wait for shows a countdown of zero and accepts at its first tick.
    _Update(false);
    m_timer->start();
}

ExitDialog::~ExitDialog() { m_timer->stop(); }

// QDialog's accept and reject both end here, as does the countdown. The timer stops before the
// base class closes the dialog and emits its signals, so no later tick can finish it again.
void ExitDialog::done(int result)
{
    m_timer->stop();
    QDialog::done(result);
}

void ExitDialog::_Tick()
{
    // A timeout that still arrives after the stop must neither count nor finish the dialog a
    // second time.
    if (!m_timer->isActive())
        return;
    // Both run on past zero: the shorter one goes negative while the longer one still counts, and
    // BarValue holds its bar at 100.
    m_insRemaining -= 1.0;
    m_recordingRemaining -= 1.0;
    _Update(true);
}

void ExitDialog::_Update(bool mayFinish)
{
    // For example, 60 ticks after a start with 300 s and 120 s, 240 s and 60 s are left: the bars
    // show 20 and 60, and the text says 4 minutes and 0 seconds.
    m_insProgressBar->setValue(BarValue(1.0 - m_insRemaining / kInsLoggingSeconds));
    m_recProgressBar->setValue(BarValue(1.0 - m_recordingRemaining / kRecordingSeconds));

    const double remaining = std::max(m_insRemaining, m_recordingRemaining);
    if (!(remaining > 0.0) && mayFinish) {
        done(QDialog::Accepted);
        return;
    }
    // The upper bound keeps the conversion to an integer in range for a huge recording time; the
    // lower one shows zero when nothing is left at the start.
    const qint64 seconds = qint64(std::clamp(remaining, 0.0, 1e12));
    m_countdownLabel->setText(m_countdownTemplate.arg(seconds / 60).arg(seconds % 60));
}

#include "moc_ExitDialog.cpp"
