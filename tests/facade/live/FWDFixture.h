// Forward-looking sub-facades connected to kestro heads of a forward-looking model, with the head
// commands of each machine and the change signals of each sub-facade collected in order.
#pragma once

#include "BathyFixture.h"

#include "facade/FWDVeduru.h"
#include "facade/MultiFWDVeduru.h"

#include <QProcess>
#include <QTcpSocket>

#include <functional>
#include <memory>
#include <vector>

// Alder, a forward-looking model of the model table.
inline const QString kFWDPartNumber = QStringLiteral("62801-1-b");

inline std::shared_ptr<SonarInfo> FWDHeadInfo(const QString& address, const QString& serial, int privilege)
{
    auto head = std::make_shared<SonarInfo>(address);
    head->SetValue(SonarInfo::PartNumber, kFWDPartNumber);
    head->SetValue(SonarInfo::Serial, serial);
    head->SetValue(SonarInfo::FwDsp, QStringLiteral("5.5.93"));
    head->SetValue(SonarInfo::FwFpga, QStringLiteral("7141-master-1187-3f2c9e1"));
    head->SetPrivilege(privilege);
    return head;
}

// The firmware the heads report, and each head's stored settings in a known state.
inline void PrepareFWDSettings(const QStringList& serials)
{
    SettingsPtr factory = OpenSonarKindFactorySettings(1, false);
    factory->setValue("Firmware/expected_version", "5.5.93");
    factory->setValue("Firmware/expected_fpga", "7141-master");
    factory->sync();
    for (const QString& serial : serials) {
        SettingsPtr sonar = OpenSonarSettings(kFWDPartNumber + "_" + serial, true);
        // The stored settings are read only with a Config group. The water column streams only
        // while it is displayed (the stored display switch).
        sonar->setValue("Config/trigger_mode", 0);
        sonar->setValue("Config/gui_gate_mode", 0);  // gated by range, as a forward-looking view shows it
        sonar->setValue("Gui/display_watercol", true);
        sonar->setValue("Gui/use_passive_connection", false);
        sonar->sync();
    }
}

inline bool PortListens(const QString& address, int port)
{
    return QProcess::execute("nc", {"-z", "-w", "2", address, QString::number(port)}) == 0;
}

// The words of a head command line after the first one, as numbers.
inline QList<double> CommandValues(const QString& line)
{
    QList<double> values;
    const QStringList words = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (int i = 1; i < words.size(); ++i)
        values << words[i].toDouble();
    return values;
}

// The stop ranges of the "range" lines of a transcript (the line's second value).
inline QList<double> StopRanges(const QStringList& lines)
{
    QList<double> stops;
    for (const QString& line : lines)
        if (line.startsWith(QLatin1String("range "))) {
            const QList<double> v = CommandValues(line);
            if (v.size() >= 2)
                stops << v[1];
        }
    return stops;
}

// kestro advances the scan numbers of a forward-looking head only while a bathymetry client is
// connected, which the machine of such a head never opens; without one every scan repeats number
// 0 and is dropped. This client takes the place and discards what it gets.
class BathyClient {
public:
    explicit BathyClient(const QString& address)
    {
        socket.connectToHost(address, 2210);
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { socket.readAll(); });
    }
    QTcpSocket socket;
};

// Sends "on" until the head turns on: playing sends "on" before it opens the data links, and
// kestro keeps a head without data clients off until the next "on".
inline bool PowerOn(SonarDataMachine* m)
{
    bool on = false;
    QObject context;
    QObject::connect(m, &SonarDataMachine::ReceivingCommandReply, &context,
                     [&](QString r) { on = on || r.startsWith("on #Turning"); });
    int tries = 0;
    return WaitUntil([&] {
        if (!on && tries++ % 50 == 0)
            m->SendCommand(QStringLiteral("on"));
        return on;
    }, 20000);
}

// One sub-facade, its machine's head commands and its change signals.
struct FWDProbe {
    void Attach(const std::shared_ptr<zelk_gui_facade::FWDVeduru>& v, QObject* context)
    {
        veduru = v;
        QObject::connect(v.get(), &zelk_gui_facade::IVeduruSignals::FWDChanged, context,
                         [this](zelk_gui_facade::FWDHint h) { fwdHints.push_back(h.bits); });
        if (!v->GetMachine())
            return;
        QObject::connect(v->GetMachine().get(), &SonarDataMachine::SendingCommand, context,
                         [this](QString c) { commands << c; });
        QObject::connect(v->GetMachine().get(), &SonarDataMachine::MachineConnected, context,
                         [this](std::shared_ptr<SonarDataMachine>) { ++connections; });
    }
    bool Enabled() const { return veduru && veduru->GetFWDState().controlsEnabled; }
    // Waits until the machine thread has run what is queued, then delivers its signals.
    void Flush() const
    {
        if (!veduru || !veduru->GetMachine())
            return;
        for (int round = 0; round < 3; ++round) {
            QMetaObject::invokeMethod(veduru->GetMachine().get(), [] {}, Qt::BlockingQueuedConnection);
            QCoreApplication::processEvents();
            QCoreApplication::processEvents();
        }
    }

    std::shared_ptr<zelk_gui_facade::FWDVeduru> veduru;
    QStringList commands;
    std::vector<uint64_t> fwdHints;
    int connections = 0;
};

inline std::shared_ptr<zelk_gui_facade::GUIProtege> NewProtege(int id)
{
    auto p = std::make_shared<zelk_gui_facade::GUIProtege>();
    p->id = id;
    return p;
}
