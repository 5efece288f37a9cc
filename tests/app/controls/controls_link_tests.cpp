// Controls on a kestro head that stops answering for a while (stopped and resumed by its process
// id): a change met while the head owes a reply is told with the value the head kept, the
// control shows that value, and once the head answers again the change is taken.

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
    void KeyZ()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Z, Qt::NoModifier);
        if (fwd)
            KeyShortcutHandler::_HandleFwdKey(&press, fwd);
        else
            KeyShortcutHandler::_HandleBathyKey(&press, bathy);
    }
    TXState Tx() { return fwd ? fwd->GetTXState() : bathy->GetTXState(); }
    // Key Z while the head is stopped, then again once it answers.
    void FrequencyRows(PanelItemGroup group);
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

void LinkControlsOnKestro::FrequencyRows(PanelItemGroup group)
{
    SetUserNoticeHandler([this](const UserNotice& notice) { notices << notice.text; });
    auto* tx = PanelOf<TxPulseView>(group, QStringLiteral("tx_pulse_settings"));
    ASSERT_TRUE(tx);
    auto* frequency = tx->findChild<QComboBox*>(QStringLiteral("frequencyControl"));
    ASSERT_TRUE(frequency);
    const auto shown = [frequency] { return frequency->currentText().section(QLatin1Char(' '), 0, 0); };
    const auto held = [this] { return HeldNumber(QStringLiteral("set_tx"), 0, 0); };
    ASSERT_TRUE(WaitUntil([&] { return !shown().isEmpty() && shown() == held(); }, 20000))
        << shown().toStdString() << " / " << held().toStdString();
    const QString before = held();
    KeyShortcutTarget::Pulse pulse;
    pulse.frequencies = Tx().frequencyPresets;
    pulse.frequency = before.toDouble();
    double next = 0;
    ASSERT_TRUE(KeyShortcutHandler::NextFrequency(pulse, next));
    const QString asked = QString::number(next);
    ASSERT_NE(asked, before);

    // The head stops; key Z: the change is not taken, told once with the frequency held.
    Signal(SIGSTOP);
    const int from = commands.size();
    KeyZ();
    const QString told = QStringLiteral("Frequency: %1 kHz not taken, the head holds %2 kHz").arg(asked, before);
    ASSERT_TRUE(WaitUntil([&] { return !notices.filter(QStringLiteral("Frequency: ")).isEmpty(); }, 60000))
        << notices.join(" | ").toStdString();
    EXPECT_EQ(notices.filter(QStringLiteral("Frequency: ")).first(), told) << notices.join(" | ").toStdString();
    RunRow({"Tx Pulse Settings", "frequencyControl", "key Z, head stopped", {}, shown, before, {}, {}});
    for (const QString& c : commands.mid(from))
        EXPECT_FALSE(c.startsWith(QStringLiteral("set_tx %1 ").arg(asked))) << c.toStdString();

    // The head resumes: once its late reply is in (or the link is renewed) the same key is taken
    // and shown.
    Signal(SIGCONT);
    ASSERT_TRUE(WaitUntil([this] { return !Stalled(); }, 20000));
    RunRow({"Tx Pulse Settings", "frequencyControl", "key Z, head resumed", [this] { KeyZ(); }, shown, asked, held,
            asked});
    Settle();
    EXPECT_EQ(notices.filter(QStringLiteral("Frequency: ")).size(), 1) << notices.join(" | ").toStdString();
}

TEST_F(LinkControlsOnKestro, BathymetricFrequencyMetWhileTheHeadIsStoppedIsToldAndTakenOnceItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(Connect(kKestroPartNumber));
    FrequencyRows(BathyPanelGroup);
}

TEST_F(LinkControlsOnKestro, ForwardLookingFrequencyMetWhileTheHeadIsStoppedIsToldAndTakenOnceItAnswers)
{
    ASSERT_NO_FATAL_FAILURE(Connect(kFWDPartNumber));
    FrequencyRows(FwdPanelGroup);
}

}  // namespace
