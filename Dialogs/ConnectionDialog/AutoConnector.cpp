#include "Dialogs/ConnectionDialog/AutoConnector.h"

#include "Dialogs/ConnectionDialog/SonarDetector.h"
#include "Engine/SonarInfoManager.h"
#include "model/ThreadedObject.h"
#include "services/SettingsKeys.h"

#include <QHostAddress>

#include <log4cpp/Category.hh>

namespace {
// How long the connector waits for a remembered head's discovery reply.
constexpr quint16 kProbeMs = 1000;
}  // namespace

AutoConnector::AutoConnector() : QObject(nullptr)
{
    for (const LastUsedSonar& sonar : ReadLastUsedSonars()) m_rememberedSonars.push_back({sonar.sonarId, sonar.privilege});
    m_probe = [](const QString& address) { return SonarDetector::ProbeAddress(QHostAddress(address), kProbeMs); };
    m_thread = new ThreadedObject(this, QStringLiteral("AutoConnectorThread"));
    connect(m_thread, &ThreadedObject::ThreadStarted, this, &AutoConnector::_OnThreadStarted, Qt::DirectConnection);
}

AutoConnector::~AutoConnector() = default;

void AutoConnector::Start()
{
    // One attempt per connector: a second show request while it runs starts nothing.
    if (m_started) return;
    m_started = true;
    m_thread->StartThread();
}

void AutoConnector::StopThread() { m_thread->StopThread(); }

std::shared_ptr<ConnectionRequest> AutoConnector::BuildRequest(const std::vector<RememberedSonar>& sonars)
{
    std::vector<std::shared_ptr<SonarInfo>> found;
    for (const RememberedSonar& remembered : sonars) {
        auto record = std::make_shared<SonarInfo>();
        if (SonarInfoManager::ReadSonarInfo(remembered.sonarId, record.get()) && record->HasIpAddress()) {
            record->SetPrivilege(remembered.privilege);
            found.push_back(record);
        }
    }
    if (sonars.empty() || found.size() != sonars.size()) return nullptr;

    auto request = std::make_shared<ConnectionRequest>(true);
    for (const auto& record : found) {
        switch (record->GetPrivilege()) {
        case 0: request->SetPrimary(record); break;
        case 1: request->SetSecondary(record); break;
        case 2: request->AddUnlinked(record); break;
        default: return std::make_shared<ConnectionRequest>(false);
        }
    }
    return request;
}

std::shared_ptr<ConnectionRequest> AutoConnector::AsReported(const std::shared_ptr<ConnectionRequest>& request,
                                                             const Probe& probe)
{
    if (!request || !probe) return request;
    const auto reported = [&](std::shared_ptr<SonarInfo>& head) {
        if (!head || !head->HasIpAddress()) return;
        const std::shared_ptr<SonarInfo> reply = probe(head->GetIpAddress());
        if (!reply || reply->GetValue(SonarInfo::Serial) != head->GetValue(SonarInfo::Serial) ||
            reply->GetPartNumber().isEmpty() || reply->GetPartNumber() == head->GetPartNumber())
            return;
        log4cpp::Category::getInstance("AutoConnector")
            .info("%s now reports part number %s: connected as %s", head->GetSonarId().toUtf8().constData(),
                  reply->GetPartNumber().toUtf8().constData(), reply->GetSonarId().toUtf8().constData());
        reply->SetPrivilege(head->GetPrivilege());
        if (reply->GetNickName().isEmpty()) reply->SetNickName(head->GetNickName());
        reply->replacedPartNumber = head->GetPartNumber();
        head = reply;
    };
    reported(request->primary);
    reported(request->secondary);
    for (auto& head : request->unlinked) reported(head);
    return request;
}

void AutoConnector::_OnThreadStarted() { emit AutoConnect(AsReported(BuildRequest(m_rememberedSonars), m_probe)); }

#include "moc_AutoConnector.cpp"
