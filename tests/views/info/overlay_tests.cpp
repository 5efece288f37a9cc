// The text overlay's lines through its public setters, and the sonar time stamp against GNU date.
#include "FakeDisplay.h"

#include "views/TextOverlay.h"

#include <QEvent>
#include <QGridLayout>
#include <QImage>
#include <QProcess>
#include <QTest>

#include <ctime>
#include <limits>
#include <functional>
#include <map>

using namespace zelk_gui_facade;

namespace {

// The overlay of an export view: lines made without a display.
class Overlay : public TextOverlay {
public:
    // No display is bound in these tests, so the lines are made here; Line and Shown dereference
    // what GetLine returns and need them to exist.
    Overlay() { _CreateLines(); }
    QString Line(TextOverlay::Line line) const { return GetLine(line)->text(); }
    // isHidden reads the line's own hide flag, so the answer also holds for an overlay whose
    // window was never shown, where isVisible would be false for every line.
    bool Shown(TextOverlay::Line line) const { return !GetLine(line)->isHidden(); }
};

// Gives the expected text from a source independent of Qt's date code: date reads "@0" as seconds
// since the epoch and, with -u, prints the UTC day 01.01.1970 and 00:00:00. If the program cannot
// be started the result is empty, and the comparison fails.
QString GnuDate(qint64 t)
{
    QProcess date;
    date.start(QStringLiteral("date"), {QStringLiteral("-u"), QStringLiteral("-d"), QStringLiteral("@%1").arg(t),
                                        QStringLiteral("+%a, %d.%m.%Y %H:%M:%S")});
    date.waitForFinished();
    return QString::fromLatin1(date.readAllStandardOutput()).trimmed();
}

}  // namespace

// One WedgeImageInfo is changed step by step and handed over again, so each block also checks how
// a line leaves its former state, not only how it is first filled.
TEST(TextOverlayLines, ScanInformationTable)
{
    Overlay overlay;
    WedgeImageInfo info;
    info.sweepTime = 0.0;  // equals the zeroed cache
    overlay.SetScanInfo(info);
    // A CW pulse: its bandwidth 0 is shown from the first ping on, without a direction.
    EXPECT_EQ(overlay.Line(TextOverlay::Bandwidth), QStringLiteral("Bandwidth:       0 kHz"));
    // With nothing but defaults these lines stay hidden instead of showing placeholder values,
    // while the name line is there before any name is known.
    for (TextOverlay::Line l : {TextOverlay::SweepTime, TextOverlay::PingNumber,
                                TextOverlay::Rate, TextOverlay::PacketsLost, TextOverlay::BoatRollAndVexa})
        EXPECT_FALSE(overlay.Shown(l)) << l;
    EXPECT_TRUE(overlay.Shown(TextOverlay::SonarName));

    info.sweepTime = 250.0;
    // The bandwidth comes in Hz and its sign is the direction: -40000 reads "40 kHz down",
    // magnitude and direction apart. The start and stop frequencies below are in kHz already and
    // are shown unscaled.
    info.bandwidth = -40000.0;
    info.startFrequency = {{0, 200.0}, {1, 380.0}};
    info.stopFrequency = {{0, 240.0}, {1, 420.0}};
    info.pingNumber = {{0, 100}, {1, 101}};
    info.pingRate = 20.0;
    // A negative frame rate counts as unknown, so the Rate line, shared by both rates, falls back
    // to the ping rate of 20.0 Hz.
    info.frameRate = -1.0;
    // 3 lost packets leave the style sheet empty and the 4 set further down turn the line red, so
    // the two updates hold the limit from both sides.
    info.lostPacketTotal = 3;
    info.lostPacketPeriod = 10;
    // An unusable value of one head must not hide the other's: the depth of -1 reads "N/A" beside
    // 10.00 m. The sound speed of 0 below reads "Out of Water" and colours the whole line, the
    // good first row included.
    info.nadirDepth = {{0, 10.0}, {1, -1.0}};
    info.soundSpeed = {{0, 1500.0f}, {1, 0.0f}};
    // The roll is shown with its sign turned, 2.5 as -2.5, whereas the steering angle on the same
    // line keeps its sign and is only rounded, -7.26 to -7.3.
    info.boatRoll = 2.5;
    info.boatRollShown = true;
    info.steeringAngle = -7.26;
    info.showSteeringAngle = true;
    info.roll = 1.5;
    info.pitch = -0.25;
    info.yaw = 180;
    info.attitudeValid = true;
    info.resolution = 1.234;
    info.focusDistance = 12.0;
    overlay.SetScanInfo(info);

    // "Frequency Range: " is 17 characters long; a second head's row starts with as many blanks,
    // so that its value stands below the first one's.
    const QString pad(17, QLatin1Char(' '));
    EXPECT_EQ(overlay.Line(TextOverlay::SweepTime), QStringLiteral("Sweep Time:      250 µs"));
    // The nearest float to 500.00003 is about 500.0000305 as a double; cut to six significant
    // digits it must read plain 500.
    overlay.SetSweepTime(double(500.00003f));  // a float sweep time widened on the way
    EXPECT_EQ(overlay.Line(TextOverlay::SweepTime), QStringLiteral("Sweep Time:      500 µs"));
    // Six significant digits, never an exponent.
    const struct {
        // Two rules meet in these values: 1234567.8 is rounded to six digits and filled up with a
        // zero to 1234570, and 1.5e-5 is written out as 0.000015 where a general number format
        // would turn to an exponent.
        double value;
        const char* text;
    } sweeps[] = {{1e6, "1000000"},          {double(1234.5678f), "1234.57"}, {double(0.1f), "0.1"},
                  {12.5, "12.5"},            {2.5e7, "25000000"},             {1234567.8, "1234570"},
                  {1.5e-5, "0.000015"},      {-3e6, "-3000000"}};
    for (const auto& s : sweeps) {
        overlay.SetSweepTime(s.value);
        EXPECT_EQ(overlay.Line(TextOverlay::SweepTime), QStringLiteral("Sweep Time:      ") + s.text + " µs") << s.text;
    }
    // The sweep times set one by one above must leave the other lines alone: from here on the
    // texts are still those of the last SetScanInfo.
    EXPECT_EQ(overlay.Line(TextOverlay::Bandwidth), QStringLiteral("Bandwidth:       40 kHz down"));
    EXPECT_EQ(overlay.Line(TextOverlay::FrequencyRange),
              QStringLiteral("Frequency Range: 200 kHz - 240 kHz\n") + pad + QStringLiteral("380 kHz - 420 kHz"));
    // Ping numbers and depths of two heads share one row with a slash; frequency ranges and sound
    // speeds take a row for each head.
    EXPECT_EQ(overlay.Line(TextOverlay::PingNumber), QStringLiteral("Ping Number:     100 / 101"));
    EXPECT_EQ(overlay.Line(TextOverlay::Rate), QStringLiteral("Ping Rate:       20.0 Hz"));
    EXPECT_EQ(overlay.Line(TextOverlay::PacketsLost), QStringLiteral("Packets Lost:    3 in 10 sec"));
    EXPECT_EQ(overlay.GetLine(TextOverlay::PacketsLost)->styleSheet(), QString());
    EXPECT_EQ(overlay.Line(TextOverlay::NadirDepth), QStringLiteral("Nadir Depth:     10.00 m / N/A"));
    EXPECT_EQ(overlay.Line(TextOverlay::SoundSpeed),
              QStringLiteral("Sound Speed:     1500.0 m/s\n") + pad + QStringLiteral("Out of Water"));
    EXPECT_EQ(overlay.GetLine(TextOverlay::SoundSpeed)->styleSheet(), QStringLiteral("QLabel { color : #FF6347; }"));
    EXPECT_EQ(overlay.Line(TextOverlay::BoatRollAndVexa),
              QStringLiteral("Boat Roll:       -2.5 deg Vexa Angle:      -7.3 deg"));
    // The comparison is exact, so the blanks before the commas, the missing colon after "Yaw" and
    // the blank at the end belong to the expected text.
    EXPECT_EQ(overlay.Line(TextOverlay::RollPitchYaw), QStringLiteral("Roll: 1.5 , Pitch: -0.25 , Yaw 180 "));
    EXPECT_EQ(overlay.Line(TextOverlay::Resolution), QStringLiteral("Resolution:      1.2 cm"));
    EXPECT_EQ(overlay.Line(TextOverlay::FocusDistance), QStringLiteral("Focus Distance:  12.0 m"));
    // The pitch given above belongs to the combined attitude line and does not bring up the
    // separate boat pitch line.
    EXPECT_FALSE(overlay.Shown(TextOverlay::BoatPitch));

    // Next ping: 4 lost packets turn red, a known frame rate wins, bandwidth 0 has no direction,
    // invalid values hide their lines.
    info.lostPacketTotal = 4;
    info.frameRate = 7.5;
    info.bandwidth = 0.0;
    // Roll and steering angle share one line, so both switches go off before it is expected to
    // hide.
    info.boatRollShown = false;
    info.showSteeringAngle = false;
    // NaN here and the negative distance below are the two forms of "no value" tried; both lines
    // were visible after the previous update and have to be hidden again, not left with their old
    // text.
    info.resolution = std::numeric_limits<double>::quiet_NaN();
    info.focusDistance = -1.0;
    overlay.SetScanInfo(info);
    EXPECT_EQ(overlay.GetLine(TextOverlay::PacketsLost)->styleSheet(), QStringLiteral("QLabel { color : #FF6347; }"));
    // The rate is right-aligned in four characters: 20.0 fills them, 7.5 gets one more blank in
    // front, so the decimal points stay in one column.
    EXPECT_EQ(overlay.Line(TextOverlay::Rate), QStringLiteral("Frame Rate:       7.5 fps"));
    EXPECT_EQ(overlay.Line(TextOverlay::Bandwidth), QStringLiteral("Bandwidth:       0 kHz"));
    for (TextOverlay::Line l : {TextOverlay::BoatRollAndVexa, TextOverlay::Resolution, TextOverlay::FocusDistance})
        EXPECT_FALSE(overlay.Shown(l)) << l;

    // Imperial units reach the lines at their next update.
    overlay.SetUnitSystem(false);
    // 10.0 m / 0.3048 is 32.808, shown as 32.81 ft, and 2.54 cm is exactly 1 in. With one head
    // left in the map the slash goes as well.
    info.nadirDepth = {{0, 10.0}};
    info.resolution = 2.54;
    overlay.SetScanInfo(info);
    EXPECT_EQ(overlay.Line(TextOverlay::NadirDepth), QStringLiteral("Nadir Depth:     32.81 ft"));
    EXPECT_EQ(overlay.Line(TextOverlay::Resolution), QStringLiteral("Resolution:      1 in"));
}

TEST(TextOverlayLines, SonarNamesArePlainTextAndResolvedOnce)
{
    Overlay overlay;
    // Names come from outside and must appear letter for letter, even if they look like markup.
    // The time line needs rich text, since its colours are set with span tags.
    EXPECT_EQ(overlay.GetLine(TextOverlay::SonarName)->textFormat(), Qt::PlainText);
    EXPECT_EQ(overlay.GetLine(TextOverlay::SonarTime)->textFormat(), Qt::RichText);
    // The second list holds the display names by position: the empty first one falls back to the
    // id, the second replaces its id with "Port".
    overlay.SetSonarNames({QStringLiteral("<b>T50#1</b>"), QStringLiteral("T50#2")},
                          {QString(), QStringLiteral("Port")});
    EXPECT_EQ(overlay.Line(TextOverlay::SonarName),
              QStringLiteral("Sonar Name:      <b>T50#1</b>\n") + QString(17, QLatin1Char(' ')) + QStringLiteral("Port"));
    // An id that has been resolved once keeps its name, so the new "Starboard" is ignored and the
    // row still ends in "Port".
    overlay.SetSonarNames({QStringLiteral("T50#2")}, {QStringLiteral("Starboard")});  // known: unchanged
    EXPECT_TRUE(overlay.Line(TextOverlay::SonarName).endsWith(QStringLiteral("Port")));
}

namespace {

// The overlay in the corner of a view, as the image view holds it, with the layout passes that
// reach the view counted.
class Cornered : public QObject {
public:
    Cornered()
    {
        view.resize(900, 600);
        auto* grid = new QGridLayout(&view);
        overlay = new Overlay;
        // The view becomes the owner of the overlay and deletes it; the raw pointer kept here must
        // not be deleted as well.
        overlay->setParent(&view);
        grid->addWidget(overlay, 0, 0, Qt::AlignLeft | Qt::AlignBottom);
        overlay->SetTextSize(12.0);
        // The filter goes in after the set-up, and the first events are worked off before any test
        // step, so the layout passes of showing the window are not taken for those of a new text.
        view.installEventFilter(this);
        view.show();
        QCoreApplication::processEvents();
    }
    // Applies a change, then counts the layout requests it causes. Such requests are posted, not
    // sent at once, so they arrive in the processEvents calls, after the counter has been set
    // back.
    void Show(const std::function<void(TextOverlay&)>& set)
    {
        set(*overlay);
        passes = 0;
        // A pass of the overlay's own layout posts the view's: both run.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }
    QImage Grab() { return overlay->grab().toImage(); }
    // Only watches: returning false lets the view handle every event as usual, so counting does
    // not change the layout under test.
    bool eventFilter(QObject*, QEvent* event) override
    {
        passes += event->type() == QEvent::LayoutRequest;
        return false;
    }

    QWidget view;
    Overlay* overlay = nullptr;
    int passes = 0;
};

}  // namespace

// A ping's new number of the same width repaints its line without a layout pass up the view; a
// wider one widens the line, a shorter one or one row less narrows it. Either way the overlay
// looks as one that shows the new text from the start.
TEST(TextOverlayLines, NewTextsInPlaceLookAsLaidOutAnew)
{
    using Set = std::function<void(TextOverlay&)>;
    // The returned function runs long after this call has ended, so it holds its own copy of the
    // number; the speeds below are copied for the same reason.
    const auto ping = [](int n) -> Set { return [n](TextOverlay& o) { o.SetPingNumbers({{0, n}}); }; };
    const auto speeds = [](std::map<int32_t, float> s) -> Set { return [s](TextOverlay& o) { o.SetSoundSpeeds(s); }; };
    struct Case {
        const char* what;
        Set before, after;
        TextOverlay::Line line;
        bool laidOut;
    };
    // The first two cases keep the digit count and must not reach the view's layout. 999 to 1000
    // adds a digit, 12345 to 1 drops four, and the last case loses a row, all of which need a
    // pass.
    const Case cases[] = {
        {"1000 to 1001", ping(1000), ping(1001), TextOverlay::PingNumber, false},
        {"998 to 999", ping(998), ping(999), TextOverlay::PingNumber, false},
        {"999 to 1000", ping(999), ping(1000), TextOverlay::PingNumber, true},
        {"12345 to 1", ping(12345), ping(1), TextOverlay::PingNumber, true},
        {"two heads' speeds to one", speeds({{0, 1500.0f}, {1, 1480.5f}}), speeds({{0, 1500.0f}}),
         TextOverlay::SoundSpeed, true},
    };
    for (const Case& c : cases) {
        // Each case starts with its own view, so no line width left by an earlier case can hide a
        // missing layout pass.
        Cornered changed;
        changed.Show(c.before);
        changed.Show(c.after);
        // Only whether a pass reached the view is compared; how many one change takes is left
        // open.
        EXPECT_EQ(changed.passes > 0, c.laidOut) << c.what;
        const QLabel* line = changed.overlay->GetLine(c.line);
        // Rows are measured one by one, because the label has to be as wide as its longest row and
        // not as all rows set end to end.
        for (const QString& row : line->text().split(QLatin1Char('\n')))
            EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(row)) << c.what << ": cut";
        Cornered fresh;
        fresh.Show(c.after);
        // The overlay sits at the bottom of its cell, so losing a row moves its top edge: position
        // and size are compared before the pixels, which alone would not show a wrong place.
        EXPECT_EQ(changed.overlay->geometry(), fresh.overlay->geometry()) << c.what;
        EXPECT_EQ(changed.Grab(), fresh.Grab()) << c.what;
    }
}

TEST(TextOverlayLines, TextSizeStyleSheet)
{
    Overlay overlay;
    // The smallest choices read at the smallest legible size, never 0 pt (which Qt refuses).
    overlay.SetTextSize(1.5);
    // The font is 2 pt below the chosen size and at least 6: 1.5 would give -0.5 and is raised to
    // 6, 12.5 gives 10.5. In a Qt style sheet "--" stands for the "::" of a namespace, and a type
    // selector also matches subclasses such as Overlay.
    EXPECT_EQ(overlay.styleSheet(), QStringLiteral("zelk_gui_facade--TextOverlay QLabel { font-size: 6pt; }"));
    overlay.SetTextSize(12.5);
    EXPECT_EQ(overlay.styleSheet(), QStringLiteral("zelk_gui_facade--TextOverlay QLabel { font-size: 10.5pt; }"));
}

// Over a white image every shown line stands on a dark backing (the grab a frame export makes
// of the overlay as well): its text reads, a recording without frequencies reads "N/A".
TEST(TextOverlayLines, LinesStandOnADarkBackingOverAWhiteImage)
{
    QWidget image;
    image.setAutoFillBackground(true);
    QPalette white = image.palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::WindowText, Qt::white);  // the program's white texts
    image.setPalette(white);
    auto* overlay = new Overlay;
    auto* grid = new QGridLayout(&image);
    grid->addWidget(overlay, 0, 0, Qt::AlignLeft | Qt::AlignTop);
    WedgeImageInfo info;
    info.pingNumber = {{0, 42}};
    // A frequency that is present but NaN keeps its line, with "N/A" as the value, unlike the NaN
    // resolution above, which hides its line.
    info.startFrequency = {{0, std::numeric_limits<double>::quiet_NaN()}};
    info.stopFrequency = {{0, std::numeric_limits<double>::quiet_NaN()}};
    overlay->SetScanInfo(info);
    overlay->SetSonarNames({QStringLiteral("62810-x_Simulator")}, {QString()});
    EXPECT_EQ(overlay->Line(TextOverlay::FrequencyRange), QStringLiteral("Frequency Range: N/A"));
    image.resize(500, 400);
    image.show();
    // The layout has to run before the grab, or the line boxes measured below would not match the
    // picture.
    QCoreApplication::processEvents();
    const QImage grab = image.grab().toImage().convertToFormat(QImage::Format_RGB32);
    for (TextOverlay::Line l : {TextOverlay::SonarName, TextOverlay::PingNumber, TextOverlay::FrequencyRange}) {
        const QLabel* line = overlay->GetLine(l);
        ASSERT_TRUE(overlay->Shown(l)) << l;
        // The grab has the coordinates of the image widget, so the line's corner is translated
        // from its own parent chain into those.
        const QRect r(line->mapTo(&image, QPoint(0, 0)), line->size());
        int dark = 0, light = 0, all = 0;
        for (int y = r.top(); y <= r.bottom(); ++y)
            for (int x = r.left(); x <= r.right(); ++x, ++all) {
                // Greys run from 0 to 255; below 60 counts as backing, above 200 as text, and the
                // blended edges of the letters between them count as neither but still add to the
                // whole.
                const int grey = qGray(grab.pixel(x, y));
                dark += grey < 60;
                light += grey > 200;
            }
        // More than half of the box must be dark, written without a division. An empty box fails
        // too, since 0 is not greater than 0.
        EXPECT_GT(dark * 2, all) << l << ": the line's box is not dark behind its text";
        EXPECT_GT(light, 0) << l << ": no light text in it";
    }
}

TEST(ColoredTimeStamp, UtcTextAndPlausibility)
{
    // Tokyo is nine hours ahead of UTC, so a text made in local time would read 09:00:00 for the
    // epoch and fail. tzset makes the C library take up the changed variable.
    qputenv("TZ", "Asia/Tokyo");  // the text must stay UTC
    tzset();
    const double now = 1700000000.0;
    // Age is judged against this fixed moment, so the outcome does not depend on the day the tests
    // run.
    const WallClock clock = [now] { return now; };
    const QString format = QStringLiteral("<span style='color: %1'>%2</span>");
    // The added 0.9 s must be cut off, not rounded: 1704067199 is the last second of 2023, and
    // rounding up would show the next year. 951782400 is 29 February 2000, a leap day.
    for (qint64 t : {qint64(0), qint64(951782400), qint64(1700000000), qint64(1704067199)})
        EXPECT_EQ(ColoredTimeStamp::DateText(double(t) + 0.9), GnuDate(t)) << t;

    const ColoredTimeStamp fresh(now - 3600.0, format, QStringLiteral("#ababab"), QStringLiteral("#FF6347"), clock);
    EXPECT_TRUE(fresh.plausible);
    EXPECT_EQ(fresh.ToText(), QStringLiteral("<span style='color: #ababab'>%1</span>").arg(GnuDate(1699996400)));
    // One hour of age passes and 25 hours do not; the limit lies between them, and a stamp beyond
    // it keeps its date text but takes the second colour.
    const ColoredTimeStamp old(now - 25 * 3600.0, format, QStringLiteral("#ababab"), QStringLiteral("#FF6347"), clock);
    EXPECT_FALSE(old.plausible);
    EXPECT_TRUE(old.ToText().startsWith(QStringLiteral("<span style='color: #FF6347'>")));
    const ColoredTimeStamp negative(-1.0, format, QStringLiteral("#ababab"), QStringLiteral("#FF6347"), clock);
    EXPECT_EQ(negative.ToText(), QStringLiteral("<span style='color: #FF6347'>N/A</span>"));

    // The overlay judges with its own clock and joins heads with "<br />".
    Overlay overlay;
    // The clock must be in place before the times are set: by the real time both fixed stamps
    // would be long past, and the first row would turn red too.
    overlay.SetClock(clock);
    overlay.SetSonarTimes({{0, now}, {1, now - 25 * 3600.0}});
    const QStringList rows = overlay.Line(TextOverlay::SonarTime).split(QStringLiteral("<br />"));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_TRUE(rows[0].contains(QStringLiteral("#ababab")));
    EXPECT_TRUE(rows[1].contains(QStringLiteral("#FF6347")));
}

TEST(TextOverlayLines, DisplayChangesReachTheLines)
{
    auto display = std::make_shared<FakeDisplay>();
    TextOverlay overlay;
    // This overlay is a plain TextOverlay without the helper's constructor; its lines are
    // available once SetVeduru has run.
    overlay.SetVeduru(display);
    // Changing the fake's state sends nothing by itself. The overlay may show it only after the
    // matching signal, which the hint 2 below proves by leaving the name empty.
    display->layout.sonarIds = {QStringLiteral("T50#9")};
    display->settings.imageInfo.pingNumber = {{0, 7}};
    display->options.metric = false;
    display->options.displayTextSize = 11;
    emit display->DisplayChanged(DisplayHint(2));  // neither layout nor image information
    EXPECT_TRUE(overlay.GetLine(TextOverlay::SonarName)->text().isEmpty());
    // Bit 1 announces the layout with the sonar ids, bit 4 the image information with the ping
    // number; the unit and text size come with OptionsChanged.
    emit display->DisplayChanged(DisplayHint(1 | 4));
    emit display->OptionsChanged(OptionsHint(1));
    EXPECT_EQ(overlay.GetLine(TextOverlay::SonarName)->text(), QStringLiteral("Sonar Name:      T50#9"));
    EXPECT_EQ(overlay.GetLine(TextOverlay::PingNumber)->text(), QStringLiteral("Ping Number:     7"));
    EXPECT_FALSE(overlay.IsMetric());
    // The overlay lies on top of the picture, so mouse events have to pass through to the widget
    // beneath it.
    EXPECT_TRUE(overlay.testAttribute(Qt::WA_TransparentForMouseEvents));
    display.reset();
}

namespace {

// A Qt message handler is a plain function without a context argument, so the messages are
// gathered in a global list, emptied for each size.
QStringList g_messages;
// Qt's messages, but the offscreen platform's note on size hints.
void CollectMessages(QtMsgType, const QMessageLogContext&, const QString& text)
{
    if (!text.contains(QStringLiteral("propagateSizeHints")))
        g_messages << text;
}

}  // namespace

TEST(TextOverlayLines, TheSmallestTextSizesShowEveryLineWithoutAWarning)
{
    WedgeImageInfo info;
    info.sweepTime = 250.0;
    info.pingNumber = {{0, 100}};
    info.pingRate = 20.0;
    info.soundSpeed = {{0, 1500.0f}};
    info.nadirDepth = {{0, 12.5}};
    // Less 2 pt the first three sizes would be -1, 0 and 1 and all end at 6 pt; 14 is the one
    // above the limit and gives 12 pt.
    for (const double size : {1.0, 2.0, 3.0, 14.0}) {
        SCOPED_TRACE(size);
        g_messages.clear();
        // Installed before the overlay is built, so that warnings from its construction, style
        // sheet and first showing are all caught. It is taken out again before the checks, which
        // may leave the test early.
        const QtMessageHandler previous = qInstallMessageHandler(CollectMessages);
        Overlay overlay;
        overlay.SetTextSize(size);
        overlay.SetScanInfo(info);
        overlay.show();
        QCoreApplication::processEvents();
        qInstallMessageHandler(previous);
        EXPECT_TRUE(g_messages.isEmpty()) << g_messages.join(QStringLiteral("; ")).toStdString();
        for (TextOverlay::Line l : {TextOverlay::SweepTime, TextOverlay::PingNumber, TextOverlay::Rate,
                                    TextOverlay::SoundSpeed, TextOverlay::NadirDepth}) {
            const QLabel* line = overlay.GetLine(l);
            ASSERT_TRUE(overlay.Shown(l)) << l;
            EXPECT_GE(line->font().pointSizeF(), 6.0) << l;
            EXPECT_GE(line->width(), line->fontMetrics().horizontalAdvance(line->text())) << l << ": cut";
            EXPECT_GE(line->height(), 6) << l;
        }
        if (size >= 14.0) {
            EXPECT_EQ(overlay.GetLine(TextOverlay::PingNumber)->font().pointSizeF(), size - 2.0);
        }
    }
}

TEST(TextOverlayLines, NadirDepthReadsNotAvailableUntilADetection)
{
    Overlay overlay;
    const struct {
        std::map<int32_t, double> depths;
        const char* text;
    } cases[] = {
        {{{0, 0.0}}, "Nadir Depth:     N/A"},
        {{{0, -1.0}}, "Nadir Depth:     N/A"},
        {{{0, 12.345}}, "Nadir Depth:     12.35 m"},
        {{{0, 0.0}, {1, 8.0}}, "Nadir Depth:     N/A / 8.00 m"},
    };
    // One overlay goes through all cases, so each text must fully replace the one before. Zero and
    // negative depths both mean no detection, and 12.345 is rounded to 12.35.
    for (const auto& c : cases) {
        overlay.SetNadirDepths(c.depths);
        EXPECT_EQ(overlay.Line(TextOverlay::NadirDepth), QString::fromUtf8(c.text));
    }
}

TEST(TextOverlayLines, AUnitChangeShowsTheLengthsAgainAtOnce)
{
    // No new scan information follows the change (stopped playback): the lengths shown change
    // with it all the same, and back.
    auto display = std::make_shared<FakeDisplay>();
    TextOverlay overlay;
    overlay.SetVeduru(display);
    display->settings.imageInfo.soundSpeed = {{0, 1500.0f}};
    display->settings.imageInfo.nadirDepth = {{0, 10.17}};
    display->settings.imageInfo.resolution = 2.54;
    display->settings.imageInfo.focusDistance = 3.048;
    display->options.metric = true;
    display->options.displayTextSize = 10;
    // The options go first, so the lengths appear in metric units from the start and the later
    // change is the only cause of a new text.
    emit display->OptionsChanged(OptionsHint(1));
    emit display->DisplayChanged(DisplayHint(4));
    const auto text = [&](TextOverlay::Line l) { return overlay.GetLine(l)->text().toStdString(); };
    EXPECT_EQ(text(TextOverlay::SoundSpeed), "Sound Speed:     1500.0 m/s");
    EXPECT_EQ(text(TextOverlay::NadirDepth), "Nadir Depth:     10.17 m");
    display->options.metric = false;
    // No DisplayChanged follows, so the texts must be made from the lengths last received: 1500 /
    // 0.3048 is 4921.26, shown as 4921.3 ft/s, and 10.17 m becomes 33.37 ft.
    emit display->OptionsChanged(OptionsHint(1));
    EXPECT_EQ(text(TextOverlay::SoundSpeed), "Sound Speed:     4921.3 ft/s");
    EXPECT_EQ(text(TextOverlay::NadirDepth), "Nadir Depth:     33.37 ft");
    EXPECT_EQ(text(TextOverlay::Resolution), "Resolution:      1 in");
    EXPECT_EQ(text(TextOverlay::FocusDistance), "Focus Distance:  10.0 ft");
    display->options.metric = true;
    emit display->OptionsChanged(OptionsHint(1));
    EXPECT_EQ(text(TextOverlay::NadirDepth), "Nadir Depth:     10.17 m");
    EXPECT_EQ(text(TextOverlay::Resolution), "Resolution:      2.5 cm");
    display.reset();
}
