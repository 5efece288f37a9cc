// The two POS connection panels on a selected-sonar forwarder bound to a bathymetric sub-facade
// without machines that notes what reaches it: what each panel sends, the strict address reading,
// and how the position panel follows the INS link.

#include "facade/BathyVeduru.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/VeduruInterfaces.h"
#include "navigation/gui/ConnectionPanel.h"
#include "navigation/gui/PositionConnectionPanel.h"

#include <QComboBox>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

// Tests both panels in a closed loop around a recording sub-facade. A click or key press in a
// panel goes through the selected-sonar forwarder to NotedBathy, which appends the command to a
// list of strings and changes nothing else. The way back is separate: a test calls ReportAddress
// or ReportLink, which write the state and then emit the change signal that the panel listens to.
// Because a command has no answer of its own, a test can tell what a panel does by itself from
// what it does when the facade reports.
uint32_t Ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text)).toIPv4Address();
}

class NotedBathy : public BathyVeduru {
public:
    NotedBathy() : BathyVeduru(Protege(), nullptr) {}
    // Static because it runs in the initialiser of the base class, before this object's own
    // members exist.
    static std::shared_ptr<GUIProtege> Protege()
    {
        auto p = std::make_shared<GUIProtege>();
        p->id = 3;
        return p;
    }
    BathyState GetBathyState() override { return state; }
    INSConnectionInfo GetConnectionInfo() override { return info; }
    // Noted as dotted text for comparison with what was typed. The state keeps its old address
    // until a test calls ReportAddress.
    void SetPositionProviderAddress(uint32_t address) override { calls << QHostAddress(address).toString(); }
    void SetPosConnected(bool connected) override { calls << QStringLiteral("connected %1").arg(connected); }

    // Sets the provider address and tells the listeners.
    void ReportAddress(const char* text)
    {
        // The state is written before the signal, since a listener reads it back while the signal
        // is being delivered.
        state.positionProvider.providerAddress = Ip(text);
        emit BathyChanged(BathyHint(BathyHint::AllChanged));
    }
    // The POS answers (its data arrives); the data port is open whenever it answers.
    void ReportLink(bool answering, bool open = false)
    {
        info.posAnswering = answering;
        // ReportLink(false, true) gives the half-open case: the data port is connected but the POS
        // does not answer. An answer implies an open port, so the reverse case cannot be produced
        // here.
        info.insDataConnected = answering || open;
        emit INSChanged(INSHint(INSHint::AllChanged | INSHint::ConnectionChanged));
    }
    BathyState state;
    INSConnectionInfo info;
    QStringList calls;
};

// Wraps the forwarder in the wider interface that the position panel binds to; apart from GetBathy
// its methods do nothing.
class BathyOnly : public IBathyVeduru {
public:
    // The base is initialised before the member, so s.get() is read before s is moved from.
    explicit BathyOnly(std::shared_ptr<SelectedBathyVeduru> s) : IBathyVeduru(s.get()), selected(std::move(s)) {}
    std::shared_ptr<SelectedBathyVeduru> GetBathy() override { return selected; }
    LiveRecordingActivity GetLiveRecordingActivity() override { return {}; }
    void StopAllRecordings() override {}
    std::shared_ptr<SelectedBathyVeduru> selected;
};

struct PanelTest : ::testing::Test {
    std::shared_ptr<NotedBathy> bathy = std::make_shared<NotedBathy>();
    std::shared_ptr<SelectedBathyVeduru> selected = std::make_shared<SelectedBathyVeduru>();
    PanelTest() { selected->SetVeduru(bathy); }
    // The panel is a member of the derived fixtures and is already destroyed here; the forwarder
    // then lets go of the sub-facade while both still exist.
    ~PanelTest() override { selected->SetVeduru(nullptr); }
};

// The panel is declared first because the pointers below are looked up in it by object name. A
// renamed child gives a null pointer.
struct ConnectionPanelTest : PanelTest {
    ConnectionPanel panel;
    QComboBox* box = panel.findChild<QComboBox*>("posIpComboBox");
    QPushButton* button = panel.findChild<QPushButton*>("reconnectButton");
    QStringList Items() const
    {
        QStringList items;
        for (int i = 0; i < box->count(); ++i)
            items << box->itemText(i);
        return items;
    }
};

TEST_F(ConnectionPanelTest, FollowsTheFacadesAddressAndSendsTheShownOne)
{
    ASSERT_TRUE(box && button);
    EXPECT_EQ(Items(), (QStringList{"192.168.53.100", "127.0.0.1"}));
    EXPECT_EQ(button->text(), "Reconnect");

    panel.SetVeduru(selected);
    bathy->ReportAddress("10.0.0.5");
    // An address that is not in the list yet goes to the front, ahead of the two built-in ones.
    EXPECT_EQ(Items(), (QStringList{"10.0.0.5", "192.168.53.100", "127.0.0.1"}));
    EXPECT_EQ(box->currentText(), "10.0.0.5");
    EXPECT_EQ(button->text(), "Reconnect");
    bathy->ReportAddress("127.0.0.1");
    EXPECT_EQ(box->currentIndex(), 2);
    bathy->ReportAddress("127.0.0.1");
    EXPECT_EQ(Items().size(), 3);

    // Typing another address offers to connect, typing the current one back to reconnect.
    box->setEditText("192.168.53.101");
    EXPECT_EQ(button->text(), "Connect");
    box->setEditText("127.0.0.1");
    EXPECT_EQ(button->text(), "Reconnect");
    box->setEditText("10.1.2.3");
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    // Lets work that the key press may have queued run before the calls are checked.
    QCoreApplication::processEvents();
    EXPECT_EQ(bathy->calls, QStringList{"10.1.2.3"});
    // Nothing was reported back, so the panel itself takes the address it sent as the current one.
    EXPECT_EQ(button->text(), "Reconnect");
    QTest::mouseClick(button, Qt::LeftButton);
    // Reconnect sends the same address again instead of dropping it as unchanged.
    EXPECT_EQ(bathy->calls, (QStringList{"10.1.2.3", "10.1.2.3"}));
}

TEST_F(ConnectionPanelTest, ShowsTheStateOfTheLink)
{
    auto* status = panel.findChild<QLabel*>("statusLabel");
    ASSERT_TRUE(status);
    // Set without a signal before binding, so the panel can know it only by reading the state in
    // SetVeduru.
    bathy->info.insDataConnected = true;
    bathy->info.posAnswering = true;
    panel.SetVeduru(selected);
    EXPECT_EQ(status->text(), "Connected") << "the state at binding";
    bathy->ReportLink(false);
    // No address has been reported so far, so the text cannot name one.
    EXPECT_EQ(status->text(), "Not connected: no POS address");
    bathy->ReportAddress("127.0.0.3");
    EXPECT_EQ(status->text(), "Not connected: no answer from 127.0.0.3");
    // An open data port is no answer.
    bathy->ReportLink(false, true);
    EXPECT_EQ(status->text(), "Not connected: no answer from 127.0.0.3");
    bathy->ReportLink(true);
    EXPECT_EQ(status->text(), "Connected");
}

TEST_F(ConnectionPanelTest, OnlyWholeDecimalAddressesAreSent)
{
    panel.SetVeduru(selected);
    // The second value is the address expected at the facade, or null when nothing may be sent.
    // Read as octal, 053 would be 43, so the first case tells the two readings apart; a host name
    // is refused, not looked up.
    const std::vector<std::pair<const char*, const char*>> cases = {
        {"192.168.053.100", "192.168.53.100"},  // leading zeros are decimal
        {"1.2.3", nullptr},
        {"256.1.1.1", nullptr},
        {"pos.local", nullptr},
        {"", nullptr},
        {"10.0.0.1.5", nullptr},
    };
    for (const auto& c : cases) {
        bathy->calls.clear();
        box->setEditText(QString::fromLatin1(c.first));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(bathy->calls, c.second ? QStringList{c.second} : QStringList{}) << c.first;
    }
}

struct PositionPanelTest : PanelTest {
    PositionConnectionPanel panel;
    QLabel* status = panel.findChild<QLabel*>("statusLabel");
    QLineEdit* address = panel.findChild<QLineEdit*>("ipAddressLineEdit");
    QComboBox* provider = panel.findChild<QComboBox*>("providerComboBox");
    QPushButton* connectButton = panel.findChild<QPushButton*>("connectButton");
    QPushButton* disconnectButton = panel.findChild<QPushButton*>("disconnectButton");
    PositionPanelTest()
    {
        panel.SetVeduru(std::make_shared<BathyOnly>(selected));
        // isVisible() is false for a child of a hidden window, so the button checks need the panel
        // shown.
        panel.show();
    }
};

TEST_F(PositionPanelTest, ConnectsDisconnectsAndFollowsTheInsLink)
{
    EXPECT_EQ(status->text(), "Not Connected");
    EXPECT_TRUE(connectButton->isVisible());
    EXPECT_FALSE(disconnectButton->isVisible());
    EXPECT_FALSE(provider->isEnabled());

    // Set before ReportAddress, whose signal makes the panel read the whole state, provider name
    // included.
    bathy->state.positionProvider.providerName = "POS MV";
    bathy->ReportAddress("127.0.0.2");
    EXPECT_EQ(status->text(), "Not connected: no answer from 127.0.0.2");
    // The field can pad the octets with blanks, which are removed before the comparison.
    EXPECT_EQ(address->text().remove(' '), "127.0.0.2");
    EXPECT_EQ(provider->currentText(), "POS MV");

    // Every Connect opens the link to the typed address, whatever was sent before.
    QTest::mouseClick(connectButton, Qt::LeftButton);
    QTest::mouseClick(connectButton, Qt::LeftButton);
    EXPECT_EQ(bathy->calls, (QStringList{"127.0.0.2", "127.0.0.2"}));

    // The sonar's roll compensation says nothing about the POS link; an answer of the POS does.
    bathy->state.rollCompensationSetting = 1;
    bathy->ReportAddress("127.0.0.2");
    EXPECT_EQ(status->text(), "Not connected: no answer from 127.0.0.2");
    bathy->ReportLink(false, true);
    EXPECT_EQ(status->text(), "Not connected: no answer from 127.0.0.2");
    // The two buttons show three states. Without a connection there is Connect alone, with an open
    // port but no answer both, so that the user can retry or close, and with an answer Disconnect
    // alone.
    EXPECT_TRUE(connectButton->isVisible());
    EXPECT_TRUE(disconnectButton->isVisible());
    bathy->ReportLink(true);
    EXPECT_EQ(status->text(), "Connected");
    EXPECT_FALSE(connectButton->isVisible());
    EXPECT_TRUE(disconnectButton->isVisible());
    EXPECT_FALSE(address->isEnabled());
    QTest::mouseClick(disconnectButton, Qt::LeftButton);
    // The bool is formatted as a number, so a disconnect is noted as "connected 0".
    EXPECT_EQ(bathy->calls.last(), "connected 0");
    bathy->ReportLink(false);
    EXPECT_EQ(status->text(), "Not connected: no answer from 127.0.0.2");
    EXPECT_TRUE(connectButton->isVisible());
    EXPECT_TRUE(address->isEnabled());
}

// A refresh of the link's state leaves the typed address alone; the link's own address shows
// when the link moves.
TEST_F(PositionPanelTest, TypedAddressStaysUntilTheLinkMoves)
{
    bathy->ReportAddress("192.168.53.100");
    address->setText("127.0.0.2");
    bathy->ReportAddress("192.168.53.100");
    bathy->ReportLink(false);
    EXPECT_EQ(address->text().remove(' '), "127.0.0.2");
    QTest::mouseClick(connectButton, Qt::LeftButton);
    EXPECT_EQ(bathy->calls, QStringList{"127.0.0.2"});
    bathy->ReportAddress("127.0.0.2");
    EXPECT_EQ(address->text().remove(' '), "127.0.0.2");
    // A different address is a move, and now the link's address replaces the text in the field.
    bathy->ReportAddress("10.0.0.9");
    EXPECT_EQ(address->text().remove(' '), "10.0.0.9");
}

TEST_F(PositionPanelTest, AnAddressThatIsNotOneIsRefused)
{
    for (const char* text : {"1.2.3", "300.1.1.1", ""}) {
        bathy->calls.clear();
        address->setText(QString::fromLatin1(text));
        // Clears the message of the previous round, which would otherwise satisfy the check below.
        status->clear();
        QTest::mouseClick(connectButton, Qt::LeftButton);
        EXPECT_EQ(status->text(), "Ip address not valid") << text;
        EXPECT_TRUE(bathy->calls.isEmpty()) << text;
    }
    // Leading zeros are decimal.
    address->clear();
    QTest::keyClicks(address, "192168053100");
    QTest::mouseClick(connectButton, Qt::LeftButton);
    EXPECT_EQ(bathy->calls, QStringList{"192.168.53.100"});
}

}  // namespace
