// The style-sheet builders, the main style sheet and how a dark dialog draws a disabled button.
#include "CustomControls/StyleSheets.h"

#include "GuiApplication.h"
#include "services/AppFolderTest.h"
#include "support/LogCapture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QImage>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QtGlobal>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Checks the text the StyleSheets builders return and what Qt makes of it. Builders() pairs each
// builder with fragments that must appear in order; composite sheets reuse the lists of their
// parts through Join, so a change to one list reaches the sheets that contain it. The same table
// feeds a second test, which applies each sheet to a dialog and gathers Qt's messages in
// g_warnings. The remaining tests measure the drawn text of dialog buttons and load main.css from
// a test configuration folder.
struct BuilderCase {
    const char* name;
    std::function<QString()> build;
    // Selectors and colours that must appear, in this order.
    std::vector<const char*> inOrder;
};

// The order ties a colour to its selector: "#666666" must be found after "QPushButton:checked" and
// "#CCCCCC" after "QPushButton:pressed". Whatever stands between two fragments is not checked.
const std::vector<const char*> kPushButton{
    "QPushButton{", "border: 1px solid gray", "#4D4D4D", "min-width: 50px", "9pt", "QPushButton:enabled",
    "QPushButton#autoBandwidth", "9px", "min-width: 18px", "BigButtonSpinBoxDecorator QPushButton",
    "QPushButton:hover", "QPushButton:checked", "#666666", "QPushButton:pressed", "#CCCCCC", "QPushButton:!enabled",
    "#A0A0A0"};
const std::vector<const char*> kToolButton{"QToolButton{",        "#4D4D4D", "QToolButton:hover",
                                           "QToolButton:checked", "#666666", "QToolButton:pressed",
                                           "#CCCCCC",             "QToolButton:!enabled", "#A0A0A0"};
const std::vector<const char*> kLineEdit{"QLineEdit{", "#4D4D4D", "QLineEdit:hover", "#999999",
                                         "QLineEdit:!enabled", "#A0A0A0"};
const std::vector<const char*> kTextEdit{"QTextEdit{", "#404040", "QTextEdit:!enabled", "#A0A0A0"};
const std::vector<const char*> kPlainTextEdit{"QPlainTextEdit{", "#404040", "QPlainTextEdit:!enabled", "#A0A0A0"};
const std::vector<const char*> kComboBox{
    "QComboBox QListView{", "9pt", "QComboBox QListView::item{", "#4D4D4D", "QComboBox QListView::item:selected",
    "gray", "QComboBox{", "padding-left: 5px", "#4D4D4D", "QComboBox:hover", "#999999", "QComboBox::drop-down{",
    "QComboBox::drop-down:hover", "QComboBox::drop-down:on", "#545454", "QComboBox::down-arrow",
    ":/spinbox_down_arrow", "QComboBox:!enabled", "#A0A0A0"};
const std::vector<const char*> kSpinBox{
    "QAbstractSpinBox{", "9pt", "#4D4D4D", "QAbstractSpinBox:hover", "#999999", "QAbstractSpinBox::down-button",
    "QAbstractSpinBox::up-button", "border-style: none", "QAbstractSpinBox::down-button:hover",
    "QAbstractSpinBox::up-button:hover", "#545454", "QAbstractSpinBox::down-arrow", ":/spinbox_down_arrow",
    "QAbstractSpinBox::up-arrow", ":/spinbox_up_arrow", "QAbstractSpinBox:!enabled", "#A0A0A0"};
const std::vector<const char*> kGroupBox{"QGroupBox{", "margin-top: 6px", "#333333", "QGroupBox:!enabled",
                                         "gray", "#A0A0A0", "QGroupBox::title", "subcontrol-origin: border",
                                         "left: 9px", "bottom: 6px"};
// A style sheet matches this property by its enum number: 4 is QFrame::HLine and 5 is
// QFrame::VLine.
const std::vector<const char*> kFrameLines{"frameShape=\"4\"", "frameShape=\"5\"", "gray"};
const std::vector<const char*> kScrollArea{"QWidget#scrollAreaWidgetContents", "#404040"};

// Copies the pointers, not the characters; they stay valid because they point to string literals.
std::vector<const char*> Join(std::initializer_list<std::vector<const char*>> parts)
{
    std::vector<const char*> all;
    for (const auto& p : parts)
        all.insert(all.end(), p.begin(), p.end());
    return all;
}

// The sequence is part of the check. Matching only moves forward, so a builder that joins the same
// parts in another order fails against this list.
std::vector<const char*> DialogComponents()
{
    return Join({kPushButton, kToolButton, kLineEdit, kTextEdit, kPlainTextEdit, kComboBox, kSpinBox, kGroupBox,
                 kFrameLines, kScrollArea});
}

std::vector<BuilderCase> Builders()
{
    using namespace StyleSheets;
    // Fragments are compared character by character, blanks included: "QComboBox {" does not match
    // "QComboBox{". In a joined list the position of a sheet's own fragments tells whether its
    // rules come before the shared parts, as in TableViewStyle, or after them, as in DialogStyle.
    return {
        {"PushButtonStyle", PushButtonStyle, kPushButton},
        {"ToolButtonStyle", ToolButtonStyle, kToolButton},
        {"ButtonStyle", ButtonStyle, Join({kPushButton, kToolButton})},
        {"LineEditStyle", LineEditStyle, kLineEdit},
        {"TextEditStyle", TextEditStyle, kTextEdit},
        {"PlainTextEditStyle", PlainTextEditStyle, kPlainTextEdit},
        {"ComboBoxStyle", ComboBoxStyle, kComboBox},
        {"SpinBoxStyle", SpinBoxStyle, kSpinBox},
        {"GroupBoxStyle", GroupBoxStyle, kGroupBox},
        {"FrameLineStyle", FrameLineStyle, kFrameLines},
        {"ScrollAreaStyle", ScrollAreaStyle, kScrollArea},
        {"DialogStyle", DialogStyle, Join({DialogComponents(), {"QDialog{", "Segoe UI", "white", "#333333"}})},
        {"TabDialogStyle", TabDialogStyle,
         Join({DialogComponents(),
               {"QDialog{", "#191919", "QTabBar::tab{", "#262626", "#CCCCCC", "QTabBar::tab:!enabled", "#777777",
                "QTabBar::tab:selected", "#333333", "QTabWidget::pane", "#333333", "border-top: 0px solid #262626",
                "border-bottom: 0px solid #262626", "border-left: 0px solid #262626",
                "border-right: 0px solid #262626"}})},
        {"WizardStyle", WizardStyle,
         Join({DialogComponents(),
               {"QWizard{", "#333333", "QWizard:hover", "#333333", "QWizard > QWidget > QFrame", "#333333"}})},
        {"TableViewStyle", TableViewStyle,
         Join({{"QTableView{", "#333333", "margin: 0px 1px 0px 1px"}, kGroupBox, kFrameLines, kScrollArea, kComboBox,
               kPushButton, kToolButton})},
        {"NotificationStyle", NotificationStyle,
         Join({kPushButton,
               {"Segoe UI", "QWidget{", "rgba(16,16,16, 220)", "2px solid #545454", "border-radius: 2px",
                "QWidget:hover", "rgba(25,25,25, 235)", "2px solid #AAAAAA", "border-radius: 0px", "QLabel{", "10pt",
                "#AAAAAA", "QPushButton#buttonClose{", "red", "bold", "QPushButton#buttonClose:hover", "white"}})},
        {"ControlsViewStyle", ControlsViewStyle, {"QLabel{font:Arial ; font-size: 10px;}", "QComboBox {", "QButton {}"}},
    };
}

// Qt's warnings while a style sheet is parsed and applied.
QStringList g_warnings;
// A Qt message handler is a plain function pointer and cannot capture anything, hence the global
// list. Debug and info messages are dropped while it is installed.
void CollectWarnings(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (type == QtWarningMsg || type == QtCriticalMsg)
        g_warnings << text;
}

class StyleSheetBuilders : public ::testing::Test {
protected:
    void SetUp() override { EnsureGuiApplication(); }
};

TEST_F(StyleSheetBuilders, EveryBuilderHoldsItsRulesInOrder)
{
    for (const BuilderCase& c : Builders()) {
        const QString text = c.build();
        // Moves past each hit, so a fragment listed twice must occur twice: WizardStyle needs
        // three separate "#333333" for its own rules.
        int from = 0;
        for (const char* fragment : c.inOrder) {
            const int at = text.indexOf(QLatin1String(fragment), from);
            EXPECT_GE(at, 0) << c.name << ": '" << fragment << "' missing after position " << from;
            // After a miss the position stays where it was, so one missing fragment does not make
            // the later ones fail as well.
            if (at >= 0)
                from = at + int(qstrlen(fragment));
        }
        // A second call would differ if a builder kept adding to text it holds between calls.
        EXPECT_EQ(text, c.build()) << c.name << " builds the same text on every call";
    }
}

TEST_F(StyleSheetBuilders, EveryBuilderParsesAsAStyleSheet)
{
    for (const BuilderCase& c : Builders()) {
        // Emptied for each case, so a warning is charged to the builder that caused it.
        g_warnings.clear();
        const QtMessageHandler old = qInstallMessageHandler(CollectWarnings);
        {
            // The inner scope destroys the dialog while the handler is still installed, so
            // messages from its destruction are gathered too.
            QDialog dialog;
            dialog.setStyleSheet(c.build());
            // The layout hands the widgets to the dialog, which deletes them. One of each common
            // kind gives the rules something to match.
            auto* layout = new QVBoxLayout(&dialog);
            layout->addWidget(new QPushButton("p"));
            layout->addWidget(new QLineEdit);
            layout->addWidget(new QComboBox);
            layout->addWidget(new QSpinBox);
            layout->addWidget(new QGroupBox("g"));
            dialog.ensurePolished();
            // Paints the dialog without showing it, so the rules are used for drawing and not only
            // parsed.
            dialog.grab();
        }
        // Put back before the check. No ASSERT stands in between, since an early return would
        // leave the collector installed for later tests.
        qInstallMessageHandler(old);
        EXPECT_TRUE(g_warnings.isEmpty()) << c.name << ": " << qPrintable(g_warnings.join("; "));
    }
}

// The lightest pixel inside the button (its border left out) that differs from the background.
QColor LightestTextPixel(QPushButton& button)
{
    const QImage image = button.grab().toImage().convertToFormat(QImage::Format_RGB32);
    // Starts at the button's background, so a button that draws no text returns #4D4D4D and fails
    // the caller's checks.
    QColor lightest(0x4D, 0x4D, 0x4D);
    // Three pixels are skipped on each side because the gray border is lighter than the background
    // and could pass for text.
    for (int y = 3; y < image.height() - 3; ++y)
        for (int x = 3; x < image.width() - 3; ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.lightness() > lightest.lightness())
                lightest = c;
        }
    return lightest;
}

TEST_F(StyleSheetBuilders, DisabledButtonOfADialogDrawsItsTextDimmedButReadable)
{
    QDialog dialog;
    dialog.setStyleSheet(StyleSheets::DialogStyle());
    auto* layout = new QVBoxLayout(&dialog);
    // Upright strokes give pixels filled by the text colour; thin or slanted ones may show only a
    // blend with the background.
    auto* disabled = new QPushButton("MMMM IIII");
    auto* enabled = new QPushButton("MMMM IIII");
    disabled->setEnabled(false);
    layout->addWidget(disabled);
    layout->addWidget(enabled);
    dialog.resize(200, 100);
    // Showing the dialog lets the layout size both buttons before they are grabbed.
    dialog.show();

    const QColor off = LightestTextPixel(*disabled);
    EXPECT_NEAR(off.red(), 0xA0, 3) << qPrintable(off.name());
    EXPECT_NEAR(off.green(), 0xA0, 3);
    EXPECT_NEAR(off.blue(), 0xA0, 3);
    // At least 3:1 on the button's #4D4D4D (relative luminances 0.352 and 0.074).
    const auto luminance = [](double v) {
        v /= 255.0;
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    EXPECT_GE((luminance(off.red()) + 0.05) / (luminance(0x4D) + 0.05), 3.0);
    EXPECT_GT(LightestTextPixel(*enabled).lightness(), 0xF0) << "an enabled button writes white";
}

class MainStyleSheet : public AppFolderTest {};

TEST_F(MainStyleSheet, IsReadAsUtf8)
{
    // "ø" takes two bytes in UTF-8 and "深" three, so reading the file in a one-byte encoding would
    // give a different string.
    const QString css = QString::fromUtf8("/* Bjørn’s Überschrift — 深海 */ QWidget { font-family: \"Segoe UI\"; }\n");
    WriteFile(GetConfigFolder() + "main.css", css.toUtf8());
    LogCapture log("Stylist");
    EXPECT_EQ(StyleSheets::LoadMainStyleSheet(), css);
    EXPECT_TRUE(log.Lines().empty());
}

TEST_F(MainStyleSheet, MissingFileGivesAnEmptySheetAndOneError)
{
    LogCapture log("Stylist");
    EXPECT_TRUE(StyleSheets::LoadMainStyleSheet().isEmpty());
    const auto lines = log.Lines();
    // Fatal, because the next lines index the first entry, which an empty log would not have.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].priority, log4cpp::Priority::ERROR);
    EXPECT_EQ(lines[0].message, "Unable to load main style sheet");
}

}  // namespace
