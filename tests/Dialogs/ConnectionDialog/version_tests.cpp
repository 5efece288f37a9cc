// The version page and the manual address dialog.
#include "Dialogs/ConnectionDialog/ConnectManuallyDialog.h"
#include "Dialogs/ConnectionDialog/VersionWidget.h"
#include "support/LogCapture.h"

#include "Support.h"

#include <QClipboard>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

using zelk_gui_facade::VersionWidget;
namespace CD = zelk_gui_facade::CD;

// Both helpers find the child by object name and use the pointer at once, so renaming either
// widget in the form crashes these tests.
QString Text(const VersionWidget& w) { return w.findChild<QPlainTextEdit*>("versionText")->toPlainText(); }
QString Label(const VersionWidget& w) { return w.findChild<QLabel*>("firmwareLabel")->text(); }

TEST(VersionPage, TextLabelCopyAndUpdateRequest)
{
    auto sonar = std::make_shared<SonarInfo>(QStringLiteral("10.0.0.5"));
    sonar->values["serial"] = QStringLiteral("<i>S</i>");
    auto id = std::make_shared<const CD::Id>(CD::Id{3, sonar});
    // Until a status arrives the text is a placeholder, even though the id already holds a sonar.
    VersionWidget page(nullptr, id);
    EXPECT_EQ(Text(page), QStringLiteral("Empty"));
    EXPECT_EQ(Label(page), QStringLiteral("Sonar's FW Version: Unknown"));

    // A status without a firmware record still fills in the text; only the label stays at Unknown.
    page.SetConnectionStatus(std::make_shared<ConnectionStatus>());  // no firmware record
    EXPECT_EQ(Label(page), QStringLiteral("Sonar's FW Version: Unknown"));
    EXPECT_TRUE(Text(page).contains(QStringLiteral("  Part Number: ")));
    EXPECT_TRUE(Text(page).contains(QStringLiteral("  Version:  11.3.0\n")));
    EXPECT_TRUE(Text(page).endsWith(QStringLiteral("\n\nSonar: \n  ip_address : 10.0.0.5\n  serial : <i>S</i>\n  ")));

    auto status = std::make_shared<ConnectionStatus>();
    // The label shows the second string of the record, here with tags in it.
    status->dspFirmware = std::make_unique<FirmwareCheck>(FirmwareCheck{QStringLiteral("2."), QStringLiteral("<b>2.4</b>")});
    page.SetConnectionStatus(status);
    EXPECT_EQ(Label(page), QStringLiteral("Firmware Version on Sonar: <b>2.4</b>"));
    // Plain text format is what makes the label show the tags as typed instead of rendering them
    // bold.
    EXPECT_EQ(page.findChild<QLabel*>("firmwareLabel")->textFormat(), Qt::PlainText);

    QTest::mouseClick(page.findChild<QPushButton*>("copyVersionButton"), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), Text(page));

    QSignalSpy spy(&page, &VersionWidget::UpdateFirmware);
    QTest::mouseClick(page.findChild<QPushButton*>("updateButton"), Qt::LeftButton);
    ASSERT_EQ(spy.count(), 1);
    // Compares shared pointers, so the signal must carry the very id object given to the
    // constructor and not an equal copy.
    EXPECT_EQ(spy.at(0).at(0).value<std::shared_ptr<const CD::Id>>(), id);
}

TEST(VersionPage, WithoutIdOrRecord)
{
    // An id without a sonar, followed by a null status, still gives the program's own version
    // text; just the Sonar section is left out.
    VersionWidget bare(nullptr, std::make_shared<const CD::Id>());
    bare.SetConnectionStatus(nullptr);
    EXPECT_FALSE(Text(bare).contains(QStringLiteral("Sonar:")));
    EXPECT_TRUE(Text(bare).contains(QStringLiteral("  Revision: ")));

    VersionWidget none(nullptr, nullptr);
    QSignalSpy spy(&none, &VersionWidget::UpdateFirmware);
    // With no id there is nothing to request, so the click must emit no signal and leave a log
    // line instead.
    LogCapture log("VersionWidget");
    QTest::mouseClick(none.findChild<QPushButton*>("updateButton"), Qt::LeftButton);
    EXPECT_EQ(spy.count(), 0);
    EXPECT_TRUE(log.Has("_id is nullptr"));
}

TEST(AddressDialog, AcceptStoresTheTextCancelKeepsTheDefault)
{
    ConnectManuallyDialog dialog;
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Manually enter IP address"));
    dialog.SetIpAddress(QStringLiteral("10.0.0.5"));
    // exec() blocks in its own event loop, so the answer is queued beforehand and runs as soon as
    // that loop starts.
    QTimer::singleShot(0, &dialog, [&] { dialog.cancel(); });
    EXPECT_EQ(dialog.exec(), int(QDialog::Rejected));
    // Cancelling discards the address set above and reports the all-zero default.
    EXPECT_EQ(dialog.GetIpAddress(), QStringLiteral("000.000.000.000"));

    // No address is set again for this second round. The line edit still holds the one from before
    // the cancel, and Return accepts it.
    QTimer::singleShot(0, &dialog, [&] {
        QTest::keyClick(dialog.findChild<QLineEdit*>(), Qt::Key_Return);
    });
    EXPECT_EQ(dialog.exec(), int(QDialog::Accepted));
    // The address may come back padded with spaces, so they are dropped before comparing.
    EXPECT_EQ(dialog.GetIpAddress().remove(' '), QStringLiteral("10.0.0.5"));
}

}  // namespace
