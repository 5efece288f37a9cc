#pragma once
// The "Known Sonars List" page of the connection dialog: the table of heads, the choice of one to
// three of them with their roles, connect and disconnect requests, factory defaults, heads added
// by address, renaming and removal, the details box, the restart over telnet and the local
// simulator. Owns the table model and, while discovery runs, the detector on its own thread.
// GUI thread only. Log category "ConnectionManagementView".

#include "Engine/SonarInfo.h"

#include <QMessageBox>
#include <QWidget>

#include <functional>
#include <memory>

class AvailableSonarsModel;
class QHostAddress;
class QLabel;
class QProcess;
class QPushButton;
class QTableView;
class SonarDetector;

namespace zelk_gui_facade {
class Veduru;
}

class ConnectionManagementView : public QWidget {
    Q_OBJECT
public:
    // What the confirmations warn about. Until the facade offers these queries, the owner sets
    // a source; without one nothing is recording and no INS logging runs.
    struct RecordingActivity {
        bool recordingSonarData = false;
        double delayedHeaveSecondsLeft = 0.0;  // what delayed-heave recording still needs
        bool posPacLogging = false;
    };
    // The waits of the telnet restart (ms).
    struct RebootTimings {
        int replyWindowMs = 5000;
        int finalWaitMs = 4000;
        int afterCommandMs = 2000;
    };

    explicit ConnectionManagementView(QWidget* parent = nullptr);
    ~ConnectionManagementView() override;

    void SetRecordingActivitySource(std::function<RecordingActivity()> source);
    // The warning texts read the facade's selected bathymetric sonar; only a weak reference is kept.
    void SetVeduru(const std::shared_ptr<zelk_gui_facade::Veduru>& veduru);
    void SetRebootTimings(const RebootTimings& timings) { m_rebootTimings = timings; }
    void StartSonarDetection();
    void StopSonarDetection();
    void SetDisconnectEnabled(bool enabled);
    // Asks as the Disconnect button does (warning about recordings) and emits DisconnectSonars
    // unless the user aborts.
    void ConfirmDisconnect() { _DisconnectSonars(); }
    // Before something else closes every connection (a new connection, a firmware update): asks
    // the Disconnect question when a recording, delayed heave or POSPac logging would end.
    // False when the user aborts; true at once when nothing would end.
    bool ConfirmClosingRecordings();

    AvailableSonarsModel* Model() const { return m_model; }
    // Keeps the list at least as wide as its column headers, in the fonts the view has now.
    void FitListToHeaders();
    bool IsDetecting() const { return m_detector != nullptr; }
    bool IsSimulatorRunning() const { return m_virloProcess && m_kestroProcess; }
    // The discovery responder's reply text of the simulated head.
    static QString SimulatorReply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void RequestConnection(std::shared_ptr<ConnectionRequest> request);
    void DisconnectSonars();
    // Every reply discovery parses, on the GUI thread.
    void SonarFound(std::shared_ptr<SonarInfo> sonar);

private slots:
    void _OnSelectionChanged();
    void _RequestConnection();
    void _DisconnectSonars();
    void _SetFactoryDefaults();
    void _AddSonarManually();
    void _EditSonarName();
    void _RemoveSelectedSonar();
    void _ShowContextMenu(const QPoint& position);
    void _ShowSelectedSonarDetails();
    void _RestartSelectedSonar();
    void _ToggleSimulator();
    // True when the reboot command went out over the head's telnet shell.
    bool _RebootSonar(const QString& ipAddress);

private:
    QMessageBox::StandardButton _AskQuestion(const QString& title, const QString& text);
    QString _DelayedHeaveWarning() const;
    QString _PosPacLoggingWarning() const;
    void _ProbeAndAddSonar(const QHostAddress& address);
    // A discovery reply: the one from the address added by hand is remembered.
    void _OnProbeReply(const std::shared_ptr<SonarInfo>& sonar);
    std::shared_ptr<SonarInfo> _GetSelectedSonar() const;
    void _ShowDetails(const std::shared_ptr<SonarInfo>& sonar);
    bool _StartSimulator();
    void _SeedSimulatorRegisters(const QString& device);
    // A push button's minimum width from its polished font and size hint, for its longest text:
    // the style sheet's min-width would let a narrow layout cut the text.
    void _FitButtonText(QPushButton* button);
    void _StopSimulator();

    QLabel* m_connectionMessageLabel;
    QPushButton* m_removeButton;
    QTableView* m_sonarListView;
    QPushButton* m_addSonarButton;
    QPushButton* m_removeSonarButton;
    QPushButton* m_editSonarButton;
    QPushButton* m_disconnectButton;
    QPushButton* m_sonarSimulator;
    QPushButton* m_connectButton;

    AvailableSonarsModel* m_model;
    SonarDetector* m_detector = nullptr;
    QString m_probedAddress;  // added by hand, its reply not yet in
    QProcess* m_virloProcess = nullptr;
    QProcess* m_kestroProcess = nullptr;
    std::function<RecordingActivity()> m_activitySource;
    RebootTimings m_rebootTimings;
};
