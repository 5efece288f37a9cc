#pragma once
// The column of scan-information lines over a sonar image: sonar name, sweep time, bandwidth,
// frequencies, ping number, sound speed, sonar clock, ping or frame rate, lost packets, nadir
// depth, boat attitude, Vexa angle, roll/pitch/yaw, resolution and focus distance. Each line is
// a monospace label whose label part is 17 characters wide, so all values start in one column;
// a line with values for two heads continues on a second row aligned under the first value.
// Only the sonar-time line is rich text. GUI thread only.

#include "CustomControls/UnitSystemView.h"
#include "facade/api/VeduruHints.h"

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>
#include <QWidget>

#include <array>
#include <chrono>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>

class QLayout;

namespace zelk_gui_facade {

class DisplayVeduru;
struct WedgeImageInfo;

// Seconds since 1970, UTC.
using WallClock = std::function<double()>;

// A sonar time with the colour that says whether it is plausible: not negative and not more than
// one day older than the computer's clock.
struct ColoredTimeStamp {
    ColoredTimeStamp(double time, QString spanFormat, QString plausibleColour, QString implausibleColour,
                     const WallClock& clock = WallClock());

    // The format with %1 the colour and %2 DateText.
    QString ToText() const;
    // "N/A" for a negative time, else "%a, %d.%m.%Y %H:%M:%S" of the whole seconds, in UTC.
    static QString DateText(double time);

    double time;
    bool plausible;
    QString spanFormat;
    QString plausibleColour;
    QString implausibleColour;
};

class TextOverlay : public QWidget, public UnitSystemView {
    Q_OBJECT
public:
    enum Line : int {
        SonarName, SweepTime, Bandwidth, FrequencyRange, PingNumber, SoundSpeed, SonarTime, Rate, PacketsLost,
        NadirDepth, BoatRollAndVexa, BoatPitch, RollPitchYaw, Resolution, FocusDistance, LineCount
    };

    explicit TextOverlay(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TextOverlay() override;

    void SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru);
    // A water-column image of a sonar shown under the overlay has come: waiting texts go with it.
    void OnImageShown();
    // The clock the sonar times are judged against (the system clock by default).
    void SetClock(WallClock clock) { m_clock = std::move(clock); }

    // Metric or imperial units; the lines that show lengths change at once.
    void SetUnits(bool metric);
    void SetTextSize(double size);
    void SetScanInfo(const WedgeImageInfo& info);
    void SetSonarNames(const QStringList& names, const QStringList& nickNames);

    void SetSweepTime(double microseconds);
    void SetBandwidth(double hertz);
    void SetFrequencyRanges(const std::map<int32_t, double>& lowest, const std::map<int32_t, double>& highest);
    void SetPingNumbers(const std::map<int32_t, int32_t>& numbers);
    void SetSonarTimes(const std::map<int32_t, double>& times);
    void SetPingRate(double hertz);
    void SetFrameRate(double fps);
    void SetPacketsLost(int32_t count, int32_t interval);
    void SetNadirDepths(const std::map<int32_t, double>& depths);
    void SetSoundSpeeds(const std::map<int32_t, float>& speeds);
    void SetBoatRollAndVexaAngle(double boatRoll, bool rollValid, double vexaAngle, bool vexaValid);
    void SetBoatPitch(double pitch, bool valid);
    void SetRollPitchYaw(double roll, double pitch, double yaw, bool shown);
    void SetResolution(double centimetres);
    void SetFocusDistance(double metres);

    // The label of a line (null before the lines exist).
    QLabel* GetLine(Line line) const { return m_lines[line]; }

protected:
    void _CreateLines();
    QLabel* LineLabel(QLayout* layout);

    void _OnDisplayChanged(DisplayHint flags);
    void _OnOptionsChanged(OptionsHint flags);
    bool eventFilter(QObject* watched, QEvent* event) override;

    // While water-column images come, new scan information waits for the next image, so that the
    // texts change in the paint that shows the image instead of a paint of their own, or for a
    // short wait when no image follows; without images it is shown at once.
    void _TakeScanInfo();
    void _ShowScanInfo();

private:
    QTimer m_scanInfoTimer;
    std::optional<std::chrono::steady_clock::time_point> m_lastImage;
    std::array<QPointer<QLabel>, LineCount> m_lines;
    double m_lastSweepTime = 0.0;
    // NaN: nothing shown yet, so a first bandwidth of 0 (a CW pulse) is shown too.
    double m_lastBandwidth = std::numeric_limits<double>::quiet_NaN();
    double m_lastRate = 0.0;
    int32_t m_lastPacketsLost = 0;
    int32_t m_lastPacketInterval = 0;
    std::map<QString, QString> m_names;
    // The values last shown on the lines that read in the unit system.
    struct {
        std::optional<std::map<int32_t, float>> soundSpeeds;
        std::optional<std::map<int32_t, double>> nadirDepths;
        std::optional<double> resolution;
        std::optional<double> focusDistance;
    } m_shownLengths;
    std::weak_ptr<DisplayVeduru> m_veduru;
    WallClock m_clock;
};

}  // namespace zelk_gui_facade
