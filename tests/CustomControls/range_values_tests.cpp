// The range values of "FormatSettings.ini" and the snapping of the acoustic zoom window.

#include "CustomControls/RangeValues.h"
#include "services/FilePath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// An application folder whose configuration folder holds the given "FormatSettings.ini" text
// (no file for a null text).
class RangeValuesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Without a usable temporary folder the test ends here, before the override is set.
        ASSERT_TRUE(m_dir.isValid());
        QDir(m_dir.path()).mkpath(QStringLiteral("config"));
        OverrideApplicationFolder(m_dir.path());
    }
    // Replaces the override before the folder is deleted with the fixture; later tests in the same
    // process would otherwise be pointed at a folder that is gone.
    void TearDown() override { OverrideApplicationFolder(QString()); }

    QString IniPath() const { return m_dir.filePath(QStringLiteral("config/FormatSettings.ini")); }
    // The QFile closes at the end of the scope, so the text is on disk before the values are read.
    void WriteIni(const QByteArray& text)
    {
        QFile f(IniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    QTemporaryDir m_dir;
};

const QList<int> kDefault{1, 3, 5, 10, 15, 20, 30, 50, 70, 100, 150, 200, 300, 400};

TEST_F(RangeValuesTest, ReadingTable)
{
    struct Case {
        const char* file;  // null: no file
        QList<int> expected;
    };
    // The key is found with or without its section and in any case. A part that is no whole number
    // becomes 0 and keeps its place: "20;5;abc" gives 20, 5, 0, and "2,5" gives 0, not 2.
    const Case cases[] = {
        {nullptr, kDefault},
        {"[General]\nOther=1\n", kDefault},
        {"RangeValues=\"20;5;abc\"\n", {20, 5, 0}},
        {"[General]\nrangevalues=\"7;;9\"\n", {7, 0, 9}},
        {"RangeValues=\n", {0}},
        {"RangeValues=\"2,5;8\"\n", {0, 8}},
    };
    for (const Case& c : cases) {
        QFile::remove(IniPath());
        if (c.file)
            WriteIni(c.file);
        EXPECT_EQ(ReadRangeValues(), c.expected) << (c.file ? c.file : "(no file)");
        if (!c.file) {
            EXPECT_FALSE(QFileInfo::exists(IniPath())) << "reading wrote the file";
        }
    }
}

TEST(SnapToRangeValue, Table)
{
    struct Case {
        QList<int> values;
        double x;
        int expected;
    };
    // The result is the largest value not above x, so 12 gives 10 and 999 gives 400. Below all
    // values it is the smallest (0.5 gives 1), an empty list gives 0, and a descending list works
    // as well.
    const Case cases[] = {
        {kDefault, 0.5, 1},   {kDefault, 12, 10},      {kDefault, 15, 15}, {kDefault, 999, 400},
        {kDefault, 400, 400}, {kDefault, 1, 1},        {{20, 5, 0}, 7, 5}, {{20, 5, 0}, -3, 0},
        {{20, 5, 0}, 19.99, 5}, {{0}, 42, 0},           {{}, 3, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SnapToRangeValue(c.values, c.x), c.expected) << "x " << c.x;
}

}  // namespace
