#pragma once
// Updates the firmware of one sonar head over its web interface: uploads the package to the
// upgrade CGI as a multipart form, follows the head's output, retries a failed upgrade, asks the
// head to reboot, waits for its restart and confirms that it answers discovery again (the
// discovery replies come in through OnSonarFound; DiscoveryWanted asks the owner to keep
// discovery running meanwhile). Every end of an update emits UpdateFinished. GUI thread only.
// Log category "FirmwareUpdater".

#include "Engine/SonarInfo.h"

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QProgressDialog>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;
class QNetworkReply;
class QPushButton;
class QTimer;

class FirmwareUpdater : public QObject {
    Q_OBJECT
public:
    static constexpr const char* kPackageName = "zelk-fw.tar.gz";

    // The waits after the reboot request; parameters so that tests need not wait a minute.
    struct Timings {
        int rebootWaitMs = 60000;
        int rebootTickMs = 500;
        int retryDelayMs = 1000;
        int confirmDeadlineMs = 3000;  // for a discovery reply once the reboot wait is over
        // The longest an upgrade reply may run before the update is given up.
        int replyDeadlineMs = 15 * 60 * 1000;
    };
    // The reply lines the label keeps, and how often it is laid out at most.
    static constexpr int kLabelLines = 40;
    static constexpr int kLabelUpdateMs = 100;

    explicit FirmwareUpdater(QObject* parent = nullptr);

    void SetTimings(const Timings& timings) { m_timings = timings; }
    // Refused (logged) while an update is active.
    void UpdateFirmware(const SonarInfo& sonar);
    bool IsActive() const { return m_active; }
    QProgressDialog* Progress() const { return m_progress; }
    // The progress bar value after the given number of reply lines.
    static int LineProgress(int lines);
    // How often the label was laid out so far.
    int LabelUpdates() const { return m_labelUpdates; }

signals:
    void UpdateFinished();
    // True while the restart waits for a discovery reply of the head, false once it no longer does.
    void DiscoveryWanted(bool wanted);

public slots:
    void OnFileUploaded(QNetworkReply* reply);
    // A discovery reply (any head); the one from the updated head's address confirms its restart.
    void OnSonarFound(std::shared_ptr<SonarInfo> sonar);

private slots:
    void _UpgradeSonar();
    void _OnReplyData();
    void _OnUploadProgress(qint64 sent, qint64 total);
    void _OnRebootWait();
    void _updateCancelled();
    void _ShowLabel();
    void _OnReplyDeadline();

private:
    void _CreateProgress();
    void _RetryUpload();
    void _RebootSonar();
    void _ConfirmRestart();
    void _EndConfirmation(const std::shared_ptr<SonarInfo>& answer);
    void _Finish();
    void _End();
    void _Log(const QString& text);
    void _SetProgress(int value, int maximum);
    void _StartFinishedTimer();
    void _StopTimers();
    void _Box(bool critical, const QString& title, const QString& text);

    bool m_active = false;
    QString m_labelText;
    QStringList m_labelLines;
    bool m_labelPending = false;
    int m_labelUpdates = 0;
    QPointer<QTimer> m_labelTimer;
    QPointer<QTimer> m_replyDeadline;
    QString m_headAddress;
    QString m_sonarId;
    QPointer<QNetworkReply> m_uploadReply;
    QPointer<QNetworkReply> m_rebootReply;
    QPointer<QProgressDialog> m_progress;
    QPointer<QTimer> m_finishTimer;
    QPointer<QTimer> m_retryTimer;
    QPointer<QPushButton> m_cancelButton;
    QString m_firmwareLocation;
    int m_retries = 0;
    int m_lines = 0;
    QPointer<QNetworkAccessManager> m_manager;
    QPointer<QTimer> m_rebootTimer;
    QPointer<QTimer> m_confirmTimer;
    bool m_confirming = false;
    bool m_headShuttingDown = false;
    QString m_replyTail;  // the end of the previous read: a marker may be split over two reads
    QElapsedTimer m_rebootClock;
    Timings m_timings;
};
