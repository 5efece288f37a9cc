/*
 * Declares an abstract alignment manager, whose signals and slots form the whole contract with the
 * device side and the display, and one implementation driven by timers and a convergence monitor.
 * Requests leave as signals and results return through the slots, while the shared state record
 * sits in the base class. The implementation's timers need an event loop in the thread the object
 * lives in.
 */
#pragma once
// Heading alignment and calibration: the device-neutral manager and its POS MV implementation.
// The manager talks to no device: it emits requests, learns the outcome through its slots and
// hands its state record to the wizard after every change.

#include "navigation/AliCaliTypes.h"
#include "navigation/ConvergenceMonitor.h"

#include <QObject>
#include <QString>

#include <cstdint>
#include <memory>

class INSSetup;
class QTimer;
class INSStatus;

class AliCaliMan : public QObject {
    Q_OBJECT
public:
    explicit AliCaliMan(QObject* parent = nullptr) : QObject(parent) {}

    // Refers to the live record, which changes with later slots; copy it to keep a snapshot.
    const AliCaliState& State() const { return m_state; }

    virtual double GetHeadingErrorThreshold() const = 0;
    virtual bool IsCancellable() const = 0;
    virtual bool IsCommittable() const = 0;

signals:
    void InitiateCalibrationProcess(double headingErrorThreshold);
    void StartCalibration();
    void CancelCalibration();
    // Serves both the final commit and the restoring of the initial baseline after a cancellation;
    // the receiver cannot tell them apart from the argument.
    void CommitAlignment(OffsetsVector alignment);
    // Points at the manager's own record, not at a copy, and its page is reset right after the
    // emission. A queued receiver would therefore find page 0.
    void StateChanged(const AliCaliState* state);

public slots:
    virtual void OnINSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t hint) = 0;
    virtual void OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t hint) = 0;
    virtual void StartProcess() = 0;
    virtual void RequestCancellation() = 0;
    virtual void Commit() = 0;
    virtual void OnCalibrationError(QString msg) = 0;
    // Until this slot is called, heading errors are ignored and a cancellation has nothing to
    // restore.
    virtual void OnCalibrationProcessInitiated() = 0;
    // Confirms only that the calibration is stopped; restoring the old alignment may still follow.
    virtual void OnCalibrationCancelled() = 0;

protected:
    virtual void ClearPage() = 0;

    AliCaliState m_state;
};

class ApplanixAliCaliMan : public AliCaliMan {
    Q_OBJECT
public:
    // Timer intervals in milliseconds.
    struct Intervals {
        // 35 minutes to converge; the timeout message names the same figure as a constant.
        int preAlignmentMs = 2100000;
        // 30 seconds more for a calibration to begin once the errors have converged.
        int graceMs = 30000;
        // 30 minutes, counted from StartCalibration.
        int alignmentMs = 1800000;
        // 30 seconds for the device to report the initial baseline and separation again.
        int restoreMs = 30000;
        // 5 seconds between the end of the calibration and the check of the GAMS solution.
        int settleMs = 5000;
    };

    // Takes ownership of the monitor.
    ApplanixAliCaliMan(const OffsetsVector& initialBaseline, double initialSeparation, ConvergenceMonitor* monitor,
                       QObject* parent = nullptr);
    // The monitor must not be null: the constructor already asks it for the threshold.
    ApplanixAliCaliMan(const OffsetsVector& initialBaseline, double initialSeparation, ConvergenceMonitor* monitor,
                       const Intervals& intervals, QObject* parent = nullptr);
    ~ApplanixAliCaliMan() override;

    double GetHeadingErrorThreshold() const override;
    bool IsCancellable() const override;
    bool IsCommittable() const override;

public slots:
    void OnINSStatusChanged(std::shared_ptr<INSStatus> status, uint64_t hint) override;
    void OnINSSetupChanged(std::shared_ptr<INSSetup> setup, uint64_t hint) override;
    void StartProcess() override;
    void RequestCancellation() override;
    void Commit() override;
    void OnCalibrationError(QString msg) override;
    void OnCalibrationProcessInitiated() override;
    void OnCalibrationCancelled() override;

protected:
    void ClearPage() override;

private slots:
    void OnSettleTimer();
    void OnStageTimer();
    void OnAlignmentTimer();
    void OnRestoreTimer();

private:
    void EmitState();
    void GamsStep(uint16_t w);
    void HeadingRmsStep(double x);
    void RmsUpdate(double x);

    std::unique_ptr<ConvergenceMonitor> m_monitor;
    Intervals m_intervals;
    // Created when a calibration completes, unlike the other three, which exist from construction.
    // All four are children of this object and need no delete in the destructor.
    QTimer* m_settleTimer = nullptr;
    QTimer* m_stageTimer = nullptr;
    QTimer* m_alignmentTimer = nullptr;
    QTimer* m_restoreTimer = nullptr;
};
