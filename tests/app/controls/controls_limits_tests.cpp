// Controls on a kestro head behind a stand-in that rewrites one of its replies to a value no head
// of the model holds: the value is neither stored, shown nor sent back, the user is told once
// with the value reported, and the head goes on pinging with what the program held.

#include "ControlsOnKestro.h"
#include "ReplyRewriter.h"

#include "app/KeyShortcutHandler.h"
#include "facade/BathyVeduru.h"
#include "facade/api/UserNotice.h"
#include "services/SonarModelCatalogue.h"

#include <QKeyEvent>

using namespace zelk_gui_facade;

namespace {

class LimitControlsOnKestro : public ControlsOnKestro {
protected:
    void SetUp() override
    {
        ControlsOnKestro::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // kestro on another loopback address, the stand-in on the stored head's.
        kestroAddress = QStringLiteral("127.0.0.2");
        ASSERT_TRUE(standIn.Listen(QStringLiteral("127.0.0.1"), kestroAddress));
        SetUserNoticeHandler([this](const UserNotice& notice) { notices << notice.text; });
    }
    void TearDown() override
    {
        SetUserNoticeHandler(nullptr);
        ControlsOnKestro::TearDown();
    }
    void KeyS()
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_S, Qt::NoModifier);
        if (fwd)
            KeyShortcutHandler::_HandleFwdKey(&press, fwd);
        else
            KeyShortcutHandler::_HandleBathyKey(&press, bathy);
    }
    double Sector() { return fwd ? fwd->GetFWDState().viewingSector : bathy->GetDisplaySettings().viewingSector; }
    // Data from the head keeps coming.
    bool Pings()
    {
        const qint64 from = standIn.DataBytes();
        return WaitUntil([&] { return standIn.DataBytes() > from + 1000; }, 20000);
    }
    void DirectionRows(const QString& partNumber);
    void RangeRows(const QString& partNumber);

    ReplyRewriter standIn;
    QStringList notices;
};

// Every direction reply reads 1e30: the swath key sends the sector asked, never one clamped
// against that direction, and the head images it.
void LimitControlsOnKestro::DirectionRows(const QString& partNumber)
{
    standIn.Rewrite("direction", "direction 1e30 # in degrees");
    ASSERT_NO_FATAL_FAILURE(Connect(partNumber));
    const QString direction = HeldNumber(QStringLiteral("direction"), 0, 0);
    const double before = Sector();
    ASSERT_GT(before, 20.0);
    const QString asked = QString::number(before - 10.0, 'f', 0);
    const auto shown = [this] { return QString::number(Sector(), 'f', 0); };
    const auto held = [this] { return HeldNumber(QStringLiteral("opening_angle"), 0, 0); };
    RunRow({"key", "S", "swath key, direction reported 1e30", [this] { KeyS(); }, shown, asked, held, asked});
    Settle();
    for (const QString& c : commands) {
        EXPECT_FALSE(c.contains(QLatin1String("e+30"))) << c.toStdString();
        EXPECT_NE(c, QStringLiteral("opening_angle 0")) << c.toStdString();
    }
    EXPECT_EQ(HeldNumber(QStringLiteral("direction"), 0, 0), direction) << "the head's direction is left alone";
    const QStringList told = notices.filter(QStringLiteral("the head reports 1e30°, outside the model's limits"));
    ASSERT_EQ(told.size(), 1) << notices.join(" | ").toStdString();
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Direction: "))) << told[0].toStdString();
    EXPECT_TRUE(Pings());
}

// Every range reply reads 1e9 1e9: the range the program held goes to the head, within the
// model's limits, and the head pings.
void LimitControlsOnKestro::RangeRows(const QString& partNumber)
{
    standIn.Rewrite("range", "range 1e9 1e9 # in meter");
    ASSERT_NO_FATAL_FAILURE(Connect(partNumber));
    const double limit = GetHeadValueLimits(partNumber).maxRange;
    const QList<double> range = query.Ask(QStringLiteral("range"));
    ASSERT_GE(range.size(), 2);
    for (const double v : range) {
        EXPECT_GT(v, 0.0);
        EXPECT_LE(v, limit);
    }
    const double stop = machine->GetSonarStateManager()->GetStopRange();
    EXPECT_GT(stop, 0.0);
    EXPECT_LT(stop, 1e6);
    for (const QString& c : commands)
        EXPECT_FALSE(c.startsWith(QLatin1String("range")) && c.contains(QLatin1String("e+09"))) << c.toStdString();
    const QStringList told = notices.filter(QStringLiteral("the head reports 1e9 m, outside the model's limits"));
    ASSERT_EQ(told.size(), 1) << notices.join(" | ").toStdString();
    // The set-up sends the range held again: the notice names the range.
    EXPECT_TRUE(told[0].startsWith(QStringLiteral("Range: "))) << told[0].toStdString();
    EXPECT_TRUE(Pings());
}

TEST_F(LimitControlsOnKestro, BathymetricDirectionBeyondTheModelIsNotTakenAndTheSwathGoesOut)
{
    DirectionRows(kKestroPartNumber);
}

TEST_F(LimitControlsOnKestro, ForwardLookingDirectionBeyondTheModelIsNotTakenAndTheSwathGoesOut)
{
    DirectionRows(kFWDPartNumber);
}

TEST_F(LimitControlsOnKestro, BathymetricRangeBeyondTheModelIsNotTakenNorSentBack) { RangeRows(kKestroPartNumber); }

TEST_F(LimitControlsOnKestro, ForwardLookingRangeBeyondTheModelIsNotTakenNorSentBack) { RangeRows(kFWDPartNumber); }

}  // namespace
