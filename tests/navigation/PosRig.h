#pragma once
// The POS stand-in at 10.77.0.2 (an address the test program adds to its namespace's loopback
// device): its control port (posmv_sim.py control), its data and display ports (posmv_sim.py
// ports), and an INS sub-facade of an Applanix sonar connected to it. The including program
// defines ZELK_NAV_TEST_DIR and links the facade.

#include "facade/INSVeduru.h"
#include "facade/api/UserNotice.h"
#include "navigation/ApplanixCommunicator.h"
#include "navigation/ApplanixOperation.h"
#include "navigation/DeviceOperation.h"
#include "navigation/PortsSim.h"
#include "services/CredentialStore.h"
#include "services/SettingsKeys.h"
#include "support/MemoryCredentialStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

const char* const kPosIp = "10.77.0.2";
const quint32 kPos = 0x0A4D0002;

// The control port of the POS stand-in; every frame it received, in order. Options go to
// posmv_sim.py control ("--reject ID:CODE", "--reject-times N", "--mute ID", ...).
class ControlPort {
public:
    explicit ControlPort(const QStringList& options = {}, const QString& host = kPosIp, int idleSeconds = 30)
    {
        m_process.start("/usr/bin/python3", QStringList{QString(ZELK_NAV_TEST_DIR) + "/posmv_sim.py", "control",
                                                        "--host", host, "--connections", "20", "--idle",
                                                        QString::number(idleSeconds)} +
                                                options);
        m_started = m_process.waitForStarted(10000) && SpinUntil([this] {
                        Read();
                        return m_listening;
                    });
    }
    ~ControlPort()
    {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    bool Started() const { return m_started; }
    std::vector<QByteArray> Frames(int id)
    {
        Read();
        std::vector<QByteArray> out;
        for (const auto& f : m_frames)
            if (f.first == id)
                out.push_back(f.second);
        return out;
    }
    // Every frame received so far, in order, with its message id.
    const std::vector<std::pair<int, QByteArray>>& All()
    {
        Read();
        return m_frames;
    }
    bool WaitFrames(int id, size_t n, int ms = 20000)
    {
        return SpinUntil([&] { return Frames(id).size() >= n; }, ms);
    }

private:
    // The stand-in prints a frame before it answers it, so whatever answer the program has seen,
    // the frame's line already waits in the pipe: take it from there before reading lines.
    void Read()
    {
        while (m_process.state() == QProcess::Running && m_process.waitForReadyRead(0)) {
        }
        while (m_process.canReadLine()) {
            const QJsonObject o = QJsonDocument::fromJson(m_process.readLine()).object();
            if (o["event"].toString() == "listening")
                m_listening = true;
            if (o.contains("id"))
                m_frames.emplace_back(o["id"].toInt(), QByteArray::fromHex(o["hex"].toString().toLatin1()));
        }
    }

    QProcess m_process;
    bool m_started = false;
    bool m_listening = false;
    std::vector<std::pair<int, QByteArray>> m_frames;
};

// An INS sub-facade of an Applanix sonar connected to the stand-in's address, its parser attached
// as the bathymetric sub-facade does, and the stand-in's data and display ports. The NTRIP
// settings are stored (password in a memory credential store) before the sub-facade reads them.
struct PosRig {
    explicit PosRig(const ::NtripSettings& ntrip, int txIntervalMs = 5000)
    {
        SetCredentialStore(store);
        zelk_gui_facade::SetUserNoticeHandler([this](const zelk_gui_facade::UserNotice& n) { notices.push_back(n); });
        WriteNtripSettings(ntrip);
        veduru = std::make_unique<zelk_gui_facade::INSVeduru>(&emitter, txIntervalMs, 50);
        QObject::connect(&emitter, &zelk_gui_facade::IVeduruSignals::NTRIPChanged,
                         [this](zelk_gui_facade::NTRIPHint h) { hints.push_back(h.bits); });
        QObject::connect(veduru.get(), &zelk_gui_facade::INSVeduru::ParserReady, [this](IProcessPacketNode* p) {
            if (veduru)  // null while the sub-facade is being deleted
                veduru->SetParser(dynamic_cast<PositionDataParser*>(p));
        });
        QObject::connect(veduru.get(), &zelk_gui_facade::INSVeduru::NtripStatusChanged,
                         [this](std::shared_ptr<NtripStatus> s, NtripStatusHint::Hint) { status = s; });
        veduru->SetPartNumber("62810-1");
        veduru->ConnectINS(kPos);
        auto* applanix = dynamic_cast<ApplanixCommunicator*>(veduru->GetCommunicator());
        if (applanix)
            applanix->GetDeviceOperator()->SetTimings(5000, 5000, 0);
    }
    ~PosRig()
    {
        veduru.reset();
        zelk_gui_facade::SetUserNoticeHandler({});
        SetCredentialStore(nullptr);
    }
    // Sends the stand-in's messages until the set-up notice with that bit arrived (the POS repeats
    // them; those sent before the display port is bound are lost).
    void Send(const std::string& command, uint64_t bit)
    {
        for (int i = 0; i < 20 && !(veduru->GetChanges() & bit); ++i) {
            ports.Command(command, command);
            SpinUntil([&] { return (veduru->GetChanges() & bit) != 0; }, 500);
        }
    }
    // The firmware counts once the real-time port set-up is known, so from the second copy on.
    void Display()
    {
        Send("display", 0x800);
        ports.Command("display", "display");
    }
    bool Has(uint64_t hint) const { return std::find(hints.begin(), hints.end(), hint) != hints.end(); }
    bool IntegratedControl()
    {
        return SpinUntil([this] { return veduru->GetConnectionInfo().integratedControl; });
    }

    std::shared_ptr<MemoryCredentialStore> store = std::make_shared<MemoryCredentialStore>();
    zelk_gui_facade::IVeduruSignals emitter;
    std::unique_ptr<zelk_gui_facade::INSVeduru> veduru;
    std::vector<uint64_t> hints;
    std::vector<zelk_gui_facade::UserNotice> notices;
    std::shared_ptr<NtripStatus> status;
    PortsSim ports{{"--host", kPosIp, "--firmware", "11.2.0"}};
};
