// The display records' defaults and the GUI proteges with their registry.

#include "facade/api/DisplaySettings.h"
#include "facade/api/GUIProtege.h"

#include "Engine/ConnectionStatus.h"
#include "Engine/SonarInfo.h"
#include "services/SettingsKeys.h"

#include "support/LogCapture.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>

using namespace zelk_gui_facade;

// Most values start at zero or empty, but the rates and the focus distance start at -1 and the
// resolution at NaN, so that a value not yet received can be told from a real zero.
TEST(DisplaySettings, DefaultsAreZeroButTheImageInfosOwn)
{
    const DisplaySettings d;
    EXPECT_EQ(d.guiGateMode, 0);
    EXPECT_EQ(d.rangeSpan, 0.0);
    EXPECT_EQ(d.wedgeRotation, 0.0);
    EXPECT_FALSE(d.flipImage);
    EXPECT_FALSE(d.rollCompensated);
    EXPECT_EQ(d.totalRange, 0.0);
    EXPECT_EQ(d.cursor.x, 0.0);
    EXPECT_EQ(d.cursor.beamIndex, 0);
    const WedgeImageInfo& w = d.imageInfo;
    EXPECT_TRUE(w.startFrequency.empty());
    EXPECT_TRUE(w.pingNumber.empty());
    EXPECT_TRUE(w.time.empty());
    EXPECT_TRUE(w.lostPackets.empty());
    EXPECT_TRUE(w.nadirDepth.empty());
    EXPECT_TRUE(w.soundSpeed.empty());
    EXPECT_TRUE(w.showTimestamp);
    EXPECT_EQ(w.pingRate, -1.0);
    EXPECT_EQ(w.frameRate, -1.0);
    // NaN is unequal even to itself, so EXPECT_EQ could not test it.
    EXPECT_TRUE(std::isnan(w.resolution));
    EXPECT_EQ(w.focusDistance, -1.0);
    EXPECT_EQ(w.sweepTime, 0.0);
    EXPECT_EQ(w.lostPacketTotal, 0);
    EXPECT_FALSE(w.attitudeValid);
    EXPECT_FALSE(w.showSteeringAngle);
    EXPECT_FALSE(w.notificationPending);
}

namespace {

// Heads built here differ in nothing but the serial, which is enough to give them different sonar
// ids. Calling it twice with the same serial describes the same sonar again.
SonarInfo Head(const QString& serial)
{
    SonarInfo head(QStringLiteral("127.0.0.1"));
    head.SetValue(SonarInfo::PartNumber, QStringLiteral("62810-1-b"));
    head.SetValue(SonarInfo::Serial, serial);
    return head;
}

// A status with all five links connected. Each link's state and last event are set alike, so
// neither contradicts the other.
std::shared_ptr<ConnectionStatus> AllConnected()
{
    auto s = std::make_shared<ConnectionStatus>();
    for (SocketState* link : {&s->control, &s->waterColumn, &s->snippets, &s->bathymetry, &s->sidescan})
        link->state = link->event = SocketState::Connected;
    s->statusText = QStringLiteral("linked");
    return s;
}

}  // namespace

// UpdateSonarStatus looks up the sonar by its id and merges the new status into the entry it
// finds, or adds an entry. Link states are overwritten, while firmware checks and the
// finish-anyway flag outlive later statuses that lack them.
TEST(GUIProtege, StatusesMergeIntoOneEntryPerSonar)
{
    GUIProtege p;
    const SonarInfo a = Head("1"), b = Head("2");
    p.UpdateSonarStatus(a, nullptr);
    EXPECT_TRUE(p.sonars.empty()) << "an empty status adds nothing";

    auto connected = AllConnected();
    connected->dspFirmware = std::make_unique<FirmwareCheck>(FirmwareCheck{"5.5", "5.5.93"});
    p.UpdateSonarStatus(a, connected);
    ASSERT_EQ(p.sonars.size(), 1u);
    std::shared_ptr<ConnectionStatus> s = p.GetSonarStatus(a);
    ASSERT_TRUE(s);
    // The caller's object is not stored, so the status it passed in and the registered one are
    // separate objects.
    EXPECT_NE(s, connected) << "the entry keeps a status of its own";
    EXPECT_EQ(s->control.state, SocketState::Connected);
    EXPECT_EQ(s->sidescan.state, SocketState::Connected);
    EXPECT_EQ(s->statusText, "linked");
    ASSERT_TRUE(s->dspFirmware);
    EXPECT_EQ(s->dspFirmware->actual, "5.5.93");
    EXPECT_FALSE(s->fpgaFirmware);
    EXPECT_EQ(p.sonars[0].first->GetSonarId(), a.GetSonarId());

    // For a sonar already listed, a null status leaves the entry untouched. It neither clears nor
    // removes it.
    p.UpdateSonarStatus(a, nullptr);
    EXPECT_EQ(p.GetSonarStatus(a)->control.state, SocketState::Connected);
    EXPECT_EQ(p.GetSonarStatus(b), nullptr);

    // A later status without firmware keeps the checks; the finish-anyway flag stays once set.
    auto accepted = std::make_shared<ConnectionStatus>();
    accepted->finishAnyway = true;
    p.UpdateSonarStatus(a, accepted);
    // This status has neither the flag nor a firmware check. Both must come through from the
    // earlier updates, while its disconnected control link must replace the connected one.
    auto dropped = std::make_shared<ConnectionStatus>();
    dropped->control.state = SocketState::Disconnected;
    p.UpdateSonarStatus(a, dropped);
    ASSERT_EQ(p.sonars.size(), 1u);
    s = p.GetSonarStatus(a);
    EXPECT_EQ(s->control.state, SocketState::Disconnected);
    EXPECT_TRUE(s->finishAnyway);
    ASSERT_TRUE(s->dspFirmware);

    // The same status object goes to the second sonar. The flag stays false there, which shows
    // that the merge for the first sonar did not write back into its source.
    p.UpdateSonarStatus(b, dropped);
    EXPECT_EQ(p.sonars.size(), 2u);
    EXPECT_FALSE(p.GetSonarStatus(b)->finishAnyway);
}

// NewProtege counts up from the last id issued and does not look for gaps, so an id that someone
// still holds cannot come to mean another protege.
TEST(GUIProtegeRegistry, IdsStartAtOneAndAreNeverReused)
{
    GUIProtegeRegistry r;
    EXPECT_EQ(r.currentId, -1);
    auto first = r.NewProtege();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->id, 1);
    // The caller adds the protege to the list. Until then its number is used up, but Find has
    // nothing to return for it.
    EXPECT_TRUE(r.proteges.empty()) << "issued, not added";
    EXPECT_EQ(first->mode, Bathy);
    EXPECT_FALSE(first->showSettingsDock);
    r.proteges.push_back(first);
    auto second = r.NewProtege();
    second->mode = Playback;
    r.proteges.push_back(second);
    auto third = r.NewProtege();
    third->mode = FWD;
    r.proteges.push_back(third);
    // Ids 1, 2 and 3 have been issued. Removing 1 frees its place in the list but not its number,
    // so the next id is 4.
    r.Remove(1);
    EXPECT_EQ(r.Find(1), nullptr);
    EXPECT_EQ(r.Find(3), third);
    EXPECT_EQ(r.NewProtege()->id, 4);
    // Live means any mode here other than Playback. With the Bathy protege removed, the FWD one is
    // what remains.
    ASSERT_EQ(r.GetLiveProteges().size(), 1u);
    EXPECT_EQ(r.GetLiveProteges()[0], third);
    ASSERT_EQ(r.GetPlaybackProteges().size(), 1u);
    EXPECT_EQ(r.GetPlaybackProteges()[0], second);
}

TEST(GUIProtegeRegistry, TheLastIdIsNeverIssuedTwice)
{
    GUIProtegeRegistry r;
    // One id is left. After it the counter must stop, since adding to INT_MAX would overflow a
    // signed int, which is undefined behaviour.
    r.lastId = INT_MAX - 1;
    EXPECT_EQ(r.NewProtege()->id, INT_MAX);
    LogCapture log("GUIProtegeRegistry");
    // Callers have to expect null once the ids run out. The counter stays at its limit, so later
    // calls fail in the same way.
    EXPECT_EQ(r.NewProtege(), nullptr);
    EXPECT_TRUE(log.Has("The number of vedurus is too damn high"));
    EXPECT_EQ(r.lastId, INT_MAX);
}

TEST(GUIProtegeRegistry, SavesTheSonarsOfTheLiveProteges)
{
    GUIProtegeRegistry r;
    auto live = r.NewProtege();
    SonarInfo secondary = Head("2");
    // The privilege is saved from the sonar's own record and not from its status, so it is set
    // before the update that stores the record.
    secondary.SetPrivilege(1);
    live->UpdateSonarStatus(Head("1"), AllConnected());
    live->UpdateSonarStatus(secondary, AllConnected());
    auto playback = r.NewProtege();
    playback->mode = Playback;
    // This sonar must be missing from the saved list: it belongs to a playback and is no sonar to
    // reconnect to.
    playback->UpdateSonarStatus(Head("9"), AllConnected());
    r.proteges = {live, playback};
    r.SaveLastUsedSonars();
    const std::vector<LastUsedSonar> saved = ReadLastUsedSonars();
    ASSERT_EQ(saved.size(), 2u);
    // The saved order is the order in which the sonars were added, and each privilege stays with
    // its own id.
    EXPECT_EQ(saved[0].sonarId, Head("1").GetSonarId());
    EXPECT_EQ(saved[0].privilege, 0);
    EXPECT_EQ(saved[1].sonarId, secondary.GetSonarId());
    EXPECT_EQ(saved[1].privilege, 1);
}
