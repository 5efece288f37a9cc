/*
 * Runs a position provider without device set-up: it supplies the SPAN parsers, announces the
 * parser when the thread starts and, after a delay, reports a fixed set-up through it. A
 * single-shot timer holds that pending report, and clean-up cancels it.
 */
#include "navigation/NovatelCommunicator.h"

#include "navigation/SpanDataParserUtil.h"
#include "navigation/SpanStatusParserUtil.h"

#include <QTimer>

namespace {

constexpr std::uint64_t kFirmwareVersionHint = 0x200000;

}  // namespace

NovatelCommunicator::NovatelCommunicator(std::uint32_t posAddress, int setupDelayMs)
    : PositionCommunicator(posAddress), m_setupDelayMs(setupDelayMs) {}

NovatelCommunicator::~NovatelCommunicator() {
    ReleaseParser();
    // Runs here because the _Cleanup override is gone once the base destructor runs.
    RunBlockingOnOwnThread([this] { _Cleanup(); });
}

std::unique_ptr<PositionDataParserUtil> NovatelCommunicator::CreateDataParserUtil() {
    return std::make_unique<SpanDataParserUtil>();
}

std::unique_ptr<PositionStatusParserUtil> NovatelCommunicator::CreateStatusParserUtil() {
    return std::make_unique<SpanStatusParserUtil>();
}

void NovatelCommunicator::_OnThreadStarted() {
    PositionCommunicator::_OnThreadStarted();
    emit ParserReady(GetParser());
    delete m_setupTimer;
    m_setupTimer = new QTimer(this);
    m_setupTimer->setSingleShot(true);
    m_setupTimer->setInterval(m_setupDelayMs);
    connect(m_setupTimer, &QTimer::timeout, this, [this] {
        auto setup = std::make_shared<INSSetup>();
        setup->SetInsType(2);
        setup->SetFirmwareVersion(Version{99, 0, 0});
        if (GetParser()) emit GetParser()->INSSetupChanged(setup, kFirmwareVersionHint);
        _ReportConfigStatus(1);
        // The timer is the sender of this signal, so it is deleted later; the null pointer keeps
        // _Cleanup from deleting it twice.
        m_setupTimer->deleteLater();
        m_setupTimer = nullptr;
    });
    m_setupTimer->start();
}

void NovatelCommunicator::_Cleanup() {
    delete m_setupTimer;
    m_setupTimer = nullptr;
}

#include "moc_NovatelCommunicator.cpp"
