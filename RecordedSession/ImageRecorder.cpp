/*
 * Runs a recording session from start to stop and passes the packets to be stored to the thread
 * manager, which does the writing. StartRecording sets up the session and its run folder, starts
 * the manager, saves the session information and only then raises m_recording, the flag that lets
 * sonar setups through. Writer failures come back on the writer's thread, where the flag is
 * dropped, and are reported later on this object's thread. The tag set and the last Applanix
 * packet have a mutex each.
 */
#include "RecordedSession/ImageRecorder.h"

#include "RecordedSession/SystemComponentsInfo.h"
#include "model/SonarSetup.h"
#include "navigation/records/ApplanixDataDefinitions.h"
#include "services/ConfigurationFiles.h"
#include "services/SettingsStore.h"

#include <QDir>

#include <log4cpp/Category.hh>

#include <stdexcept>

namespace {
log4cpp::Category& s_imageRecorderLog = log4cpp::Category::getInstance("ImageRecorder");

// Registering the type under this name lets Qt carry the session pointer through queued signals.
// It runs during static initialisation, before a recorder made in main can emit.
const int s_sessionTypeId = qRegisterMetaType<std::shared_ptr<RecordedSession>>("std::shared_ptr<RecordedSession>");

// Fixed-width text fields of the Applanix information block (offset, width).
struct Field {
    // Written in front of the value, with its equals sign included.
    const char* label;
    // Counted in bytes from the start of the raw information block.
    std::size_t offset;
    std::size_t size;
};
// The last three fields adjoin: 132 + 80 = 212 and 212 + 80 = 292. The order here is the order of
// the lines in the description.
constexpr Field kApplanixFields[] = {
    {"System version=", ApplanixDataDefinitions::ApplanixInfo::kSystemVersionOffset, 120},
    {"Primary GPS version=", 132, 80},
    {"Secondary GPS version=", 212, 80},
    {"Options=", 292, 80},
};

// Runs the body and returns its result, logging a std::exception with the given signature before
// passing it on. Guarded calls nest, so one failure can be logged several times: an error while
// saving the first setup is logged by _SaveSonarSetup, _OnSonarSetupChanged and StartRecording in
// turn. Exceptions of other types pass through unlogged.
template <class F>
auto Guarded(const char* signature, F body) -> decltype(body())
{
    try {
        return body();
    } catch (const std::exception& e) {
        s_imageRecorderLog.error(std::string("Error in ") + signature + " : " + e.what());
        // The bare throw keeps the original exception type; throwing e would cut it down to
        // std::exception.
        throw;
    }
}
}  // namespace

// The session information starts as an empty object, not null, because StartRecording dereferences
// it even when UpdateCurrentSessionInfo was never called.
ImageRecorder::ImageRecorder(QObject* parent, std::chrono::milliseconds backgroundLifetime,
                             std::chrono::milliseconds pollInterval)
    : QObject(parent),
      m_manager(new ZelkFileThreadManager(this, backgroundLifetime, pollInterval)),
      m_sessionInfo(std::make_shared<SessionInfo>())
{
    (void)s_sessionTypeId;
    connect(m_manager, &ZelkFileThreadManager::BackgroundRecordingStopped, this, [](const QString& file) {
        s_imageRecorderLog.notice("Recording delayed heave stopped. Closed file " + file.toStdString());
    });
    // On the failing writer's thread: the flag drops at once, the signals follow on ours.
    connect(m_manager, &ZelkFileThreadManager::RecordingError, this, [this](const QString& error) {
        // A failure outside the current recording leaves the flag alone, because the left side is
        // false and the exchange is skipped. The exchange returns the old value, so of several
        // failures only the first sees true, and none does after StopRecording has cleared the
        // flag.
        const bool stopped = m_manager->HasCurrentRecordingFailed() && m_recording.exchange(false);
        // The values are captured by copy because the lambda runs later, from this object's event
        // loop.
        QMetaObject::invokeMethod(this, [this, error, stopped] { _OnWriterError(error, stopped); }, Qt::QueuedConnection);
    }, Qt::DirectConnection);
}

void ImageRecorder::_OnWriterError(const QString& error, bool stopped)
{
    s_imageRecorderLog.error("Recording failed: " + error.toStdString());
    // Sent before the error signal, so by the time listeners learn of the error they already know
    // that the recording has ended.
    if (stopped) emit RecordingStopped(m_session, m_hostName);
    emit RecordingError(error);
}

ImageRecorder::~ImageRecorder() = default;

// Builds one CRLF-terminated line per table entry. The block must reach at least byte 372, the end
// of the last field.
std::string ImageRecorder::DescribeApplanixInfo(const ApplanixDataDefinitions::ApplanixInfo& info)
{
    std::string text;
    const char* bytes = reinterpret_cast<const char*>(info.GetData());
    for (const Field& f : kApplanixFields) {
        text += f.label;
        // Copies the full width without stopping at a zero byte, so padding goes into the text
        // too: the options line is always 8 + 80 + 2 = 90 characters.
        text.append(bytes + f.offset, f.size);
        text += "\r\n";
    }
    return text;
}

// Hands out a copy made under the lock, so the caller can use the packet while a newer one
// replaces the member.
APPLANIX_INFO_PACKET ImageRecorder::_LastApplanixInfo() const
{
    std::lock_guard<std::mutex> lock(m_applanixMutex);
    return m_lastApplanixInfo;
}

void ImageRecorder::_ProcessApplanixInfo(const APPLANIX_INFO_PACKET& packet)
{
    {
        // The inner block releases the mutex before the manager is called. The packet is
        // remembered even while nothing is recorded, so that a later start can include it.
        std::lock_guard<std::mutex> lock(m_applanixMutex);
        m_lastApplanixInfo = packet;
    }
    m_manager->AddPacket(packet);
}

void ImageRecorder::_ProcessSonarSetup(const SETUP_PACKET& packet)
{
    // A setup is stored only during a recording, but it is sent to the outputs either way.
    if (m_recording && packet) _OnSonarSetupChanged(packet->GetData());
    SendToOutputs(packet);
}

// Takes the recording information by value because the component list may be added to below. A
// failure before the flag is raised leaves m_recording false, so a new attempt is not turned away.
void ImageRecorder::StartRecording(const std::vector<std::shared_ptr<ISonarSetup>>& setups, RecordingInfo info)
{
    Guarded("void ImageRecorder::StartRecording(const std::vector<std::shared_ptr<ISonarSetup>>&, RecordingInfo)", [&] {
        if (m_recording) return;
        {
            std::lock_guard<std::mutex> lock(m_tagsMutex);
            // Tags left from the previous session would make TagScan reject new tags on the same
            // ping numbers.
            m_tags.clear();
        }
        // Fetched once, so the component text and the packet added further down describe the same
        // information.
        const APPLANIX_INFO_PACKET applanix = _LastApplanixInfo();
        if (applanix && applanix->GetData()) {
            if (!info.systemComponentsInfo) info.systemComponentsInfo = std::make_unique<SystemComponentsInfo>();
            info.systemComponentsInfo->Add(unsigned(SystemComponentsType::ApplanixInfo),
                                           DescribeApplanixInfo(*applanix->GetData()));
        }
        m_session = std::shared_ptr<RecordedSession>(info.CreateSession());
        m_sessionFolderPath = m_session->CurrentFolderPath();
        m_runNumber = 0;
        m_runFolderPath = QString("%1/%2").arg(m_sessionFolderPath).arg(m_runNumber.load());
        if (!QDir(m_runFolderPath).exists() && !QDir().mkpath(m_runFolderPath)) {
            emit RecordingStopped(m_session, m_hostName);
            s_imageRecorderLog.error("Can not write to folder: " + m_runFolderPath.toStdString());
        }
        const std::string file = info.GetZqmFilePath(m_runFolderPath.toStdString()).string();
        m_manager->StartRecording(file, setups, info);
        _SaveSessionInfo(*m_sessionInfo);
        emit SessionInfoChanged(m_sessionInfo);

        // Must come before the setup is stored, since _OnSonarSetupChanged returns at once while
        // the flag is down.
        m_recording = true;
        if (!setups.empty()) _OnSonarSetupChanged(setups.front());
        m_manager->BeginRecording();
        // This packet arrived before the start, so it is added again for the new recording.
        if (applanix) m_manager->AddPacket(applanix);
        emit RecordingStarted(m_session, m_hostName);
        s_imageRecorderLog.notice("Recording started to " + m_sessionFolderPath.toStdString());
    });
}

// Does not check whether a recording runs, so the stop signal is emitted even when idle; Shutdown
// checks first.
void ImageRecorder::StopRecording(bool forcibly)
{
    Guarded("void ImageRecorder::StopRecording(bool)", [&] {
        // Lowered first so that setups arriving during the stop are no longer stored.
        m_recording = false;
        if (forcibly)
            m_manager->StopAllRecordings();
        else
            m_manager->StopRecording();
        emit RecordingStopped(m_session, m_hostName);
        s_imageRecorderLog.notice(std::string("Recording stopped") +
                      (forcibly ? " forcibly" : ". Recording delayed heave continued."));
    });
}

void ImageRecorder::_OnSonarSetupChanged(const std::shared_ptr<ISonarSetup>& setup)
{
    Guarded("void ImageRecorder::_OnSonarSetupChanged(std::shared_ptr<ISonarSetup>)", [&] {
        if (!m_recording || !setup) return;
        s_imageRecorderLog.info("Store current sonar configuration for session " +
                    (m_session ? m_session->GetRecordingId() : std::string()) + "/" +
                    std::to_string(m_runNumber.load()));
        _SaveSonarSetup(setup);
    });
}

void ImageRecorder::_SaveSonarSetup(const std::shared_ptr<ISonarSetup>& setup)
{
    Guarded("void ImageRecorder::_SaveSonarSetup(std::shared_ptr<ISonarSetup>)", [&] {
        // The packet gets its own copy, and scan numbers of zero or below are not carried over to
        // it.
        auto copy = std::make_shared<SonarSetup>(setup);
        if (setup->GetOldStartScan() > 0) copy->SetOldStartScan(setup->GetOldStartScan());
        // The stop scan is read through the concrete class; for another ISonarSetup implementation
        // the cast gives null and the step is skipped.
        if (const auto* held = dynamic_cast<const SonarSetup*>(setup.get()))
            if (held->GetOldStopScan() > 0) copy->SetOldStopScan(held->GetOldStopScan());
        m_manager->AddPacket(std::make_shared<SonarSetupPacket>(copy, SonarSetupPacket::kAllChanged));
    });
}

void ImageRecorder::_SaveSessionInfo(const SessionInfo& info)
{
    Guarded("void ImageRecorder::_SaveSessionInfo(const SessionInfo&)", [&] {
        const QString path = QString("%1/SessionInfo.ini").arg(m_sessionFolderPath);
        SettingsPtr store = OpenIniFile(path);
        ConfigurationFiles::_WriteSessionInfo(store.get(), &info);
        // QSettings delays its writes, so the status is meaningful for the file only after this
        // call.
        store->sync();
        if (store->status() != QSettings::NoError)
            throw std::runtime_error("Writing " + path.toStdString() + " failed");
    });
}

void ImageRecorder::UpdateCurrentSessionInfo(std::shared_ptr<SessionInfo> info)
{
    // Ignoring null keeps m_sessionInfo safe to dereference in StartRecording.
    if (!info) return;
    m_sessionInfo = std::move(info);
    // Before the first session there is no folder, so the information is just held until
    // StartRecording saves it. Stopping does not reset m_session, so a later update still rewrites
    // the last session's file.
    if (m_session) _SaveSessionInfo(*m_sessionInfo);
    emit SessionInfoChanged(m_sessionInfo);
}

double ImageRecorder::GetRecordingTimeRemaining() { return m_manager->GetRecordingTimeRemaining(); }

void ImageRecorder::Shutdown()
{
    // The manager is stopped in either case, but the stop signal goes out only if a recording was
    // running.
    if (m_recording) StopRecording(true);
    m_manager->StopAll();
}

void ImageRecorder::TagScan(TAG_INFO tag)
{
    if (!tag) return;
    {
        // One tag per ping, as a played recording lists them: a second one is never written.
        std::lock_guard<std::mutex> lock(m_tagsMutex);
        // If ping 120 has a tag, a different tag for ping 120 throws, while one with the same
        // identifier passes.
        for (const TAG_INFO& t : m_tags)
            if (t->GetPingNumber() == tag->GetPingNumber() && !t->SameIdentifier(*tag))
                throw std::runtime_error("Ping " + std::to_string(tag->GetPingNumber()) +
                                         " already has a tag: the new tag was not saved");
    }
    // Called before the set is changed, so an exception here leaves the tag out of the set.
    m_manager->TagScan(tag);
    std::lock_guard<std::mutex> lock(m_tagsMutex);
    m_tags.insert(std::move(tag));
}

void ImageRecorder::ModifyTag(TAG_INFO tag)
{
    Guarded("void ImageRecorder::ModifyTag(TAG_INFO)", [&] {
        if (!tag) return;
        // The recording is changed first; when it refuses, the set keeps the old tag.
        if (!m_manager->ModifyTag(tag))
            throw std::runtime_error("No open recording holds the tag of ping " + std::to_string(tag->GetPingNumber()));
        std::lock_guard<std::mutex> lock(m_tagsMutex);
        for (auto it = m_tags.begin(); it != m_tags.end(); ++it)
            if ((*it)->SameIdentifier(*tag)) {
                // Erasing invalidates the iterator, so the loop has to end here.
                m_tags.erase(it);
                break;
            }
        // Also reached when no match was found, so a tag known only to the recording joins the
        // set.
        m_tags.insert(tag);
    });
}

bool ImageRecorder::DeleteTag(TAG_INFO) { throw std::logic_error("Not Implemented"); }

TagInfoSet ImageRecorder::GetAllTags()
{
    // The lock covers the copying; the caller then walks its own set without it.
    std::lock_guard<std::mutex> lock(m_tagsMutex);
    return m_tags;
}

ZELK_PING_TIME ImageRecorder::GetCurrentPingTime() { return m_manager->GetCurrentPingTime(); }

#include "moc_ImageRecorder.cpp"
