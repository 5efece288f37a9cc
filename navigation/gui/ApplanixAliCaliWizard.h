#pragma once
// The heading alignment wizard: pages for the POS heading alignment (introduction, initialising,
// pre-alignment, the countdown, calibrating, completed, error, restore outcome). It owns the
// alignment manager, forwards Start, Cancel and Commit to it and shows each state the manager
// reports; the alignment logic lives in the manager. GUI thread only.

#include <QDialog>
#include <QString>

#include <memory>

class AliCaliMan;
class QKeyEvent;
class QTimer;
struct AliCaliState;
struct OffsetsVector;

namespace Ui {
class ApplanixAliCaliWizard;
}

class ApplanixAliCaliWizard : public QDialog {
    Q_OBJECT
public:
    // countdownSeconds: the wait on the ready page before the calibration starts.
    explicit ApplanixAliCaliWizard(std::unique_ptr<AliCaliMan> manager, QWidget* parent = nullptr,
                                   int countdownSeconds = 20);
    ~ApplanixAliCaliWizard() override;

    // Set once the wizard has begun to close; a finished wizard is not shown again.
    bool IsClosing() const { return closing; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private slots:
    void _OnStateChanged(const AliCaliState* state);
    void _OnCancel();
    void _OnCommit();
    void _CloseAfter(int milliseconds);

private:
    void _ShowHeadingRms(double rms);
    void _ShowHeadingStatus(uint16_t flags);
    void _ShowResults(const OffsetsVector& updated, double updatedSeparation, const OffsetsVector& previous,
                      double previousSeparation);
    void _StartCountdown();

    Ui::ApplanixAliCaliWizard* form;
    std::unique_ptr<AliCaliMan> manager;
    QTimer* closeTimer = nullptr;
    int countdownSeconds;
    bool closing = false;
    QString windowTitleText;
};
