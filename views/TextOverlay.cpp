/*
 * Turns the facade's display hints into a column of text lines over a sonar image. A hint leads to
 * a fresh read of names or scan information, and SetScanInfo spreads the latter over one setter
 * per line. Each setter drops missing or unchanged values, formats the text and passes it to
 * SetIfChanged, which resizes the label only when its text needs another size. While images keep
 * coming, new scan information waits on a single-shot timer until the next image or the timeout.
 * The labels exist only after SetVeduru; until then the line setters return without effect.
 */
#include "views/TextOverlay.h"

#include "facade/DisplayVeduru.h"
#include "services/FeatureConstants.h"
#include "views/ImagePacing.h"
#include "views/LabelExclusion.h"

#include <QDateTime>
#include <QEvent>
#include <QFont>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHash>
#include <QLabel>
#include <QLocale>
#include <QPainter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace zelk_gui_facade {

namespace {

// A tick is 100 ns, so a day is 86400 * 10000000 = 864000000000 ticks.
constexpr int64_t kTicksPerSecond = 10000000;
constexpr int64_t kOneDayTicks = 864000000000LL;

// Six significant digits, so that values widened from float print as set (500, not
// 500.0000305), and never an exponent: a 1 s sweep reads 1000000, not 1e+06.
QString G(double v)
{
    // 1000000 gives "1e+06": exponent 6, so max(0, 5 - 6) = 0 decimals and "1000000". 0.00001234
    // gives "1.234e-05": exponent -5, so 10 decimals, "0.0000123400", trimmed to "0.00001234".
    const QString text = QString::number(v, 'g', 6);
    const int e = text.indexOf(QLatin1Char('e'));
    if (e < 0 || !std::isfinite(v))
        return text;
    const int exponent = text.mid(e + 1).toInt();
    QString fixed = QString::number(text.toDouble(), 'f', std::max(0, 5 - exponent));
    // Zeros are trimmed only behind a decimal point; without this test 1000000 would shrink to 1.
    if (fixed.contains(QLatin1Char('.'))) {
        while (fixed.endsWith(QLatin1Char('0')))
            fixed.chop(1);
        if (fixed.endsWith(QLatin1Char('.')))
            fixed.chop(1);
    }
    return fixed;
}
QString F(double v, int decimals) { return QString::number(v, 'f', decimals); }

// Appends a further row under the first value of the joined text.
QString JoinAligned(const QString& joined, const QString& row) { return feature_constants::JoinOverlayTexts(joined, row); }

// Makes one complete row per map entry, in ascending key order, and lets JoinAligned fold each
// further row into the text so far. An empty map gives an empty text.
template <typename Map, typename RowOf>
QString JoinedRows(const Map& map, RowOf rowOf)
{
    QString text;
    bool first = true;
    for (const auto& entry : map) {
        const QString row = rowOf(entry.second);
        text = first ? row : JoinAligned(text, row);
        first = false;
    }
    return text;
}

// Puts all values on one row in ascending key order: {1: 12, 2: 13} reads "12 / 13".
template <typename Map, typename ValueOf>
QString JoinedSlash(const Map& map, ValueOf valueOf)
{
    QStringList values;
    for (const auto& entry : map)
        values << valueOf(entry.second);
    return values.join(QStringLiteral(" / "));
}

void Show(QLabel* label, bool shown)
{
    // isHidden is the label's own state. isVisible would also be false while a parent is hidden,
    // so a line already switched on would be switched on again with every value.
    if (label->isHidden() == shown)
        label->setVisible(shown);
}

// A line keeps a fixed size, its text's size: a new text of the same size (the next ping's
// number) then repaints the line alone and costs no layout pass up the window. A label's size
// hint never falls below its minimum size, so a line that may have got smaller is freed first.
void FitLine(QLabel* label, bool mayShrink)
{
    if (mayShrink) {
        label->setMinimumSize(0, 0);
        label->setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    const QSize hint = label->sizeHint();
    // Setting the size only on a difference keeps an unchanged line from triggering a layout pass.
    // After the release above, the minimum is 0, so a line with a real size is fixed again here.
    if (label->minimumSize() != hint || label->maximumSize() != hint)
        label->setFixedSize(hint);
}

// The advance of a label's text as measured at its last change, with the text and the font it
// was measured in: measuring shapes the text anew.
struct MeasuredText {
    QString text;
    QFont font;
    int advance = 0;
    bool fixedPitch = false;
};

// The texts are of one length and differ in digits alone (the next ping's number).
bool DigitsAloneDiffer(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    for (int i = 0; i < a.size(); ++i)
        if (a[i] != b[i] && !(a[i] >= QLatin1Char('0') && a[i] <= QLatin1Char('9') && b[i] >= QLatin1Char('0') &&
                              b[i] <= QLatin1Char('9')))
            return false;
    return true;
}

// One table for the labels of all overlays, keyed by address and without a lock, so it may be used
// from the GUI thread only. Entries are not removed when a label goes; SetIfChanged checks them
// for staleness and bounds their number.
QHash<const QLabel*, MeasuredText>& MeasuredTexts()
{
    static QHash<const QLabel*, MeasuredText> measured;
    return measured;
}

void SetIfChanged(QLabel* label, const QString& text)
{
    if (label->text() == text)
        return;
    // Kept before setText replaces it: the old text is needed to judge the table entry and,
    // without a valid one, to measure the old advance.
    const QString before = label->text();
    label->setText(text);
    // One plain line of the same advance keeps its size; a text of several lines or rich text
    // is measured anew.
    const QLatin1Char newline('\n');
    // The advance of a single line says nothing about the height of several rows or about markup,
    // so these cases skip the comparison of advances.
    if (label->textFormat() != Qt::PlainText || before.contains(newline) || text.contains(newline)) {
        FitLine(label, true);
        return;
    }
    const QFontMetrics metrics = label->fontMetrics();
    QHash<const QLabel*, MeasuredText>& measured = MeasuredTexts();
    // An entry stands for the label's text only while both the text and the font are the same
    // (a label made at the address of a gone one finds the old entry stale or still right).
    const auto known = measured.find(label);
    // Comparing the stored text with the old one also catches changes that went past the table,
    // such as a spell with several rows.
    const bool stands = known != measured.end() && known->text == before && known->font == label->font();
    // In a fixed-pitch font every digit has the same advance: new digits keep the text's advance.
    if (stands && known->fixedPitch && DigitsAloneDiffer(before, text)) {
        // From "1234" to "1235" only the stored text moves on; advance and font still hold. From
        // "999" to "1000" the lengths differ and the text is measured below.
        known->text = text;
        return;
    }
    const int was = stands ? known->advance : metrics.horizontalAdvance(before);
    const int now = metrics.horizontalAdvance(text);
    // Keeps entries of gone labels from piling up. Clearing loses nothing but time, as a label
    // without an entry has its old text measured again. The iterator found above must not be used
    // after this.
    if (measured.size() > 512)
        measured.clear();
    measured.insert(label, {text, label->font(), now, QFontInfo(label->font()).fixedPitch()});
    // An equal advance needs no new size. A wider text can grow straight from its hint, while a
    // narrower one must first be freed from its old minimum.
    if (now != was)
        FitLine(label, now < was);
}

const QString& RedStyle()
{
    static const QString style = QStringLiteral("QLabel { color : #FF6347; }");
    return style;
}

void SetStyle(QLabel* label, const QString& style)
{
    // Setting a style sheet makes Qt polish the label again, so the same style arriving with every
    // ping must stop here.
    if (label->styleSheet() == style)
        return;
    label->setStyleSheet(style);
    FitLine(label, true);
}

double SystemNow() { return double(QDateTime::currentMSecsSinceEpoch()) / 1000.0; }

}  // namespace

ColoredTimeStamp::ColoredTimeStamp(double time_, QString spanFormat_, QString plausibleColour_,
                                   QString implausibleColour_, const WallClock& clock)
    : time(time_),
      plausible(false),
      spanFormat(std::move(spanFormat_)),
      plausibleColour(std::move(plausibleColour_)),
      implausibleColour(std::move(implausibleColour_))
{
    // An empty clock means the system time.
    const double now = clock ? clock() : SystemNow();
    const double nowTicks = std::floor(now * double(kTicksPerSecond));
    // With the clock at 200000 s the oldest plausible time is 200000 - 86400 = 113600 s. There is
    // no upper limit, so a time ahead of the clock counts as plausible; NaN fails the first
    // comparison and does not.
    plausible = time >= 0.0 && time * double(kTicksPerSecond) >= nowTicks - double(kOneDayTicks);
}

QString ColoredTimeStamp::ToText() const
{
    return spanFormat.arg(plausible ? plausibleColour : implausibleColour, DateText(time));
}

QString ColoredTimeStamp::DateText(double time)
{
    // NaN is not below 0, so it needs the second test. Converting a NaN or infinite double to
    // time_t would be undefined.
    if (time < 0.0 || !std::isfinite(time))
        return QStringLiteral("N/A");
    // The fraction is cut off, not rounded: 12.9 shows second 12.
    const time_t whole = time_t(time);
    struct tm parts;
    if (!gmtime_r(&whole, &parts))
        return QStringLiteral("N/A");
    char buffer[100];
    // In the C locale, time 0 gives "Thu, 01.01.1970 00:00:00". The returned length is used for
    // the conversion; it is 0 if the text does not fit, which yields an empty string.
    const size_t n = strftime(buffer, sizeof buffer, "%a, %d.%m.%Y %H:%M:%S", &parts);
    return QString::fromLatin1(buffer, int(n));
}

TextOverlay::TextOverlay(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    // Single shot, so one wait ends in one showing; _TakeScanInfo starts it again for later
    // information.
    m_scanInfoTimer.setSingleShot(true);
    connect(&m_scanInfoTimer, &QTimer::timeout, this, &TextOverlay::_ShowScanInfo);
}

TextOverlay::~TextOverlay() = default;

void TextOverlay::SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru)
{
    // Held weakly: the overlay does not keep the facade object alive, and each handler locks it
    // and gives up when it is gone.
    m_veduru = veduru;
    if (veduru) {
        // Passing this as the context ends the connections with the overlay, so the lambdas cannot
        // run on a destroyed one.
        connect(veduru.get(), &IVeduruSignals::DisplayChanged, this,
                [this](DisplayHint flags) { _OnDisplayChanged(flags); });
        connect(veduru.get(), &IVeduruSignals::OptionsChanged, this,
                [this](OptionsHint flags) { _OnOptionsChanged(flags); });
    }
    _CreateLines();
}

void TextOverlay::_CreateLines()
{
    // The overlay lies over the image, so clicks and drags must pass through to what is beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    // Labels join the layout in the order of the Line enum, which therefore also sets the order on
    // screen.
    for (auto& line : m_lines)
        line = LineLabel(layout);
    m_lines[SonarTime]->setTextFormat(Qt::RichText);
    // The name line is shown from the start; the others stay hidden until their setter has
    // something to show.
    m_lines[SonarName]->setVisible(true);
}

QLabel* TextOverlay::LineLabel(QLayout* layout)
{
    auto* label = new QLabel(this);
    QFont font(QStringLiteral("Bitstream Vera Sans Mono"), 10);
    font.setStyleHint(QFont::TypeWriter);
    label->setFont(font);
    label->setTextFormat(Qt::PlainText);
    layout->addWidget(label);
    // An explicit hide keeps Qt from showing the still empty line together with its parent.
    label->hide();
    // Installed on the label so that eventFilter can paint its backing and refit it after font or
    // style changes.
    label->installEventFilter(this);
    FitLine(label, true);
    return label;
}

bool TextOverlay::eventFilter(QObject* watched, QEvent* event)
{
    // A new text size or style sheet changes a line's size.
    switch (event->type()) {
    case QEvent::Paint:
        // Each line on a translucent dark backing of its own, in the window and in the frames
        // rendered of it: white text over bright echoes would not read.
        if (auto* label = qobject_cast<QLabel*>(watched); label && !label->text().isEmpty()) {
            // The filter runs before the label's own painting, so the text lands on top of the
            // backing. The painter must end with this block, because a widget takes only one
            // active painter at a time.
            QPainter painter(label);
            painter.fillRect(label->rect(), TextBackingColour());
        }
        break;
    case QEvent::FontChange:
    case QEvent::StyleChange:
        if (auto* label = qobject_cast<QLabel*>(watched))
            FitLine(label, true);
        break;
    default: break;
    }
    // The event is passed on unconsumed; swallowing a paint event here would leave the backing
    // without its text.
    return QWidget::eventFilter(watched, event);
}

void TextOverlay::_OnDisplayChanged(DisplayHint flags)
{
    const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
    if (!veduru)
        return;
    // Names are read again only when everything changed, while scan information has a hint of its
    // own. One set of flags may carry both, so the two tests are independent.
    if (flags.Has(DisplayHint::AllChanged)) {
        const DisplayLayout layout = veduru->GetDisplayLayout();
        SetSonarNames(QStringList(layout.sonarIds.begin(), layout.sonarIds.end()),
                      QStringList(layout.nickNames.begin(), layout.nickNames.end()));
    }
    if (flags.Has(DisplayHint::ImageInfoChanged))
        _TakeScanInfo();
}

// The timer runs while scan information waits.
void TextOverlay::_TakeScanInfo()
{
    // A steady clock measures the gap, so setting the computer's time cannot make images seem to
    // have stopped.
    const bool imagesCome =
        m_lastImage && std::chrono::steady_clock::now() - *m_lastImage <= image_pacing::kImagesCome;
    if (!imagesCome)
        return _ShowScanInfo();
    // A running timer is left alone. Restarting it with each new hint would push the showing back
    // for as long as hints come faster than the wait. Several hints within one wait end in one
    // showing.
    if (!m_scanInfoTimer.isActive())
        m_scanInfoTimer.start(image_pacing::kWaitMs);
}

// The facade's latest scan information.
void TextOverlay::_ShowScanInfo()
{
    // This may be reached through an image instead of the timeout; the stop keeps the timer from
    // showing the same information again. The settings are read now, not at the hint, so the
    // newest values win.
    m_scanInfoTimer.stop();
    if (const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock())
        SetScanInfo(veduru->GetDisplaySettings().imageInfo);
}

void TextOverlay::OnImageShown()
{
    // An active timer means that information is waiting. The time is noted for every image, as
    // _TakeScanInfo judges by it whether to wait.
    m_lastImage = std::chrono::steady_clock::now();
    if (m_scanInfoTimer.isActive())
        _ShowScanInfo();
}

void TextOverlay::_OnOptionsChanged(OptionsHint flags)
{
    const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
    if (!veduru || !flags.Has(OptionsHint::AllChanged))
        return;
    const OptionsSettings options = veduru->GetOptions();
    SetUnits(options.metric);
    SetTextSize(options.displayTextSize);
}

void TextOverlay::SetUnits(bool metric)
{
    if (metric == IsMetric())
        return;
    // The unit must change before the setters below run, since they read it while formatting. Each
    // is handed the value stored in its own slot and writes it back there, which leaves it
    // unchanged.
    SetUnitSystem(metric);
    // The lines that show lengths read in the new unit at once, not at the next ping.
    if (m_shownLengths.soundSpeeds)
        SetSoundSpeeds(*m_shownLengths.soundSpeeds);
    if (m_shownLengths.nadirDepths)
        SetNadirDepths(*m_shownLengths.nadirDepths);
    if (m_shownLengths.resolution)
        SetResolution(*m_shownLengths.resolution);
    if (m_shownLengths.focusDistance)
        SetFocusDistance(*m_shownLengths.focusDistance);
}

void TextOverlay::SetTextSize(double size)
{
    // Two points below the chosen size, never below a size that reads.
    const double points = LegibleTextPoints(size - 2.0);
    // In a Qt style sheet the namespace's "::" is written "--". Applying the sheet changes the
    // labels' style, and eventFilter then refits each line.
    setStyleSheet(QStringLiteral("zelk_gui_facade--TextOverlay QLabel { font-size: %1pt; }").arg(G(points)));
}

void TextOverlay::SetScanInfo(const WedgeImageInfo& info)
{
    SetSweepTime(info.sweepTime);
    SetBandwidth(info.bandwidth);
    SetFrequencyRanges(info.startFrequency, info.stopFrequency);
    SetPingNumbers(info.pingNumber);
    // Without the flag the time line is left as it is, not hidden.
    if (info.showTimestamp)
        SetSonarTimes(info.time);
    // Ping rate and frame rate share one line. A rate of -1 is skipped, so the one that is given
    // takes the line; with both given, the frame rate is written last.
    SetPingRate(info.pingRate);
    SetFrameRate(info.frameRate);
    SetPacketsLost(info.lostPacketTotal, info.lostPacketPeriod);
    SetNadirDepths(info.nadirDepth);
    SetSoundSpeeds(info.soundSpeed);
    SetBoatRollAndVexaAngle(info.boatRoll, info.boatRollShown, info.steeringAngle, info.showSteeringAngle);
    SetBoatPitch(info.boatPitch, info.boatPitchShown);
    SetRollPitchYaw(info.roll, info.pitch, info.yaw, info.attitudeValid);
    SetResolution(info.resolution);
    SetFocusDistance(info.focusDistance);
}

void TextOverlay::SetSonarNames(const QStringList& names, const QStringList& nickNames)
{
    QLabel* label = m_lines[SonarName];
    if (!label || names.isEmpty())
        return;
    const auto shownName = [&](int i) {
        return i < nickNames.size() && !nickNames[i].isEmpty() ? nickNames[i] : names[i];
    };
    // A name is resolved once; one shown as itself still takes a nick name that comes later (a
    // recording's head name, read after the recording opened).
    bool allKnown = true;
    for (int i = 0; i < names.size(); ++i) {
        const auto known = m_names.find(names[i]);
        // A name counts as known when it already shows a nick name or when there is still none to
        // show. If "A1" was shown as "A1" and the nick name "Bow" arrives, the test fails and the
        // text is rebuilt; after that, another nick name for "A1" alone changes nothing.
        allKnown = allKnown && known != m_names.end() && (known->second != names[i] || shownName(i) == names[i]);
    }
    if (allKnown)
        return;
    QString text;
    for (int i = 0; i < names.size(); ++i) {
        const QString shown = shownName(i);
        // One unknown name rebuilds the whole text, so the other names are stored again with their
        // current nick names too.
        m_names[names[i]] = shown;
        const QString row = QStringLiteral("Sonar Name:      ") + shown;
        text = i == 0 ? row : JoinAligned(text, row);
    }
    SetIfChanged(label, text);
}

void TextOverlay::SetSweepTime(double microseconds)
{
    QLabel* label = m_lines[SweepTime];
    // NaN means no value and leaves the line as it is. The comparison with the last value saves
    // the formatting on pings that change nothing.
    if (!label || std::isnan(microseconds) || microseconds == m_lastSweepTime)
        return;
    m_lastSweepTime = microseconds;
    Show(label, true);
    SetIfChanged(label, QStringLiteral("Sweep Time:      %1 µs").arg(G(microseconds)));
}

void TextOverlay::SetBandwidth(double hertz)
{
    QLabel* label = m_lines[Bandwidth];
    if (!label || std::isnan(hertz) || hertz == m_lastBandwidth)
        return;
    m_lastBandwidth = hertz;
    Show(label, true);
    // A CW pulse has no sweep and so no direction.
    const QString direction = hertz > 0.0   ? QStringLiteral(" up")
                              : hertz < 0.0 ? QStringLiteral(" down")
                                            : QString();
    // The sign becomes the word: -20000 Hz reads "20 kHz down", 20000 Hz "20 kHz up".
    SetIfChanged(label, QStringLiteral("Bandwidth:       %1 kHz%2").arg(G(std::fabs(hertz) / 1000.0), direction));
}

void TextOverlay::SetFrequencyRanges(const std::map<int32_t, double>& lowest, const std::map<int32_t, double>& highest)
{
    QLabel* label = m_lines[FrequencyRange];
    if (!label || lowest.empty())
        return;
    QString text;
    bool first = true;
    // The lowest frequencies decide which rows exist; an upper one without a lower partner is not
    // shown. The values are taken as kHz already, unlike the bandwidth, which comes in hertz.
    for (const auto& low : lowest) {
        const auto high = highest.find(low.first);
        const double top = high != highest.end() ? high->second : 0.0;
        // A recording without frequencies reads "N/A", never "nan kHz".
        const auto kHz = [](double v) { return std::isfinite(v) ? G(v) + QStringLiteral(" kHz") : QStringLiteral("N/A"); };
        // Only a row with neither end finite shrinks to a single "N/A". With one end missing, the
        // other still shows, as in "N/A - 700 kHz".
        const QString row = !std::isfinite(low.second) && !std::isfinite(top)
                                ? QStringLiteral("Frequency Range: N/A")
                                : QStringLiteral("Frequency Range: %1 - %2").arg(kHz(low.second), kHz(top));
        text = first ? row : JoinAligned(text, row);
        first = false;
    }
    Show(label, true);
    SetIfChanged(label, text);
}

void TextOverlay::SetPingNumbers(const std::map<int32_t, int32_t>& numbers)
{
    QLabel* label = m_lines[PingNumber];
    if (!label || numbers.empty())
        return;
    Show(label, true);
    SetIfChanged(label, QStringLiteral("Ping Number:     ") +
                            JoinedSlash(numbers, [](int32_t n) { return QString::number(n); }));
}

void TextOverlay::SetSoundSpeeds(const std::map<int32_t, float>& speeds)
{
    QLabel* label = m_lines[SoundSpeed];
    if (!label || speeds.empty())
        return;
    // Kept as received, before any conversion, so that SetUnits can format it again in the other
    // unit.
    m_shownLengths.soundSpeeds = speeds;
    bool outOfWater = false;
    const QString text = JoinedRows(speeds, [&](float speed) {
        // NaN equals nothing, itself included, so it needs its own test beside the one for 0.
        if (std::isnan(speed) || speed == 0.0f) {
            outOfWater = true;
            return QStringLiteral("Sound Speed:     Out of Water");
        }
        return QStringLiteral("Sound Speed:     %1 %2/s").arg(F(std::fabs(ToDisplayLength(speed)), 1), LengthUnit());
    });
    Show(label, true);
    SetIfChanged(label, text);
    // The colour belongs to the whole label: one head out of water turns the rows of all heads
    // red. An empty style takes the red away once every speed is valid again.
    SetStyle(label, outOfWater ? RedStyle() : QString());
}

void TextOverlay::SetSonarTimes(const std::map<int32_t, double>& times)
{
    QLabel* label = m_lines[SonarTime];
    if (!label || times.empty())
        return;
    QStringList rows;
    // Each head's time is judged and coloured by itself. This is the rich-text line, so rows are
    // parted by a break tag; a newline would count as a mere space.
    for (const auto& t : times)
        rows << ColoredTimeStamp(t.second, QStringLiteral("<span style='color: %1'>%2</span>"),
                                 QStringLiteral("#ababab"), QStringLiteral("#FF6347"), m_clock)
                    .ToText();
    Show(label, true);
    SetIfChanged(label, rows.join(QStringLiteral("<br />")));
}

void TextOverlay::SetPingRate(double hertz)
{
    QLabel* label = m_lines[Rate];
    // The last value is shared with SetFrameRate, as both write this line.
    if (!label || hertz == -1.0 || hertz == m_lastRate)
        return;
    m_lastRate = hertz;
    Show(label, true);
    SetIfChanged(label, QStringLiteral("Ping Rate:       %1 Hz").arg(F(hertz, 1)));
}

void TextOverlay::SetFrameRate(double fps)
{
    QLabel* label = m_lines[Rate];
    if (!label || fps == -1.0 || fps == m_lastRate)
        return;
    m_lastRate = fps;
    Show(label, true);
    SetIfChanged(label, QStringLiteral("Frame Rate:       %1 fps").arg(F(fps, 1)));
}

void TextOverlay::SetPacketsLost(int32_t count, int32_t interval)
{
    QLabel* label = m_lines[PacketsLost];
    // Both numbers are compared, because the same count over another interval is a new text. They
    // start at 0, so the line stays hidden until one of them differs from that.
    if (!label || (count == m_lastPacketsLost && interval == m_lastPacketInterval))
        return;
    m_lastPacketsLost = count;
    m_lastPacketInterval = interval;
    Show(label, true);
    SetIfChanged(label, QStringLiteral("Packets Lost:    %1 in %2 sec").arg(count).arg(interval));
    // Three lost packets keep the plain style; the fourth turns the line red.
    SetStyle(label, count > 3 ? RedStyle() : QString());
}

void TextOverlay::SetNadirDepths(const std::map<int32_t, double>& depths)
{
    QLabel* label = m_lines[NadirDepth];
    if (!label || depths.empty())
        return;
    m_shownLengths.nadirDepths = depths;
    Show(label, true);
    // -1, and 0 before the head has detected a bottom below it: no depth.
    SetIfChanged(label, QStringLiteral("Nadir Depth:     ") + JoinedSlash(depths, [this](double d) {
                            // Written as a negation so that NaN, for which every comparison is
                            // false, also reads "N/A".
                            return !(d > 0.0) ? QStringLiteral("N/A")
                                             : QStringLiteral("%1 %2").arg(F(ToDisplayLength(d), 2), LengthUnit());
                        }));
}

void TextOverlay::SetBoatRollAndVexaAngle(double boatRoll, bool rollValid, double vexaAngle, bool vexaValid)
{
    QLabel* label = m_lines[BoatRollAndVexa];
    if (!label)
        return;
    // The roll is shown with its sign turned: 2.5 reads "-2.5 deg". With neither angle valid the
    // text stays empty and the line is hidden.
    QString text;
    if (rollValid && vexaValid)
        text = QStringLiteral("Boat Roll:       %1 deg Vexa Angle:      %2 deg").arg(F(-boatRoll, 1), F(vexaAngle, 1));
    else if (rollValid)
        text = QStringLiteral("Boat Roll:       %1 deg").arg(F(-boatRoll, 1));
    else if (vexaValid)
        text = QStringLiteral("Vexa Angle:      %1 deg").arg(F(vexaAngle, 1));
    // The text is set before the line is shown, so a line coming back does not appear with its old
    // content.
    SetIfChanged(label, text);
    Show(label, rollValid || vexaValid);
}

void TextOverlay::SetBoatPitch(double pitch, bool valid)
{
    QLabel* label = m_lines[BoatPitch];
    if (!label)
        return;
    if (valid)
        SetIfChanged(label, QStringLiteral("Boat Pitch:      %1 deg").arg(F(pitch, 1)));
    // An invalid pitch only hides the line; the old text stays in the label and is replaced when a
    // valid one comes.
    Show(label, valid);
}

void TextOverlay::SetRollPitchYaw(double roll, double pitch, double yaw, bool shown)
{
    QLabel* label = m_lines[RollPitchYaw];
    if (!label)
        return;
    if (shown)
        SetIfChanged(label, QStringLiteral("Roll: %1 , Pitch: %2 , Yaw %3 ").arg(G(roll), G(pitch), G(yaw)));
    Show(label, shown);
}

void TextOverlay::SetResolution(double centimetres)
{
    QLabel* label = m_lines[Resolution];
    if (!label)
        return;
    // Stored even when NaN: a later change of units then runs the same path and keeps the line
    // hidden.
    m_shownLengths.resolution = centimetres;
    const bool shown = !std::isnan(centimetres);
    if (shown) {
        // Centimetres in metric units, inches in imperial ones.
        const double value = IsMetric() ? centimetres : centimetres / 2.54;
        // Two significant digits: 3.456 cm reads "3.5 cm", and 7.62 cm in imperial units is 7.62 /
        // 2.54 = "3 in".
        SetIfChanged(label, QStringLiteral("Resolution:      %1 %2")
                           .arg(QString::number(value, 'g', 2), IsMetric() ? QStringLiteral("cm") : QStringLiteral("in")));
    }
    Show(label, shown);
}

void TextOverlay::SetFocusDistance(double metres)
{
    QLabel* label = m_lines[FocusDistance];
    if (!label)
        return;
    m_shownLengths.focusDistance = metres;
    // Exactly -1 stands for no distance and hides the line. It is stored above all the same, so a
    // change of units does not bring back an older distance.
    const bool shown = metres != -1.0;
    if (shown)
        SetIfChanged(label, QStringLiteral("Focus Distance:  %1 %2").arg(F(ToDisplayLength(metres), 1), LengthUnit()));
    Show(label, shown);
}

}  // namespace zelk_gui_facade

#include "moc_TextOverlay.cpp"
