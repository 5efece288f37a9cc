#include "services/SessionInfo.h"

SessionInfo::SessionInfo(QObject* parent) : QObject(parent) {}

namespace {
[[maybe_unused]] const int kMetaType = qRegisterMetaType<std::shared_ptr<SessionInfo>>("std::shared_ptr<SessionInfo>");
}  // namespace

#include "moc_SessionInfo.cpp"
