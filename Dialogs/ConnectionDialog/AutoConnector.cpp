#include "Dialogs/ConnectionDialog/AutoConnector.h"

#include "Engine/SonarInfoManager.h"
#include "model/ThreadedObject.h"
#include "services/SettingsKeys.h"

AutoConnector::AutoConnector() : QObject(nullptr)
{
    for (const LastUsedSonar& sonar : ReadLastUsedSonars()) m_rememberedSonars.push_back({sonar.sonarId, sonar.privilege});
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

void AutoConnector::_OnThreadStarted() { emit AutoConnect(BuildRequest(m_rememberedSonars)); }
