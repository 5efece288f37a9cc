// Controls on a kestro head that stops answering for a while (stopped and resumed by its process
// id): a change met while the head owes a reply is kept, not told as "not taken", and once the
// head answers again the control, the stored setting and the head hold the change.

#include "ControlsOnKestro.h"

#include "SettingsPanelControls/TxPulseView.h"
#include "app/KeyShortcutHandler.h"
#include "facade/BathyVeduru.h"
#include "facade/api/UserNotice.h"

#include <QComboBox>
#include <QKeyEvent>

#include <csignal>
#include <sys/types.h>

using namespace zelk_gui_facade;

namespace {

class LinkControlsOnKestro : public ControlsOnKestro {
protected:
    void TearDown() override
    {
        if (stopped)
            Signal(SIGCONT);
        SetUserNoticeHandler(nullptr);
        ControlsOnKestro::TearDown();
    }
    void Signal(int signal)
    {
        ASSERT_TRUE(head.proc);
        ASSERT_EQ(::kill(pid_t(head.proc->processId()), signal), 0);
        stopped = signal == SIGSTOP;
    }
    void Key(Qt::Key key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        if (fwd)
            KeyShortcutHandler::_HandleFwdKey(&press, fwd);
        else
            KeyShortcutHandler::_HandleBathyKey(&press, bathy);
    }
    TXState Tx() { return fwd ? fwd->GetTXState() : bathy->GetTXState(); }
    // One change met while the head is stopped: the panel and control it shows in, the user's
    // action, what the control shows, what the head holds (read by the second command client),
    // what the machine stored, and the value asked (read before the action).
    struct StallCase {
        QString panel;
        QString control;
        QString action;
        std::function<void()> act;
        std::function<QString()> shown;
        std::function<QString()> held;
        std::function<QString()> asked;
        std::function<QString()> stored;
    };
    void StallRow(const StallCase& k);
    StallCase FrequencyCase(PanelItemGroup group);
    // A number the machine holds, read on its thread.
    QString OnMachine(const std::function<double(SonarDataMachine*)>& read, int decimals)
    {
        double v = 0;
        QMetaObject::invokeMethod(machine, [&] { v = read(machine); }, Qt::BlockingQueuedConnection);
        return QString::number(v, 'f', decimals);
    }
    // Whether the head owes the machine a reply, read on the machine's thread.
    bool Stalled()
    {
        bool stalled = true;
        QMetaObject::invokeMethod(
            machine, [&] { stalled = machine->GetSonarCommunication()->IsStalled() || !machine->IsConnected(); },
            Qt::BlockingQueuedConnection);
        return stalled;
    }
    bool stopped = false;
    QStringList notices;
};

// A change met while the head is stopped: its command waits past the machine's hold and the reply
// is owed; the head resumes and answers late. Within seconds the control, the machine's stored
// setting (what the settings file and the next preset get) and the head agree on the asked value,
// no "not taken" is told for it, and nothing but the one command waited behind the owed reply.
void LinkControlsOnKestro::StallRow(const StallCase& k)
{
    SetUserNoticeHandler([this](const UserNotice& notice) { notices << notice.text; });
    ASSERT_TRUE(WaitUntil([&] { return !k.shown().isEmpty() && k.shown() == k.held(); }, 20000))
        << k.action.toStdString() << ": " << k.shown().toStdString() << " / " << k.held().toStdString();
    const QString before = k.held();
    const QString asked = k.asked();
    ASSERT_NE(asked, before) << k.action.toStdString();
    notices.clear();

    Signal(SIGSTOP);
    k.act();
    // The machine's wait for the reply ended: the reply is owed.
    ASSERT_TRUE(WaitUntil([this] { return Stalled(); }, 20000)) << k.action.toStdString();
    Signal(SIGCONT);
    RunRow({k.panel, k.control, k.action + ", head stopped, then resumed", {}, k.shown, asked, k.held, asked});
    EXPECT_EQ(k.stored(), asked) << k.action.toStdString() << ": the stored setting";
    Settle();
    for (const QString& n : notices)
        EXPECT_FALSE(n.contains(QStringLiteral("not taken"))) << k.action.toStdString() << ": " << n.toStdString();
}

LinkControlsOnKestro::StallCase LinkControlsOnKestro::FrequencyCase(PanelItemGroup group)
{
    auto* tx = PanelOf<TxPulseView>(group, QStringLiteral("tx_pulse_settings"));
    auto* frequency = tx ? tx->findChild<QComboBox*>(QStringLiteral("frequencyControl")) : nullptr;
    StallCase k;
    k.panel = QStringLiteral("Tx Pulse Settings");
    k.control = QStringLiteral("frequencyControl");
    k.action = QStringLiteral("key Z");
    k.act = [this] { Key(Qt::Key_Z); };
    k.shown = [frequency] {
        return frequency ? frequency->currentText().section(QLatin1Char(' '), 0, 0) : QStringLiteral("(no control)");
    };
    k.held = [this] { return HeldNumber(QStringLiteral("set_tx"), 0, 0); };
    k.asked = [this, k] {
        KeyShortcutTarget::Pulse pulse;
        pulse.frequencies = Tx().frequencyPresets;
        pulse.frequency = k.held().toDouble();
        double next = 0;
        KeyShortcutHandler::NextFrequency(pulse, next);
        return QString::number(next);
    };
    k.stored = [this] { return OnMachine([](SonarDataMachine* m) {
        return double(m->GetSonarStateManager()->GetSonarSetup()->GetSetupData().frequency); }, 0); };
    return k;
}

TEST_F(LinkControlsOnKestro, ForwardLookingChangesMetWhileTheHeadIsStoppedAreTakenOnceItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(Connect(kFWDPartNumber));
    StallCase gain;
    gain.panel = QStringLiteral("Gain");
    gain.control = QStringLiteral("HW Gain");
    gain.action = QStringLiteral("key U");
    gain.act = [this] { Key(Qt::Key_U); };
    gain.shown = [this] { return QString::number(fwd->GetFWDState().gain, 'f', 0); };
    gain.held = [this] { return HeldNumber(QStringLiteral("set_gain"), 0, 0); };
    gain.asked = [gain] { return QString::number(gain.held().toDouble() + 1.0, 'f', 0); };
    gain.stored = [this] { return OnMachine([](SonarDataMachine* m) {
        return double(m->GetSonarStateManager()->GetSonarSetup()->GetSetupData().gain); }, 0); };
    for (const StallCase& k : {gain, FrequencyCase(FwdPanelGroup)})
        ASSERT_NO_FATAL_FAILURE(StallRow(k));
}

TEST_F(LinkControlsOnKestro, BathymetricChangesMetWhileTheHeadIsStoppedAreTakenOnceItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(Connect(kKestroPartNumber));
    StallCase swath;
    swath.panel = QStringLiteral("Swath");
    swath.control = QStringLiteral("opening angle");
    swath.action = QStringLiteral("key S");
    swath.act = [this] { Key(Qt::Key_S); };
    swath.shown = [this] { return QString::number(bathy->GetBathyState().openingAngle, 'f', 0); };
    swath.held = [this] { return HeldNumber(QStringLiteral("opening_angle"), 0, 0); };
    swath.asked = [swath] { return QString::number(swath.held().toDouble() - 10.0, 'f', 0); };
    swath.stored = [this] { return OnMachine([](SonarDataMachine* m) {
        return m->GetSonarStateManager()->GetSonarSetup()->GetViewingSector(); }, 0); };
    StallCase tilt;
    tilt.panel = QStringLiteral("Sonar Tilt");
    tilt.control = QStringLiteral("tilt");
    tilt.action = QStringLiteral("Sonar Tilt typed 25");
    tilt.act = [this] { bathy->SetGateTilt(25.0); };
    tilt.shown = [this] { return QString::number(bathy->GetBathyState().tilt, 'f', 0); };
    // The head holds the tilt with the opposite sign.
    tilt.held = [this] { return HeldNumber(QStringLiteral("set_gate_tilt"), 0, 0, -1.0); };
    tilt.asked = [] { return QStringLiteral("25"); };
    tilt.stored = [this] { return OnMachine([](SonarDataMachine* m) {
        return double(m->GetSonarStateManager()->GetSonarSetup()->GetTiltAngle()); }, 0); };
    for (const StallCase& k : {swath, tilt, FrequencyCase(BathyPanelGroup)})
        ASSERT_NO_FATAL_FAILURE(StallRow(k));
}

}  // namespace
