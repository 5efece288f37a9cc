// The status dialog, the sky plot and the position panel bound to a selected-sonar forwarder over
// a bathymetric sub-facade connected to kestro, with the python POS MV on 127.0.0.2 sending its
// data and status groups: one FDIR bit lights only its indicator, PRN 51 and 52 become "51" and
// "1", and the panel follows the link until its Disconnect.

#include "facade/live/BathyFixture.h"
#include "navigation/PortsSim.h"

#include "facade/SelectedBathyVeduru.h"
#include "facade/api/VeduruInterfaces.h"
#include "navigation/gui/ApplanixFaultDetectionDialog.h"
#include "navigation/gui/PositionConnectionPanel.h"
#include "navigation/gui/SkyPlotDialog.h"
#include "navigation/gui/SkyPlotViewModel.h"
#include "services/SettingsKeys.h"

#include <QCheckBox>
#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

class SelectedOnly : public IBathyVeduru {
public:
    explicit SelectedOnly(std::shared_ptr<SelectedBathyVeduru> s) : IBathyVeduru(s.get()), selected(std::move(s)) {}
    std::shared_ptr<SelectedBathyVeduru> GetBathy() override { return selected; }
    LiveRecordingActivity GetLiveRecordingActivity() override { return {}; }
    void StopAllRecordings() override {}
    std::shared_ptr<SelectedBathyVeduru> selected;
};

class StatusOnKestro : public BathyOnKestro {
protected:
    void TearDown() override
    {
        if (selected)
            selected->SetVeduru(nullptr);
        BathyOnKestro::TearDown();
        WritePositionProviderSettings({});
    }
    std::shared_ptr<SelectedBathyVeduru> selected;
};

TEST_F(StatusOnKestro, StatusSatellitesAndTheLinkReachTheDialogsAndThePanel)
{
    WritePositionProviderSettings({QStringLiteral("POS MV"), QHostAddress("127.0.0.2").toIPv4Address()});
    PortsSim pos{{"--host", "127.0.0.2"}};
    ASSERT_TRUE(pos.Started());
    ConnectSingle();
    selected = std::make_shared<SelectedBathyVeduru>();
    selected->SetVeduru(veduru);

    ApplanixFaultDetectionDialog status;
    status.SetVeduru(selected);
    SkyPlotDialog sky;
    sky.show();
    sky.SetVeduru(std::shared_ptr<IApplanixStatusVeduru>(selected, selected.get()));
    PositionConnectionPanel panel;
    panel.SetVeduru(std::make_shared<SelectedOnly>(selected));
    auto* link = panel.findChild<QLabel*>("statusLabel");

    // The operator types the POS's address and connects: the link goes there, data port and all.
    auto* address = panel.findChild<QLineEdit*>("ipAddressLineEdit");
    address->clear();
    QTest::keyClicks(address, "127000000002");
    auto* connectButton = panel.findChild<QPushButton*>("connectButton");
    QTest::mouseClick(connectButton, Qt::LeftButton);
    ASSERT_TRUE(WaitUntil([&] { return veduru->GetConnectionInfo().insDataConnected; }));
    pos.Send("data 3");
    ASSERT_FALSE(pos.Wait("data").isEmpty());
    ASSERT_TRUE(WaitUntil([&] { return link->text() == "Connected"; })) << link->text().toStdString();

    // The display port's set-up (firmware and serial number) comes first, as from a real POS.
    pos.Send("display");
    ASSERT_FALSE(pos.Wait("display").isEmpty());
    // Group 10's layout follows the firmware the display port announced.
    ASSERT_TRUE(WaitUntil([&] { return !veduru->GetApplanixGUI().firmwareVersion.isEmpty(); }));
    // FDIR level 1 bit 7: the primary receiver's data gap (General Status B bit 8: the installation
    // parameters are valid).
    pos.Send("status fdir1=0x80 gsb=0x100 primary=51,52 secondary=7");
    ASSERT_FALSE(pos.Wait("status").isEmpty());
    auto* gap = status.findChild<QCheckBox*>("primaryGNSS_3");
    ASSERT_TRUE(WaitUntil([&] { return gap->checkState() == Qt::Checked; }))
        << gap->checkState() << " " << int(veduru->GetApplanixStatus().faults[Fdir1Bit7]) << " "
        << veduru->GetApplanixStatus().parts[ApplanixStatusInfo::Faults].text.toStdString();
    for (QCheckBox* c : status.findChildren<QCheckBox*>()) {
        if (c == gap || c->objectName().startsWith("inUse_"))
            continue;
        EXPECT_EQ(c->checkState(), Qt::Unchecked) << c->objectName().toStdString();
    }
    ASSERT_TRUE(WaitUntil([&] { return sky.PrimaryModel()->columnCount() == 2; }));
    const SkyPlotViewModel* primary = sky.PrimaryModel();
    EXPECT_EQ(primary->data(primary->index(0, 0)).toString(), "51");
    EXPECT_EQ(primary->data(primary->index(0, 1)).toString(), "1");
    EXPECT_TRUE(WaitUntil([&] { return sky.SecondaryModel()->columnCount() == 1; }));

    QTest::mouseClick(panel.findChild<QPushButton*>("disconnectButton"), Qt::LeftButton);
    EXPECT_TRUE(WaitUntil([&] { return link->text() == "Not connected: no answer from 127.0.0.2"; })) << link->text().toStdString();
}

}  // namespace
