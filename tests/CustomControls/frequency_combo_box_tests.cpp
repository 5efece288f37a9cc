// The frequency chooser: the list and its limits, the validator's verdicts and reformatting, and
// what typing and leaving the field commits.
#include "CustomControls/FrequencyComboBox.h"

#include "GuiApplication.h"
#include "support/LogCapture.h"

#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <memory>

namespace {

// Exercises the frequency list from three sides: the combo box as a user drives it, the validator
// on its own, and the model on its own. Entries are stored as bare number strings and shown with
// the unit, so the tests compare both forms. In the fixture, text is typed key by key, and moving
// the focus to a second field triggers the commit, which is read back from the model, the current
// entry and a signal spy. Focus changes need an active window, so it is shown and activated before
// anything is typed.
QStringList Shown(const QComboBox& box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i)
        texts << box.itemText(i);
    return texts;
}

// Reads the strings beneath the display role. The cast is unchecked, so the box must already hold
// a model derived from QStringListModel, as it does after SetFrequencies.
QStringList Stored(const QComboBox& box)
{
    return static_cast<const QStringListModel*>(box.model())->stringList();
}

class FrequencyComboBoxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        EnsureGuiApplication();
        window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window.get());
        box = new FrequencyComboBox(window.get());
        box->setInsertPolicy(QComboBox::InsertAlphabetically);
        other = new QLineEdit(window.get());
        layout->addWidget(box);
        layout->addWidget(other);
        window->show();
        QApplication::setActiveWindow(window.get());
        // Without an active window setFocus gives no real focus change, and the commit on leaving
        // would not run. A failure here ends the setup and skips the test body.
        ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
        box->SetFrequencies({200, 300, 400}, {150, 450});
        // Created after the list is filled, so signals from filling it are not counted. QOverload
        // picks the int version of the signal.
        changed = std::make_unique<QSignalSpy>(box, QOverload<int>::of(&QComboBox::currentIndexChanged));
    }
    // Types text over the field's text, then moves the focus away.
    void TypeAndLeave(const QString& text)
    {
        box->setFocus();
        // With everything selected, the first key replaces the old text instead of adding to it.
        box->lineEdit()->selectAll();
        // Keys arrive one at a time, so the validator judges every partial text and can refuse a
        // single key.
        QTest::keyClicks(box->lineEdit(), text);
        other->setFocus();
    }

    std::unique_ptr<QWidget> window;
    FrequencyComboBox* box = nullptr;
    QLineEdit* other = nullptr;
    // Declared after window, so it is destroyed first, while the box it listens to still exists.
    std::unique_ptr<QSignalSpy> changed;
};

TEST_F(FrequencyComboBoxTest, ListShowsTheUnitAndKeepsItsModelForTheSameFrequencies)
{
    EXPECT_EQ(Shown(*box), (QStringList{"200 kHz", "300 kHz", "400 kHz"}));
    EXPECT_EQ(Stored(*box), (QStringList{"200", "300", "400"}));
    EXPECT_EQ(box->itemData(1, Qt::UserRole).toString(), "300");
    EXPECT_EQ(box->toolTip(), "150 - 450 kHz");
    // The pointers are kept to compare identity: equal content in a newly built model would not
    // pass.
    const QAbstractItemModel* model = box->model();
    const QValidator* validator = box->validator();
    box->SetFrequencies({200, 300, 400}, {150, 450});
    EXPECT_EQ(box->model(), model);
    EXPECT_EQ(box->validator(), validator);
    // Other limits: a new model and validator.
    box->SetFrequencies({200, 300, 400}, {100, 450});
    EXPECT_NE(box->validator(), validator);
    EXPECT_EQ(box->toolTip(), "100 - 450 kHz");
}

TEST_F(FrequencyComboBoxTest, WrongCountsAreLoggedAndChangeNothing)
{
    // A call needs at least one frequency and exactly two limits. Each case breaks one of these
    // counts, and the list from the setup must survive.
    const struct {
        std::vector<int> frequencies;
        std::vector<int> limits;
        const char* line;
    } cases[] = {
        {{500, 600}, {150}, "Number of frequencies or limits not valid. Freq: 2 Limits: 1"},
        {{}, {150, 450}, "Number of frequencies or limits not valid. Freq: 0 Limits: 2"},
        {{500}, {1, 2, 3}, "Number of frequencies or limits not valid. Freq: 1 Limits: 3"},
    };
    for (const auto& c : cases) {
        // A new capture per case, so a line logged by an earlier case cannot satisfy this one.
        LogCapture log("FrequencyComboBox");
        box->SetFrequencies(c.frequencies, c.limits);
        EXPECT_TRUE(log.Has(c.line)) << c.line;
        EXPECT_EQ(Shown(*box), (QStringList{"200 kHz", "300 kHz", "400 kHz"}));
    }
}

TEST_F(FrequencyComboBoxTest, ValidatorVerdictsAndReformatting)
{
    FrequencyValidator validator(150, 450);
    // Below the minimum is Intermediate because more digits may follow, as in 1, 15, 150; above
    // the maximum is Invalid, since further digits only raise the value. Whole numbers keep their
    // text, while a decimal separator triggers rewriting to a point, one decimal and the unit,
    // even for the refused 450.1. The last case ends as 300.2, not 300.3.
    const struct {
        const char* text;
        QValidator::State state;
        const char* after;
    } cases[] = {
        {"350", QValidator::Acceptable, "350"},
        {"350 kHz", QValidator::Acceptable, "350 kHz"},
        {"150", QValidator::Acceptable, "150"},
        {"450", QValidator::Acceptable, "450"},
        {"450.1", QValidator::Invalid, "450.1 kHz"},
        {"500", QValidator::Invalid, "500"},
        {"100", QValidator::Intermediate, "100"},
        {"0", QValidator::Intermediate, "0"},
        {"-5", QValidator::Invalid, "-5"},
        {"", QValidator::Intermediate, ""},
        {"kHz", QValidator::Intermediate, "kHz"},
        {"12,34", QValidator::Intermediate, "12.3 kHz"},
        {"12.34 kHz", QValidator::Intermediate, "12.3 kHz"},
        {"300,25 kHz", QValidator::Acceptable, "300.2 kHz"},
    };
    for (const auto& c : cases) {
        // A fresh string for each case, because validate may rewrite its argument.
        QString text = QString::fromUtf8(c.text);
        int pos = text.size();
        EXPECT_EQ(validator.validate(text, pos), c.state) << c.text;
        EXPECT_EQ(text, c.after) << c.text;
        // Rewriting can shorten the text: "12.34 kHz" has 9 characters and "12.3 kHz" has 8, so a
        // cursor left at 9 would lie past the end.
        EXPECT_LE(pos, text.size()) << c.text;
    }
}

TEST_F(FrequencyComboBoxTest, TypedCommaNumberShowsOneDecimalWithTheUnit)
{
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "12,34");
    // The rewriting happens during typing; the focus has not left the field. 12.3 is below the
    // minimum of 150, so this text is only intermediate.
    EXPECT_EQ(box->lineEdit()->text(), "12.3 kHz");
}

TEST_F(FrequencyComboBoxTest, LeavingTheFieldCommitsAnAcceptableFrequencyInValueOrder)
{
    TypeAndLeave("350");
    EXPECT_EQ(Stored(*box), (QStringList{"200", "300", "350", "400"}));
    // 350 goes between 300 and 400, so its row is 2 and 400 moves to row 3.
    EXPECT_EQ(box->currentIndex(), 2);
    EXPECT_EQ(box->currentText(), "350 kHz");
    // One report, for the new entry: the insertion made no other entry current on the way.
    ASSERT_EQ(changed->count(), 1);
    EXPECT_EQ(changed->at(0).at(0).toInt(), 2);

    // A listed value in another form selects its entry and adds no twin.
    changed->clear();
    // Matching is by value: 300.0 equals the stored 300, so the current row goes from 2 to 1 with
    // a single signal.
    TypeAndLeave("300.0");
    EXPECT_EQ(Stored(*box), (QStringList{"200", "300", "350", "400"}));
    EXPECT_EQ(box->currentIndex(), 1);
    EXPECT_EQ(changed->count(), 1);
}

TEST_F(FrequencyComboBoxTest, OutOfRangeTextsLeaveTheCurrentEntryInForce)
{
    box->setCurrentIndex(1);
    // Selecting row 1 emitted a signal itself; clearing it lets the final count of 0 cover the
    // typed texts alone.
    changed->clear();
    // 500 is refused while typing (the last digit does not enter); 100 stays intermediate.
    for (const char* text : {"500", "100"}) {
        TypeAndLeave(text);
        EXPECT_EQ(box->currentIndex(), 1) << text;
        EXPECT_EQ(box->currentText(), "300 kHz") << text;
        EXPECT_EQ(Stored(*box), (QStringList{"200", "300", "400"})) << text;
    }
    EXPECT_EQ(changed->count(), 0);
}

TEST_F(FrequencyComboBoxTest, EntriesAreOrderedByValueNotText)
{
    // Compared as text, "1000" would come before "60", so these values tell the two orders apart.
    box->SetFrequencies({60, 900}, {60, 1400});
    TypeAndLeave("1000");
    EXPECT_EQ(Stored(*box), (QStringList{"60", "900", "1000"}));
    EXPECT_EQ(box->currentText(), "1000 kHz");
    // Enter: the combo box inserts the entry itself, through setData, without the unit.
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), "120");
    // Return commits while the focus stays in the field, unlike the focus change used above.
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(Stored(*box), (QStringList{"60", "120", "900", "1000"}));
    EXPECT_EQ(box->currentText(), "120 kHz");
}

TEST_F(FrequencyComboBoxTest, ModelStoresNumbersAndShowsThemWithTheUnit)
{
    FrequencyModel model({"300"});
    const QModelIndex row = model.index(0);
    EXPECT_EQ(model.data(row, Qt::DisplayRole).toString(), "300 kHz");
    // The edit role carries the unit as well; the bare number is available through the user role.
    EXPECT_EQ(model.data(row, Qt::EditRole).toString(), "300 kHz");
    EXPECT_EQ(model.data(row, Qt::UserRole).toString(), "300");
    // The unit is dropped and the comma becomes a point before the number is stored.
    EXPECT_TRUE(model.setData(row, "312,5 kHz"));
    EXPECT_EQ(model.stringList(), QStringList{"312.5"});
    // Text that does not parse is not rejected: setData still returns true and the row becomes
    // "0".
    EXPECT_TRUE(model.setData(row, "no number"));
    EXPECT_EQ(model.stringList(), QStringList{"0"});
}

// SetFrequencies is not called here, so the box has no validator when the focus leaves. That is
// why this test builds its own window instead of using the fixture.
TEST(FrequencyComboBoxWithoutValidator, LeavingTheFieldWarnsAndStillEndsTheEdit)
{
    EnsureGuiApplication();
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new FrequencyComboBox(&window);
    auto* other = new QLineEdit(&window);
    layout->addWidget(box);
    layout->addWidget(other);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    box->setFocus();
    // The spy and the log capture are set up after the box gains focus and before it loses it, so
    // they record just the leaving.
    QSignalSpy finished(box->lineEdit(), &QLineEdit::editingFinished);
    LogCapture log("FrequencyComboBox");
    other->setFocus();
    EXPECT_TRUE(log.Has("There is now validator"));
    // The combo box's own handling ran: its edit saw the focus leave.
    EXPECT_EQ(finished.count(), 1);
}

}  // namespace
