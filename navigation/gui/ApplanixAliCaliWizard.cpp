/*
 * Shows the manager's state as wizard pages and turns button clicks into requests to the manager.
 * Start goes straight to the manager, while Cancel and Commit first mark the window as busy. Pages
 * change only when the manager reports a state, and each report also refreshes the figures and
 * messages, whichever page is in front. The end of the countdown starts the calibration without a
 * further click. Closing runs through _CloseAfter, at once or after a delay in which the dialog
 * takes no input.
 */
#include "navigation/gui/ApplanixAliCaliWizard.h"

#include "ui_ApplanixAliCaliWizard.h"

#include "navigation/AliCaliMan.h"
#include "navigation/AliCaliTypes.h"
#include "services/static/Branding.h"

#include <QIcon>
#include <QKeyEvent>
#include <QMessageBox>
#include <QTimer>

#include <algorithm>
#include <cmath>

namespace {

// NaN and infinity become "N/A°"; otherwise the decimals are fixed, so 0.12345 with 3 decimals
// gives "0.123°".
QString Degrees(double value, int decimals)
{
    if (!std::isfinite(value))
        return QStringLiteral("N/A°");
    return QStringLiteral("%1°").arg(value, 0, 'f', decimals);
}

}  // namespace

ApplanixAliCaliWizard::ApplanixAliCaliWizard(std::unique_ptr<AliCaliMan> m, QWidget* parent, int seconds)
    : QDialog(parent), form(new Ui::ApplanixAliCaliWizard), manager(std::move(m)), countdownSeconds(seconds)
{
    // Creates the widgets, so everything below that uses the form has to come after it.
    form->setupUi(this);
    // No narrower than it opens: narrower, the error page's list wraps beyond the height its
    // layout gives it and its last lines are cut.
    setMinimumSize(size());
    setWindowIcon(QIcon(Branding::GetWindowIcon()));
    form->stackedWidget->setStyleSheet(QStringLiteral("QPushButton{font-size: 20px; font-weight: bold}"));
    form->warningMessageLabel->hide();
    form->countdownProgressBar->SetFormat(tr("Heading calibration will begin in %1 seconds"));
    // Connected directly to the manager: the bar's completion is itself the start signal.
    connect(form->countdownProgressBar, &TimedProgressBar::Completed, manager.get(), &AliCaliMan::StartCalibration);
    form->stackedWidget->setCurrentWidget(form->introPage);
    form->targetErrorValueLabel->setText(Degrees(manager->GetHeadingErrorThreshold(), 1));

    connect(form->startButton, &QPushButton::clicked, manager.get(), &AliCaliMan::StartProcess);
    // These buttons share _OnCancel, which does nothing while the manager reports that it cannot
    // be cancelled. The close buttons among them therefore do not close the dialog themselves:
    // that follows when the manager reports page 8.
    for (QPushButton* cancel : {form->cancelButton, form->cancelButton_2, form->cancelButton_3, form->cancelButton_4,
                                form->cancelCalibrationButton, form->closeButton,
                                form->retryRestorePreviousValuesButton})
        connect(cancel, &QPushButton::clicked, this, &ApplanixAliCaliWizard::_OnCancel);
    connect(form->commitButton, &QPushButton::clicked, this, &ApplanixAliCaliWizard::_OnCommit);
    // clicked(false): the dialog closes at once.
    connect(form->discardPreviousValuesButton, &QPushButton::clicked, this, &ApplanixAliCaliWizard::_CloseAfter);
    connect(manager.get(), &AliCaliMan::StateChanged, this, &ApplanixAliCaliWizard::_OnStateChanged);

    // Takes the close and help buttons off the title bar, so that the wizard is left through its
    // own buttons.
    setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) &
                   ~(Qt::WindowCloseButtonHint | Qt::WindowContextHelpButtonHint));
    // Kept because cancelling and committing append a suffix; building on the current title would
    // pile the suffixes up.
    windowTitleText = windowTitle();
}

// The manager goes first: its destruction ends its connections, so no state can arrive once the
// form is deleted.
ApplanixAliCaliWizard::~ApplanixAliCaliWizard()
{
    manager.reset();
    delete closeTimer;
    delete form;
}

// A null state is ignored. A page number without a case, 0 included, leaves the current page in
// front but still refreshes the values below.
void ApplanixAliCaliWizard::_OnStateChanged(const AliCaliState* state)
{
    if (!state)
        return;
    switch (state->page) {
    case 1:
        form->stackedWidget->setCurrentWidget(form->introPage);
        break;
    case 2:
        form->stackedWidget->setCurrentWidget(form->initializingPage);
        break;
    case 3:
        form->stackedWidget->setCurrentWidget(form->prepareForCalibrationPage);
        break;
    case 4:
        form->stackedWidget->setCurrentWidget(form->readyToCalibratePage);
        // Begins the wait whose end starts the calibration.
        _StartCountdown();
        break;
    case 5:
        form->stackedWidget->setCurrentWidget(form->calibratingPage);
        break;
    case 6:
        form->stackedWidget->setCurrentWidget(form->errorPage);
        break;
    case 7:
        form->stackedWidget->setCurrentWidget(form->calibrationCompletePage);
        break;
    case 8:
        form->stackedWidget->setCurrentWidget(form->cancellationConfirmationPage);
        // After a started process the confirmation stays for 2 s to be read; otherwise there was
        // nothing to undo and the dialog closes at once.
        _CloseAfter(state->processInitiated ? 2000 : 0);
        break;
    case 9:
        form->stackedWidget->setCurrentWidget(form->cancellationFailedPage);
        break;
    default:
        break;
    }
    // The wait cursor set by Cancel or Commit stays through reports with page 0 and ends with the
    // first one that names a page.
    if (state->page != 0)
        setCursor(Qt::ArrowCursor);

    _ShowHeadingRms(state->headingRms);
    // The manager reports values outside 0..100 (a rising error gives a negative percentage);
    // the bar would ignore them and keep a stale value.
    form->headingRMSDecreaseProgressBar->setValue(std::clamp(int(state->progress), 0, 100));
    form->warningMessageLabel->setVisible(state->rmsIncreasing);
    form->warningMessageLabel->setText(state->warningText);
    form->errorMessageLabel->setText(state->failureText);
    _ShowHeadingStatus(state->gamsStatus);
    _ShowResults(state->baseline, state->separation, state->initialBaseline, state->initialSeparation);
}

// The same figure appears in several labels, so all are set together and none shows an older
// value.
void ApplanixAliCaliWizard::_ShowHeadingRms(double rms)
{
    const QString text = Degrees(rms, 3);
    for (QLabel* label : {form->rmsValueLabel, form->rmsValueLabel_2, form->rmsValueLabel_3, form->rmsValueLabel_10,
                          form->rmsValueLabel_11})
        label->setText(text);
}

// The masks overlap, so the test with the most bits must come first: 0x70 would also pass the two
// tests below. 0x50 is ready online, and 0x60 lacks bit 0x10 and counts as ready offline. Without
// bit 0x40 the label keeps its last text.
void ApplanixAliCaliWizard::_ShowHeadingStatus(uint16_t flags)
{
    QString text;
    if ((flags & 0x70) == 0x70)
        text = tr("Heading Alignment Online");
    else if ((flags & 0x50) == 0x50)
        text = tr("Heading Alignment Ready Online");
    else if (flags & 0x40)
        text = tr("Heading Alignment Ready Offline");
    if (!text.isEmpty())
        form->calibrationCompletedLabel->setText(text);
}

// The vector is x forward, y starboard, z down, but the list starts with starboard; keep each
// label with its component when reordering.
void ApplanixAliCaliWizard::_ShowResults(const OffsetsVector& updated, double updatedSeparation,
                                         const OffsetsVector& previous, double previousSeparation)
{
    auto items = [](const OffsetsVector& v, double separation) {
        return QStringLiteral("<li>Stbd: %1</li>").arg(v.y, 0, 'f', 2) +
               QStringLiteral("<li>Fwd: %1</li>").arg(v.x, 0, 'f', 2) +
               QStringLiteral("<li>Down: %1</li>").arg(v.z, 0, 'f', 2) +
               QStringLiteral("<li>Separation: %1</li>").arg(separation, 0, 'f', 2);
    };
    form->messageLabel->setText(QStringLiteral("<p>Updated values (m):</p><ul>") + items(updated, updatedSeparation) +
                                QStringLiteral("</ul><p>Previous values (m):</p><ul>") +
                                items(previous, previousSeparation) + QStringLiteral("</ul>"));
}

void ApplanixAliCaliWizard::_StartCountdown()
{
    form->countdownProgressBar->Start(countdownSeconds);
}

// Only asks for the cancellation; the outcome arrives later as a state with page 8 or 9.
void ApplanixAliCaliWizard::_OnCancel()
{
    if (!manager->IsCancellable())
        return;
    setCursor(Qt::WaitCursor);
    setWindowTitle(windowTitleText + tr(" - Cancelling..."));
    form->calibratingStatusLabel->setText(tr("Cancelling..."));
    manager->RequestCancellation();
}

// Both buttons are disabled before the manager is called, so a commit can be neither repeated nor
// cancelled from this page. The dialog then closes after 2 s without waiting for a reported
// result.
void ApplanixAliCaliWizard::_OnCommit()
{
    setCursor(Qt::WaitCursor);
    setWindowTitle(windowTitleText + tr(" - Committing..."));
    form->calibratingStatusLabel->setText(tr("Committing..."));
    form->commitButton->setEnabled(false);
    form->cancelButton_4->setEnabled(false);
    manager->Commit();
    _CloseAfter(2000);
}

// The latest delayed call counts: it deletes the timer of an earlier one, so a second call after
// 1.5 s closes 2 s from then. Zero or less closes at once.
void ApplanixAliCaliWizard::_CloseAfter(int milliseconds)
{
    closing = true;
    if (milliseconds <= 0) {
        close();
        return;
    }
    auto* timer = new QTimer(this);
    timer->setSingleShot(true);
    delete closeTimer;
    closeTimer = timer;
    connect(timer, &QTimer::timeout, this, &QWidget::close);
    timer->start(milliseconds);
    // Blocks input until the timer closes the window.
    setEnabled(false);
}

// QDialog would reject itself on Escape, so the key is handled here and not passed on.
void ApplanixAliCaliWizard::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Escape) {
        QDialog::keyPressEvent(event);
        return;
    }
    // Escape never closes the wizard by itself.
    event->accept();
    if (!manager->IsCancellable())
        return;
    QMessageBox question(QMessageBox::Question, tr("Confirm cancellation"),
                         tr("Are you sure you want to cancel and restore previous alignment?"),
                         QMessageBox::Yes | QMessageBox::No, this);
    question.setDefaultButton(QMessageBox::NoButton);
    // The manager keeps working while the question is open; _OnCancel therefore asks again whether
    // cancelling is still possible.
    if (question.exec() == QMessageBox::Yes)
        _OnCancel();
}

#include "moc_ApplanixAliCaliWizard.cpp"
