// The TSS1 set-up dialog on a scripted INS sub-facade, with the serial ports it is offered given
// by the test: what it shows on opening, which ports it lists, and what OK asks of the facade.

#include "ScriptedVedurus.h"

#include "navigation/gui/Tss1SetupDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

// Each test sets the scripted facade's state first, then builds a dialog on it and compares the
// calls recorded in ins->starts and ins->stops. The dialog takes the running input and the port
// list when it is constructed, so changes to either must come before that.
struct Tss1DialogTest : ::testing::Test {
    // Declared before ins, which is given its address: members are built in this order and
    // destroyed in reverse.
    IVeduruSignals emitter;
    std::shared_ptr<ScriptedInsVeduru> ins = std::make_shared<ScriptedInsVeduru>(&emitter);

    Tss1DialogTest()
    {
        // The lister is static and shared by every dialog. The list is unsorted on purpose, and
        // ttyUSB0 and COMX carry no port number, so they must not be offered.
        Tss1SetupDialog::SetPortLister([] {
            return Tss1SetupDialog::PortList{{"COM2", "Second port"}, {"ttyUSB0", "USB adapter"},
                                             {"COM10", "Tenth port"}, {"ttyS4", "Motherboard port"},
                                             {"COM4", "Fourth port"},  {"COMX", "Not a port"},
                                             {"ttyS0", ""}};
        });
    }
    // Without this reset the lister, including one replaced inside a test, would stay in force for
    // later tests in the process.
    ~Tss1DialogTest() override { Tss1SetupDialog::SetPortLister(nullptr); }

    // The dialog owns these widgets, so a Form is only usable while its dialog lives.
    struct Form {
        QCheckBox* use;
        QComboBox* port;
        QComboBox* baud;
        QPushButton* ok;
    };
    // Widgets are looked up by object name: a renamed one comes back null and the test crashes on
    // first use instead of failing a check.
    static Form FormOf(Tss1SetupDialog& d)
    {
        return {d.findChild<QCheckBox*>("useTss1CheckBox"), d.findChild<QComboBox*>("portComboBox"),
                d.findChild<QComboBox*>("baudRateComboBox"),
                d.findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Ok)};
    }
    void Running(int port, int baud)
    {
        ins->info.tss1Active = 1;
        ins->info.tss1Port = port;
        ins->info.tss1BaudRate = baud;
    }
};

TEST_F(Tss1DialogTest, FirstUseShowsNothingChosenAndListsOpenablePortsInTextOrder)
{
    Tss1SetupDialog dialog(ins);
    const Form f = FormOf(dialog);
    EXPECT_FALSE(f.use->isChecked());
    EXPECT_FALSE(f.port->isEnabled());
    EXPECT_FALSE(f.baud->isEnabled());
    EXPECT_EQ(f.port->currentIndex(), -1);
    EXPECT_EQ(f.baud->currentIndex(), -1);
    EXPECT_EQ(dialog.windowTitle(), "TSS1 Set-up");
    QStringList ports;
    for (int i = 0; i < f.port->count(); ++i)
        ports << f.port->itemText(i);
    // Text order, not numeric order: "COM10" precedes "COM2" because '1' sorts before '2', and
    // upper case precedes lower case.
    EXPECT_EQ(ports, (QStringList{"COM10", "COM2", "COM4", "ttyS0", "ttyS4"}));
    QStringList rates;
    for (int i = 0; i < f.baud->count(); ++i)
        rates << f.baud->itemText(i);
    EXPECT_EQ(rates, (QStringList{"9600", "19200", "38400", "57600", "115200"}));

    // Checking enables the choices; OK waits for a port and a baud rate.
    f.use->setChecked(true);
    EXPECT_TRUE(f.port->isEnabled());
    EXPECT_TRUE(f.baud->isEnabled());
    EXPECT_FALSE(f.ok->isEnabled());
    f.port->setCurrentIndex(f.port->findText("COM2"));
    EXPECT_EQ(dialog.windowTitle(), "TSS1 Set-up");
    EXPECT_FALSE(f.ok->isEnabled());
    f.baud->setCurrentIndex(f.baud->findText("38400"));
    EXPECT_TRUE(f.ok->isEnabled());
    f.use->setChecked(false);
    EXPECT_FALSE(f.port->isEnabled());
    EXPECT_TRUE(f.ok->isEnabled());
}

TEST_F(Tss1DialogTest, OpeningShowsTheRunningInputAndOkWithoutChangesDoesNothing)
{
    // COM10 stands before COM4 in the list, so the selection has to follow the port number and not
    // the position. Number 4 fits both COM4 and ttyS4; the COM name is expected.
    for (const auto& c : std::vector<std::pair<int, QString>>{{4, "COM4"}, {10, "COM10"}}) {
        Running(c.first, 19200);
        ins->starts.clear();
        ins->stops = 0;
        Tss1SetupDialog dialog(ins);
        const Form f = FormOf(dialog);
        EXPECT_TRUE(f.use->isChecked());
        EXPECT_TRUE(f.port->isEnabled());
        EXPECT_EQ(f.port->currentText(), c.second);
        EXPECT_EQ(f.baud->currentText(), "19200");
        QTest::mouseClick(f.ok, Qt::LeftButton);
        EXPECT_TRUE(ins->starts.empty());
        EXPECT_EQ(ins->stops, 0);
    }
    // A ttyS port is found by its number too.
    Running(4, 9600);
    Tss1SetupDialog::SetPortLister([] { return Tss1SetupDialog::PortList{{"ttyS4", "Motherboard port"}}; });
    Tss1SetupDialog dialog(ins);
    EXPECT_EQ(FormOf(dialog).port->currentText(), "ttyS4");
    EXPECT_EQ(dialog.windowTitle(), "TSS1 Set-up");
}

TEST_F(Tss1DialogTest, OkStartsStopsOrLeavesTheInput)
{
    struct Case {
        bool running;
        bool check;
        QString port;
        QString baud;
        std::vector<std::pair<int, int>> starts;
        int stops;
    };
    // The running input is port 4 at 19200. Choosing 57600 gives the single start {4, 57600} and
    // no stop: a changed input is replaced by one start call.
    const std::vector<Case> cases = {
        {false, true, "COM2", "38400", {{2, 38400}}, 0},
        {false, true, "ttyS4", "115200", {{4, 115200}}, 0},
        {true, true, "COM10", "19200", {{10, 19200}}, 0},  // another port
        {true, true, "COM4", "57600", {{4, 57600}}, 0},    // another rate
        {true, false, "COM4", "19200", {}, 1},
        {false, false, "COM2", "9600", {}, 0},  // nothing runs: nothing to stop
    };
    for (const Case& c : cases) {
        ins->info = {};
        if (c.running)
            Running(4, 19200);
        ins->starts.clear();
        ins->stops = 0;
        Tss1SetupDialog dialog(ins);
        const Form f = FormOf(dialog);
        // Port and rate are chosen with the box checked, and c.check comes last, so unchecked rows
        // reach OK with a valid choice still selected.
        f.use->setChecked(true);
        f.port->setCurrentIndex(f.port->findText(c.port));
        f.baud->setCurrentIndex(f.baud->findText(c.baud));
        f.use->setChecked(c.check);
        QTest::mouseClick(f.ok, Qt::LeftButton);
        EXPECT_EQ(ins->starts, c.starts) << c.port.toStdString() << " " << c.baud.toStdString();
        EXPECT_EQ(ins->stops, c.stops) << c.port.toStdString() << " " << c.baud.toStdString();
    }

    // Cancel changes nothing.
    ins->info = {};
    ins->starts.clear();
    Tss1SetupDialog dialog(ins);
    const Form f = FormOf(dialog);
    f.use->setChecked(true);
    // Index 0 is COM10 at 9600, a complete choice, so only the rejection keeps a start from being
    // recorded.
    f.port->setCurrentIndex(0);
    f.baud->setCurrentIndex(0);
    dialog.reject();
    EXPECT_TRUE(ins->starts.empty());
}

// The whole text must match, case included. 0 is a real port number (ttyS0), so -1 marks "no
// port", also for digits that overflow an int.
TEST(Tss1SetupDialogPorts, PortNumbers)
{
    const std::vector<std::pair<QString, int>> cases = {{"COM1", 1},  {"COM10", 10}, {"ttyS0", 0}, {"ttyS12", 12},
                                                         {"com1", -1}, {"COM", -1},   {"COM1a", -1}, {"ttyUSB0", -1},
                                                         {"", -1},     {" COM1", -1}, {"COM99999999999", -1}};
    for (const auto& c : cases)
        EXPECT_EQ(Tss1SetupDialog::PortNumber(c.first), c.second) << c.first.toStdString();
}

}  // namespace
