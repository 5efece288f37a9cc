/*
 * Lets a test send a packet and then run Qt's event loop until the outcome shows. FakePos plays
 * position record, attitude and pan angle in one object, and flags decide which parts it offers;
 * small functions wrap it in packets. State and SetupOf edit a default object before wrapping it.
 * RunUntil creates the application object if needed, so tests don't have to.
 */
#pragma once
// Fixtures of the status and adaptive-node tests: position records with attitude or pan angle,
// state and setup packets, and an event loop that runs until a condition holds.

#include "model/ISonarSetup.h"
#include "model/NodePackets.h"
#include "model/SonarSetup.h"
#include "model/SonarSetupData.h"
#include "model/SystemState.h"
#include "navigation/records/IPosData.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <functional>
#include <memory>

namespace status_test {

// The application object of the test program (timers and queued calls need one).
inline QCoreApplication& App() {
    // QCoreApplication keeps references to argc and argv, so they must live as long as it does;
    // hence the statics.
    static int argc = 1;
    static char name[] = "nodes_tests";
    static char* argv[] = {name, nullptr};
    // Qt allows one application object per process, so an existing one is reused. The one made
    // here is never deleted.
    static QCoreApplication* app = QCoreApplication::instance() ? QCoreApplication::instance()
                                                                : new QCoreApplication(argc, argv);
    return *app;
}

// Runs the event loop until done() holds; false after a generous guard against a hang.
inline bool RunUntil(const std::function<bool()>& done, int guardMs = 20000) {
    App();
    QElapsedTimer t;
    t.start();
    // The condition is tested before any event is processed, so one that already holds returns
    // true at once, even with a guard of 0.
    while (!done()) {
        if (t.elapsed() > guardMs) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 5);
    }
    return true;
}

// Must be owned by a shared_ptr, because GetAttitude and GetPanTilt call shared_from_this, which
// throws otherwise.
class FakePos : public IPosData, public IAttitude, public IPanTilt, public std::enable_shared_from_this<FakePos> {
public:
    FakePos(bool attitude, double roll, double time, bool pan = false, double panAngle = 0.0)
        : m_attitude(attitude), m_roll(roll), m_time(time), m_pan(pan), m_panAngle(panAngle) {}
    // Type and provider depend on the pan flag alone: a record without attitude still reports
    // Tss1.
    PosDataType GetDataType() const override { return m_pan ? PosDataType::PanRotation : PosDataType::Tss1; }
    PosDataProvider GetProvider() const override { return m_pan ? PosDataProvider::Rotator : PosDataProvider::Tss1; }
    std::shared_ptr<IPosData> Clone() const override { return std::make_shared<FakePos>(*this); }
    double GetTime() const override { return m_time; }
    double GetTime2() const override { return m_time; }
    const std::uint8_t* GetRawData() const override { return nullptr; }
    int GetRawSize() const override { return 0; }
    std::shared_ptr<IPosition> GetPosition() const override { return {}; }
    std::shared_ptr<IVelocity> GetVelocity() const override { return {}; }
    std::shared_ptr<IAttitude> GetAttitude() const override {
        if (!m_attitude) return {};
        // The returned pointer shares ownership of the whole record while pointing to its attitude
        // part, so the record lives as long as either is held. The cast is needed because the
        // method is const but the interface asks for a non-const pointer.
        return std::shared_ptr<IAttitude>(shared_from_this(), const_cast<FakePos*>(this));
    }
    std::shared_ptr<IHeave> GetHeave() const override { return {}; }
    std::shared_ptr<IPanTilt> GetPanTilt() const override {
        if (!m_pan) return {};
        return std::shared_ptr<IPanTilt>(shared_from_this(), const_cast<FakePos*>(this));
    }
    double GetRoll() const override { return m_roll; }
    double GetNegatedRoll() const override { return -m_roll; }
    double GetPitch() const override { return 0.0; }
    double GetHeading() const override { return 0.0; }
    double GetPanAngle() const override { return m_panAngle; }

private:
    bool m_attitude;
    double m_roll, m_time;
    bool m_pan;
    double m_panAngle;
};

// Roll is handed on unchanged in the unit given; pitch and heading are 0.
inline POSDATA_PACKET Attitude(double roll, double time) {
    return std::make_shared<PosDataPacket>(std::make_shared<FakePos>(true, roll, time));
}
// GetAttitude returns null here, the case of a position source that carries no angles.
inline POSDATA_PACKET NoAttitude() { return std::make_shared<PosDataPacket>(std::make_shared<FakePos>(false, 0, 0)); }
inline POSDATA_PACKET Pan(double angle) {
    return std::make_shared<PosDataPacket>(std::make_shared<FakePos>(false, 0, 0, true, angle));
}

// The edit runs before the packet exists, so receivers see only the finished state. An empty
// function is allowed and leaves the defaults; the hint goes to the packet unchanged.
inline STATE_PACKET State(uint64_t hint, const std::function<void(SystemState&)>& edit) {
    auto s = std::make_shared<SystemState>();
    if (edit) edit(*s);
    return std::make_shared<SystemStatePacket>(s, hint);
}

// Works like State, for a setup that starts from the defaults of SonarSetup.
inline SETUP_PACKET SetupOf(uint64_t hint, const std::function<void(SonarSetup&)>& edit) {
    auto s = std::make_shared<SonarSetup>();
    if (edit) edit(*s);
    return std::make_shared<SonarSetupPacket>(s, hint);
}

}  // namespace status_test
