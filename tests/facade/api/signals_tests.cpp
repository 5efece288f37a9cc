// The change-signal vocabulary: its index order, the hint words and their delivery to a listener
// on another thread.

#include "facade/api/IVeduruSignals.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QMetaMethod>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>

using namespace zelk_gui_facade;

// Pins the order and spelling of the signals. Code that addresses a signal by its meta-object
// index would silently reach a different one if a signal were inserted or moved.
TEST(VeduruSignals, SignalsKeepTheirIndexOrder)
{
    const char* expected[] = {
        "VeduruChanged(zelk_gui_facade::VeduruHint)",   "BathyChanged(zelk_gui_facade::BathyHint)",
        "FWDChanged(zelk_gui_facade::FWDHint)",         "PlaybackChanged(zelk_gui_facade::PlaybackHint)",
        "TVGChanged(zelk_gui_facade::TVGHint)",         "TXChanged(zelk_gui_facade::TXHint)",
        "SideLobeChanged(zelk_gui_facade::SideLobeHint)", "DetectionChanged(zelk_gui_facade::DetectionHint)",
        "DeveloperChanged(zelk_gui_facade::DeveloperHint)", "PredefinedChanged(zelk_gui_facade::PredefinedHint)",
        "INSChanged(zelk_gui_facade::INSHint)",         "ApplanixChanged(zelk_gui_facade::ApplanixHint)",
        "TimeTraceChanged(zelk_gui_facade::TimeTraceHint)", "WedgeChanged(zelk_gui_facade::WedgeHint)",
        "DisplayChanged(zelk_gui_facade::DisplayHint)", "OptionsChanged(zelk_gui_facade::OptionsHint)",
        "TimeTraceReady(std::shared_ptr<TimeTraceData>)", "NTRIPChanged(zelk_gui_facade::NTRIPHint)",
        "PardoExportChanged()",
    };
    const QMetaObject& mo = IVeduruSignals::staticMetaObject;
    // methodCount includes what QObject declares, so methodOffset is subtracted to leave this
    // class's own methods. The count must match before the loop may index them.
    ASSERT_EQ(mo.methodCount() - mo.methodOffset(), int(std::size(expected))) << "signals only, no slots";
    for (int i = 0; i < int(std::size(expected)); ++i) {
        const QMetaMethod m = mo.method(mo.methodOffset() + i);
        EXPECT_EQ(m.methodType(), QMetaMethod::Signal);
        // The signature carries the argument types as the declaration spells them. Dropping the
        // namespace there would change the text and fail here, even though the code would still
        // compile.
        EXPECT_EQ(m.methodSignature().toStdString(), expected[i]) << "index " << i;
    }
}

// A hint is a word of bits, and Has tests one of them. AllChanged is a bit of its own and not a
// mask of the others, so a hint for the display setup does not imply it.
TEST(VeduruSignals, HintBitsAreTestedOneByOne)
{
    // 0x81 carries the state and the tags; 0x1FF all nine NTRIP settings bits.
    const PlaybackHint both(0x81);
    EXPECT_TRUE(both.Has(PlaybackHint::AllChanged));
    EXPECT_TRUE(both.Has(PlaybackHint::TagsChanged));
    EXPECT_FALSE(both.Has(PlaybackHint::CursorChanged));
    const BathyHint display(BathyHint::DisplaySetupChanged);
    EXPECT_FALSE(display.Has(BathyHint::AllChanged));
    EXPECT_TRUE(BathyHint(3).Has(BathyHint::ConnectionChanged));
    EXPECT_EQ(uint64_t(NTRIPHint::SettingsStored), 0x1FFu);
    EXPECT_EQ(uint64_t(BathyHint::S7kChanged), 0x80u);
    EXPECT_EQ(uint64_t(VeduruHint::OpenRecordingRequested), 4u);
}

TEST(VeduruSignals, EveryHintTypeIsRegisteredUnderItsQualifiedName)
{
    for (const char* name :
         {"zelk_gui_facade::VeduruHint", "zelk_gui_facade::BathyHint", "zelk_gui_facade::FWDHint",
          "zelk_gui_facade::PlaybackHint", "zelk_gui_facade::TVGHint", "zelk_gui_facade::TXHint",
          "zelk_gui_facade::SideLobeHint", "zelk_gui_facade::DetectionHint", "zelk_gui_facade::DeveloperHint",
          "zelk_gui_facade::PredefinedHint", "zelk_gui_facade::INSHint", "zelk_gui_facade::ApplanixHint",
          "zelk_gui_facade::TimeTraceHint", "zelk_gui_facade::WedgeHint", "zelk_gui_facade::DisplayHint",
          "zelk_gui_facade::OptionsHint", "zelk_gui_facade::NTRIPHint"})
        EXPECT_NE(QMetaType::type(name), int(QMetaType::UnknownType)) << name;
}

// A listener living on another thread (as the web service does) receives the bathymetric and
// transmitter hints queued, with their bits intact.
TEST(VeduruSignals, BathyAndTxHintsReachAListenerOnAnotherThread)
{
    IVeduruSignals emitter;
    QThread thread;
    QObject listener;
    // The connections below are automatic: Qt compares the emitting thread with the listener's
    // thread at each emit. Since the listener lives elsewhere, the call is queued and the lambda
    // runs there.
    listener.moveToThread(&thread);
    // The listener's thread writes these while the test's thread polls them, so they must be
    // atomic. Zero stands for not yet arrived, which is why both hints sent below are non-zero.
    std::atomic<uint64_t> bathy{0}, tx{0};
    std::atomic<bool> onOtherThread{true};
    QObject::connect(&emitter, &IVeduruSignals::BathyChanged, &listener, [&](BathyHint hint) {
        // The result is combined with the earlier one, so a single call on the wrong thread is not
        // hidden by a later correct one.
        onOtherThread = onOtherThread && QThread::currentThread() == &thread;
        bathy = hint;
    });
    QObject::connect(&emitter, &IVeduruSignals::TXChanged, &listener, [&](TXHint hint) {
        onOtherThread = onOtherThread && QThread::currentThread() == &thread;
        tx = hint;
    });
    thread.start();
    // Events posted before the thread's event loop runs are kept until it does, so there is no
    // need to wait for the start. 0xC3 sets four bits, and a loss of any would show.
    emit emitter.BathyChanged(BathyHint(0xC3));
    emit emitter.TXChanged(TXHint::AllChanged);
    QElapsedTimer clock;
    clock.start();
    // Waits until both hints are in, but for five seconds at most, so a lost delivery fails the
    // checks below and does not hang the run.
    while ((bathy == 0 || tx == 0) && clock.elapsed() < 5000)
        QThread::yieldCurrentThread();
    thread.quit();
    // The thread must have ended before the locals go out of scope, because the lambdas hold
    // references to them and a running QThread must not be destroyed.
    thread.wait();
    EXPECT_EQ(bathy.load(), 0xC3u);
    EXPECT_EQ(tx.load(), 1u);
    EXPECT_TRUE(onOtherThread.load());
}
