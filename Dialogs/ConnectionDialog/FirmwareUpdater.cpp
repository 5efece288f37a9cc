#include "Dialogs/ConnectionDialog/FirmwareUpdater.h"

#include "Engine/SonarInfoManager.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHttpMultiPart>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QProgressDialog>
#include <QPushButton>
#include <QTextDocumentFragment>
#include <QTimer>
#include <QUrl>

#include <log4cpp/Category.hh>

#include <algorithm>

namespace {
log4cpp::Category& FirmwareUpdaterLog() { return log4cpp::Category::getInstance("FirmwareUpdater"); }

constexpr int kReplyTailLength = 64;

// Whether the marker ends inside the new text (the tail in front of it is the previous read's end).
bool MarkerEndsIn(const QString& tailAndText, int tailLength, const QString& marker)
{
    return tailAndText.indexOf(marker, std::max(0, tailLength - marker.size() + 1)) >= 0;
}
}  // namespace

FirmwareUpdater::FirmwareUpdater(QObject* parent)
    : QObject(parent), m_manager(new QNetworkAccessManager(this)), m_rebootTimer(new QTimer(this))
{
    m_finishTimer = new QTimer(this);
    m_retryTimer = new QTimer(this);
    // A burst of reply lines lays the label out once per period, not once per line.
    m_labelTimer = new QTimer(this);
    m_labelTimer->setSingleShot(true);
    m_labelTimer->setInterval(kLabelUpdateMs);
    connect(m_labelTimer, &QTimer::timeout, this, [this] {
        if (m_labelPending) {
            _ShowLabel();
            m_labelTimer->start();
        }
    });
    m_replyDeadline = new QTimer(this);
    m_replyDeadline->setSingleShot(true);
    connect(m_replyDeadline, &QTimer::timeout, this, &FirmwareUpdater::_OnReplyDeadline);
    m_confirmTimer = new QTimer(this);
    m_confirmTimer->setSingleShot(true);
    connect(m_confirmTimer, &QTimer::timeout, this, [this] { _EndConfirmation(nullptr); });
}

int FirmwareUpdater::LineProgress(int lines) { return std::min(99, lines < 25 ? 2 * lines : 3 * lines); }

void FirmwareUpdater::UpdateFirmware(const SonarInfo& sonar)
{
    if (m_active) {
        FirmwareUpdaterLog().warn("Firmware update of %s refused: an update of %s runs", sonar.GetIpAddress().toUtf8().constData(),
                   m_headAddress.toUtf8().constData());
        return;
    }
    m_labelText.clear();
    m_labelLines.clear();
    m_retries = 0;
    m_lines = 0;
    m_active = true;
    m_headAddress = sonar.GetIpAddress();
    m_sonarId = sonar.GetSonarId();
    const SettingsPtr factory = OpenSonarKindFactorySettings(sonar);
    m_firmwareLocation = GetFirmwareFolder();
    if (factory) {
        factory->beginGroup(QStringLiteral("Firmware"));
        m_firmwareLocation = factory->value(QStringLiteral("fw_location"), GetFirmwareFolder()).toString();
        factory->endGroup();
    }
    _CreateProgress();
    _UpgradeSonar();
}

void FirmwareUpdater::_CreateProgress()
{
    FirmwareUpdaterLog().info("FirmwareUpdater::_CreateProgress");
    m_progress = new QProgressDialog(QStringLiteral("Starting update"), QStringLiteral("Cancel"), 0, 100,
                                     qobject_cast<QWidget*>(parent()));
    m_progress->setAttribute(Qt::WA_DeleteOnClose);
    m_progress->setWindowTitle(QStringLiteral("Firmware Update"));
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    m_cancelButton = new QPushButton(QStringLiteral("Cancel"));
    m_progress->setCancelButton(m_cancelButton);
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignLeft);
    label->setTextFormat(Qt::PlainText);
    m_progress->setLabel(label);
    connect(m_progress, &QProgressDialog::canceled, this, &FirmwareUpdater::_updateCancelled);
    m_progress->show();
}

void FirmwareUpdater::_UpgradeSonar()
{
    FirmwareUpdaterLog().info("FirmwareUpdater::_UpgradeSonar");
    if (!m_active) return;
    if (m_retries == 0) {
        m_labelText.clear();
        m_labelLines.clear();
    }
    if (m_progress) m_progress->setCancelButtonText(QStringLiteral("Close"));

    const QString package =
        m_firmwareLocation.isEmpty() ? QString() : QDir(m_firmwareLocation).filePath(QString::fromLatin1(kPackageName));
    if (package.isEmpty() || !QFileInfo(package).isFile()) {
        _Box(true, QStringLiteral("Firmware Update"),
             QStringLiteral("Firmware update failed!\n\nNo valid firmware updater found."));
        _End();
        return;
    }
    _Log(QStringLiteral("DSP update file found"));
    auto* file = new QFile(package, this);
    if (!file->open(QIODevice::ReadOnly)) {
        _Log(QStringLiteral("Cannot read ") + package + QStringLiteral(": ") + file->errorString());
        delete file;
        _Box(true, QStringLiteral("Firmware Update"),
             QStringLiteral("Firmware update failed!\n\nNo valid firmware updater found."));
        _End();
        return;
    }
    connect(m_manager, &QNetworkAccessManager::finished, this, &FirmwareUpdater::OnFileUploaded, Qt::UniqueConnection);

    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader,
                   QStringLiteral("form-data; name=\"file\"; filename=\"%1\"").arg(QString::fromLatin1(kPackageName)));
    part.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/x-gzip"));
    part.setBodyDevice(file);
    file->setParent(multipart);
    multipart->append(part);

    const QUrl url(QStringLiteral("http://") + m_headAddress + QStringLiteral("/cgi-bin/upgrade.cgi"));
    _Log(QStringLiteral("Upload file"));
    m_headShuttingDown = false;
    m_replyTail.clear();
    m_uploadReply = m_manager->post(QNetworkRequest(url), multipart);
    multipart->setParent(m_uploadReply);
    connect(m_uploadReply, &QNetworkReply::readyRead, this, &FirmwareUpdater::_OnReplyData);
    connect(m_uploadReply, &QNetworkReply::uploadProgress, this, &FirmwareUpdater::_OnUploadProgress);
    m_replyDeadline->start(m_timings.replyDeadlineMs);
}

void FirmwareUpdater::_OnReplyDeadline()
{
    QNetworkReply* reply = m_uploadReply;
    if (!m_active || !reply) return;
    m_uploadReply = nullptr;
    reply->abort();
    reply->deleteLater();
    const QString seconds = QString::number(m_timings.replyDeadlineMs / 1000.0);
    FirmwareUpdaterLog().error("The upgrade reply of %s did not end within %s s", m_headAddress.toUtf8().constData(),
                seconds.toUtf8().constData());
    _Log(QStringLiteral("The sonar's upgrade reply did not end within ") + seconds + QStringLiteral(" s."));
    _Box(true, QStringLiteral("Firmware Update"),
         QStringLiteral("Firmware update failed!\n\nThe sonar's upgrade reply did not end within ") + seconds +
             QStringLiteral(" s.\n\nPlease power cycle the sonar system."));
    _End();
}

void FirmwareUpdater::_OnReplyData()
{
    auto* reply = qobject_cast<QNetworkReply*>(sender());
    if (!reply || reply != m_uploadReply) return;
    const QString text = QString::fromUtf8(reply->readAll());
    const QString joined = m_replyTail + text;
    const int tail = m_replyTail.size();
    m_replyTail = joined.right(kReplyTailLength);
    if (MarkerEndsIn(joined, tail, QStringLiteral("Shutting down KESTRO server")) ||
        MarkerEndsIn(joined, tail, QStringLiteral("Stopping watchdog")))
        m_headShuttingDown = true;
    if (MarkerEndsIn(joined, tail, QStringLiteral("Upload Successful"))) m_retries = 0;
    if (MarkerEndsIn(joined, tail, QStringLiteral("UPGRADE FAILURE"))) _RetryUpload();
    for (const QString& piece : text.split(QLatin1Char('\n'))) {
        const QString trimmed = piece.trimmed();
        if (trimmed.isEmpty()) continue;
        const QString plain = QTextDocumentFragment::fromHtml(trimmed).toPlainText();
        if (plain.isEmpty()) continue;
        if (m_retries == 0) ++m_lines;
        _Log(plain);
        _SetProgress(LineProgress(m_lines), 100);
    }
}

void FirmwareUpdater::_OnUploadProgress(qint64 sent, qint64 total)
{
    if (total > 0) {
        if (m_retries == 0) _SetProgress(static_cast<int>(static_cast<double>(sent) / static_cast<double>(total) * 100.0), 100);
        return;
    }
    _Log(QStringLiteral("File uploaded!"));
    _Log(QStringLiteral("Upgrade... please wait!"));
    _SetProgress(100, 100);
}

void FirmwareUpdater::OnFileUploaded(QNetworkReply* reply)
{
    // Only the current upload ends here: aborted attempts and the reboot request have their own ends.
    if (!reply || reply != m_uploadReply) return;
    m_uploadReply = nullptr;
    m_replyDeadline->stop();
    reply->deleteLater();
    if (!m_active) return;
    _SetProgress(100, 100);
    m_retries = 0;
    if (reply->error() != QNetworkReply::NoError) {
        _Log(reply->errorString());
        _Box(true, QStringLiteral("Firmware Update Error"),
             QStringLiteral("Failed to update the firmware\n\nPlease power cycle the sonar system."));
        _End();
        return;
    }
    if (m_headShuttingDown) {
        _RebootSonar();
        return;
    }
    _Log(QStringLiteral("The sonar did not confirm the upgrade."));
    _Box(true, QStringLiteral("Firmware Update"),
         QStringLiteral("Firmware update failed!\n\nThe sonar did not confirm the upgrade.\n\nPlease power cycle the sonar system."));
    _End();
}

void FirmwareUpdater::_RetryUpload()
{
    if (m_retryTimer && m_retryTimer->isActive()) return;
    if (QNetworkReply* reply = m_uploadReply) {
        m_uploadReply = nullptr;
        reply->abort();
        reply->deleteLater();
    }
    ++m_retries;
    if (m_retries <= 4) {
        delete m_retryTimer;
        m_retryTimer = new QTimer(this);
        m_retryTimer->setSingleShot(true);
        connect(m_retryTimer, &QTimer::timeout, this, &FirmwareUpdater::_UpgradeSonar);
        m_retryTimer->start(m_timings.retryDelayMs);
        return;
    }
    _Box(true, QStringLiteral("Firmware Update"),
         QStringLiteral("Firmware update failed!!!!!!!\n\nPlease power cycle the sonar system."));
    _End();
}

void FirmwareUpdater::_RebootSonar()
{
    if (m_rebootTimer && m_rebootTimer->isActive()) return;
    m_headShuttingDown = false;
    _Log(QStringLiteral("Restarting..."));
    auto* multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
    QHttpPart part;
    part.setHeader(QNetworkRequest::ContentDispositionHeader, QStringLiteral("form-data; value=\"Reboot\";"));
    multipart->append(part);
    const QUrl url(QStringLiteral("http://") + m_headAddress + QStringLiteral("/cgi-bin/reboot.cgi"));
    m_rebootReply = m_manager->post(QNetworkRequest(url), multipart);
    multipart->setParent(m_rebootReply);
    QNetworkReply* reboot = m_rebootReply;
    connect(reboot, &QNetworkReply::finished, this, [reboot] {
        // The head may drop the link while it goes down; the restart is judged by discovery.
        if (reboot->error() != QNetworkReply::NoError)
            FirmwareUpdaterLog().warn("Reboot request: %s", reboot->errorString().toUtf8().constData());
        reboot->deleteLater();
    });
    m_rebootClock.start();
    m_rebootTimer->setSingleShot(false);
    disconnect(m_rebootTimer, nullptr, this, nullptr);
    connect(m_rebootTimer, &QTimer::timeout, this, &FirmwareUpdater::_OnRebootWait);
    m_rebootTimer->start(std::min(m_timings.rebootTickMs, std::max(1, m_timings.rebootWaitMs)));
}

void FirmwareUpdater::_OnRebootWait()
{
    const qint64 elapsedNs = m_rebootClock.nsecsElapsed();
    const int maximum = std::max(1, (m_timings.rebootWaitMs + 999) / 1000);
    _SetProgress(std::min(maximum, static_cast<int>(elapsedNs / 1000000000)), maximum);
    if (elapsedNs < static_cast<qint64>(m_timings.rebootWaitMs) * 1000000) return;
    m_rebootTimer->stop();
    _ConfirmRestart();
}

void FirmwareUpdater::_ConfirmRestart()
{
    _Log(QStringLiteral("Waiting for the sonar to answer..."));
    m_confirming = true;
    m_confirmTimer->start(std::max(1, m_timings.confirmDeadlineMs));
    emit DiscoveryWanted(true);
}

void FirmwareUpdater::OnSonarFound(std::shared_ptr<SonarInfo> sonar)
{
    if (!m_confirming || !m_active || !sonar || sonar->GetIpAddress() != m_headAddress) return;
    _EndConfirmation(sonar);
}

void FirmwareUpdater::_EndConfirmation(const std::shared_ptr<SonarInfo>& answer)
{
    if (!m_confirming) return;
    m_confirming = false;
    m_confirmTimer->stop();
    emit DiscoveryWanted(false);
    if (!m_active) return;  // cancelled meanwhile
    _Finish();
    if (answer) {
        // The stored record keeps its address and takes the firmware the head now reports.
        SonarInfo stored;
        if (SonarInfoManager::ReadSonarInfo(m_sonarId, &stored)) {
            stored.SetReportedFirmware(answer->GetValue(SonarInfo::FwDsp), answer->GetValue(SonarInfo::FwFpga));
            SonarInfoManager::AddSonarToFile(std::make_shared<SonarInfo>(stored));
        }
        _Box(false, QStringLiteral("Firmware Update"), QStringLiteral("Updating firmware succeeded! \n\n"));
    } else {
        _Log(QStringLiteral("The sonar did not answer after the restart."));
        _Box(true, QStringLiteral("Firmware Update"),
             QStringLiteral("The update could not be confirmed: the sonar did not answer after the restart.\n\n"
                            "Please power cycle the sonar system."));
    }
    _StartFinishedTimer();
}

void FirmwareUpdater::_StartFinishedTimer()
{
    if (m_finishTimer && m_finishTimer->isActive()) return;
    delete m_finishTimer;
    m_finishTimer = new QTimer(this);
    m_finishTimer->setSingleShot(true);
    connect(m_finishTimer, &QTimer::timeout, this, &FirmwareUpdater::UpdateFinished);
    m_finishTimer->start(500);
}

void FirmwareUpdater::_Finish()
{
    _ShowLabel();
    if (m_progress) {
        m_progress->setCancelButtonText(QStringLiteral("Close"));
        disconnect(m_progress, &QProgressDialog::canceled, this, &FirmwareUpdater::_updateCancelled);
        connect(m_progress, &QProgressDialog::canceled, m_progress, &QWidget::close, Qt::UniqueConnection);
    }
    m_active = false;
}

void FirmwareUpdater::_End()
{
    _StopTimers();
    _Finish();
    _StartFinishedTimer();
}

void FirmwareUpdater::_StopTimers()
{
    if (m_retryTimer) m_retryTimer->stop();
    if (m_rebootTimer) m_rebootTimer->stop();
    if (m_replyDeadline) m_replyDeadline->stop();
    if (m_confirming) {
        m_confirming = false;
        m_confirmTimer->stop();
        emit DiscoveryWanted(false);
    }
}

void FirmwareUpdater::_updateCancelled()
{
    FirmwareUpdaterLog().info("FirmwareUpdater::_updateCancelled");
    if (!m_active) return;
    _StopTimers();
    for (QPointer<QNetworkReply>* pointer : {&m_uploadReply, &m_rebootReply}) {
        if (QNetworkReply* reply = *pointer) {
            *pointer = nullptr;
            reply->abort();
        }
    }
    m_headShuttingDown = false;
    _Finish();
    _Log(QStringLiteral("Update cancelled!"));
    _Box(true, QStringLiteral("Firmware Update"),
         QStringLiteral("Firmware update cancelled!\n\nPlease power cycle the sonar system."));
    _StartFinishedTimer();
}

void FirmwareUpdater::_Log(const QString& text)
{
    FirmwareUpdaterLog().info("%s", text.toUtf8().constData());
    if (m_retries != 0) return;
    // The label keeps the last lines; it is laid out at once, then at most once per period.
    m_labelLines.append(text);
    if (m_labelLines.size() > kLabelLines) m_labelLines.erase(m_labelLines.begin(), m_labelLines.end() - kLabelLines);
    m_labelPending = true;
    if (!m_labelTimer->isActive()) {
        _ShowLabel();
        m_labelTimer->start();
    }
}

void FirmwareUpdater::_ShowLabel()
{
    if (!m_labelPending) return;
    m_labelPending = false;
    m_labelText.clear();
    for (const QString& line : qAsConst(m_labelLines)) m_labelText += line + QStringLiteral("\r\n");
    if (!m_progress) return;
    m_progress->setLabelText(m_labelText);
    ++m_labelUpdates;
}

void FirmwareUpdater::_SetProgress(int value, int maximum)
{
    if (!m_progress) return;
    m_progress->setMaximum(maximum);
    m_progress->setValue(value);
}

void FirmwareUpdater::_Box(bool critical, const QString& title, const QString& text)
{
    _ShowLabel();
    QMessageBox box(critical ? QMessageBox::Critical : QMessageBox::Information, title, text, QMessageBox::Ok,
                    m_progress);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
}

#include "moc_FirmwareUpdater.cpp"
