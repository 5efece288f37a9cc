/*
 * Runs the export of a recording's bathymetry grid to the database, with PardoProcessor doing the
 * work and its signals passed on unchanged. SetRecording opens the file and announces its ping
 * range; StartExport then obtains the database password, hands the open file to the processor and
 * runs it before returning. The password wait spins a nested event loop, so other calls can arrive
 * while StartExport is still on the stack. The running flag turns away a second start, and the
 * shared wait state lets CancelExport end the wait.
 */
#include "remote/GridDbExporter.h"

#include "RecordedSession/ZelkFileDecorator.h"
#include "model/BathyPoints.h"
#include "remote/PardoProcessor.h"
#include "remote/PostgresWriter.h"
#include "services/CredentialStore.h"
#include "services/FilePath.h"

#include <QEventLoop>
#include <QPointer>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <exception>
#include <optional>

namespace {
log4cpp::Category& GridDbExporterLog() { return log4cpp::Category::getInstance("GridDbExporter"); }
}  // namespace

// Shared between StartExport, the password callback and the notice timer. Shared ownership lets an
// answer that comes after a cancel still write to live memory, and the QPointer is null once the
// local loop is gone, so such an answer quits nothing.
struct GridDbExporter::PasswordWait {
    bool answered = false;
    bool cancelled = false;
    bool told = false;  // Waiting was emitted
    std::optional<QString> password;
    QPointer<QEventLoop> loop;
};

QString GridDbExporter::StoreWaitText() { return QStringLiteral("The password store does not answer: the export waits"); }

GridDbExporter::GridDbExporter(IBranchProvider* context, int storeWaitMs)
    : m_processor(std::make_unique<PardoProcessor>(context)), m_storeWaitMs(storeWaitMs)
{
    connect(m_processor.get(), &PardoProcessor::UpdateProgress, this, &GridDbExporter::UpdateProgress);
    connect(m_processor.get(), &PardoProcessor::ExportStatus, this, &GridDbExporter::ExportStatus);
    connect(m_processor.get(), &PardoProcessor::Done, this, &GridDbExporter::Done);
    connect(m_processor.get(), &PardoProcessor::ExportFailed, this, &GridDbExporter::ExportFailed);
}

GridDbExporter::~GridDbExporter() = default;

QString GridDbExporter::GetClosingNote() const { return m_processor->GetClosingNote(); }

bool GridDbExporter::_Open()
{
    m_file = std::make_unique<ZelkFileDecorator>();
    if (m_file->Open(m_path.toStdString(), true))
        return true;
    GridDbExporterLog().error("Cannot open the recording " + m_path.toStdString());
    // A null file tells StartExport to try opening the recording again.
    m_file.reset();
    return false;
}

void GridDbExporter::SetRecording(const QString& path)
{
    m_path = path;
    m_processor->SetGridLineName(GetGrandparentFolderName(path).toStdString());
    // First above last stands for an empty range, and it is what listeners get when the file does
    // not open, holds no bathymetry or has an unreadable end record.
    uint32_t first = 1, last = 0;  // empty
    try {
        if (_Open()) {
            const int64_t count = m_file->GetBathyCount();
            if (count > 0) {
                // Records are indexed from 0: with 5 of them, numbers 4 and 0 are read. The range
                // is taken from these two alone, and both must be present.
                const auto lastRecord = m_file->ReadBathy(int(count - 1));
                const auto firstRecord = m_file->ReadBathy(0);
                if (firstRecord && lastRecord) {
                    first = uint32_t(firstRecord->GetPingNumber());
                    last = uint32_t(lastRecord->GetPingNumber());
                }
            } else {
                GridDbExporterLog().warn("The recording " + path.toStdString() + " holds no bathymetry");
            }
        }
    } catch (const std::exception& e) {
        GridDbExporterLog().error("Cannot read the ping range of " + path.toStdString() + ": " + e.what());
        // An exception may come after first was already set, so both are put back to the empty
        // range.
        first = 1;
        last = 0;
    }
    emit PingNumber(first, last);
}

void GridDbExporter::StartExport(int first, int last, double gridSize)
{
    // Needed although the call blocks: events handled in the nested loop may call StartExport
    // again.
    if (m_running) {
        GridDbExporterLog().error("GridDbExporter::StartExport: an export is running");
        return;
    }
    // The processor takes the file; a later start opens the recording again.
    if (!m_file && !_Open()) {
        emit ExportStatus(false);
        emit ExportFailed(QStringLiteral("The recording %1 could not be opened").arg(m_path));
        return;
    }
    m_running = true;
    // The password first, off this thread: a store may not answer for long. Events are
    // processed meanwhile, as during the export.
    {
        auto wait = std::make_shared<PasswordWait>();
        m_wait = wait;
        ReadSecretOffThread(GridDatabasePasswordKey(), this, [wait](std::optional<QString> password) {
            wait->answered = true;
            wait->password = std::move(password);
            if (wait->loop)
                wait->loop->quit();
        });
        QEventLoop loop;
        wait->loop = &loop;
        QTimer told;
        told.setSingleShot(true);
        connect(&told, &QTimer::timeout, this, [this, wait] {
            if (wait->answered || wait->cancelled)
                return;
            wait->told = true;
            GridDbExporterLog().warn(StoreWaitText().toStdString());
            emit Waiting(StoreWaitText());
        });
        // The notice appears only if the store is slow; an answer within m_storeWaitMs stops the
        // timer before it fires.
        told.start(m_storeWaitMs);
        // If the answer is already there, its quit had no loop to act on, and exec would then wait
        // with nothing left to end it.
        if (!wait->answered && !wait->cancelled)
            loop.exec();
        // From here on CancelExport finds no wait and goes to the processor instead.
        m_wait.reset();
        told.stop();
        // The empty text takes back the notice, so it is sent only if one was shown. After a
        // cancel without an answer, ExportStatus(false) follows instead.
        if (wait->told && wait->answered)
            emit Waiting(QString());
        // Also covers a loop that ended for some other reason without an answer. No ExportFailed
        // is sent, as a cancel is not an error, and m_file stays open for the next start.
        if (wait->cancelled || !wait->answered) {
            GridDbExporterLog().info("The grid export was cancelled while waiting for the password store");
            m_running = false;
            emit ExportStatus(false);
            return;
        }
        SetGridDatabasePassword(wait->password);
    }
    // Leaves m_file null, which makes the next StartExport reopen the recording from m_path.
    m_processor->SetFile(std::move(m_file));
    m_processor->SetBinSize(gridSize);
    m_processor->SetPingRange(first, last);
    bool ran = false;
    QString error;
    try {
        ran = m_processor->Process();
        error = m_processor->GetError();
    } catch (const std::exception& e) {
        GridDbExporterLog().error(std::string("GridDbExporter::StartExport: ") + e.what());
        error = QString::fromStdString(e.what());
    }
    // Reached after an exception too, since the catch above does not return; otherwise later
    // starts would be refused.
    m_running = false;
    // Covers a false result and an exception alike. When Process returns true, the outcome is left
    // to the processor's own forwarded signals.
    if (!ran) {
        GridDbExporterLog().error("GridDbExporter::StartExport: the grid processing did not run");
        emit ExportStatus(false);
        emit ExportFailed(QStringLiteral("The grid export did not run: %1")
                              .arg(error.isEmpty() ? QStringLiteral("unknown error") : error));
    }
}

void GridDbExporter::CancelExport()
{
    // The local copy keeps the wait state alive while it is used. The flag is set before the quit,
    // so StartExport sees the cancel when its loop returns, and also if the loop has not started
    // yet.
    if (const std::shared_ptr<PasswordWait> wait = m_wait) {
        wait->cancelled = true;
        if (wait->loop)
            wait->loop->quit();
        return;
    }
    m_processor->Cancel();
}

#include "moc_GridDbExporter.cpp"
