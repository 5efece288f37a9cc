#pragma once
// Constants that belong to one feature each, fixed before main and read-only afterwards.

#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QVector>

#include <regex>

namespace feature_constants {

// ---- Application services
extern const QString kSonarSettingsPrefix;  // "settings_sonarid_"
extern const QString kFactoryPresetName;     // "FACTORY"
// Splits a head's model text into `no`, `rev`, `options` and `serial` (case-insensitive).
const QRegularExpression& PartNumberPattern();

// ---- Processing nodes: resampling tuning, read once from the GUI store's group "Resampling"
struct ResamplingTuning
{
    double maxAngleMargin = 1.2;
    double normalizedMaxDepthDifference = 0.01;
    int maxInterpolationsPerInterval = 2;
};
const ResamplingTuning& Resampling();

// ---- GUI facade: POS advice texts
extern const QString kPosServerConfiguration;
extern const QString kPleaseEnsurePosSettings;
extern const QString kNavigationModeNavigate;
extern const QString kTimeTagGpsOrUtc;
extern const QString kOutputGroups1And3;
extern const QString kOutputGroup1;
extern const QString kOutputGroup3;
extern const QString kUnableToBindUdp5600;
extern const QString kMissingPosConfiguration;
extern const QString kLimitedStabilization;
extern const QString kStabilizationSwitchedOff;
struct PosAdvice
{
    QString headline;
    QStringList lines;  // each setting line already carries its " - " prefix
};
// The advice for a byte of POS set-up problem flags.
PosAdvice MakePosAdvice(unsigned char flags);

// ---- Sonar views
QString StatusStyleSheet(int colourCode);
QString StatusLabelStyleSheet(int colourCode);
extern const QString kNotificationTemplate;  // "<font color=\"%1\">%2</font>"
extern const QString kOverlayIndent;          // 17 spaces
QString JoinOverlayTexts(const QString& first, const QString& second);

// ---- Settings panels and custom controls
extern const QString kKiloHertz;  // "kHz"
QString FormatFrequency(int value);
QString StripFrequencyUnit(QString typed);
const QVector<double>& SweepTimePresets();  // microseconds

// ---- Main window, dialogs and start-up
extern const QString kMessagesEnabledGroup;
extern const QString kRecordingStampPattern;
extern const double kOneDecibel;  // 10^0.05
namespace palette {
extern const QString kTabbedDialogBackground, kTabBackground, kDialogBackground, kEditBackground,
    kControlBackground, kHoverBackground, kDisabledButtonText, kDisabledTabText, kHoverBorder,
    kNotificationText, kTabText, kNotificationBackground, kNotificationHoverBackground;
}

// ---- Sonar discovery and connection GUI
extern const QString kConnectionsClosed, kRemovalText, kHeaveStop, kPlainWaitLine, kStopAndWaitLine,
    kPosPacLogging, kContinueQuestion, kSeparator;
// remainingMs <= 0 and recording: the stop-and-wait line; > 0: the plain wait line.
QString HeaveWarning(bool delayedHeaveActive, bool stopRecordingFirst, qint64 remainingMs);
QString LoggingWarning(bool loggingActive);
QString DisconnectConfirmation(const QString& heaveWarning, const QString& loggingWarning);
QString RemoveConfigurationConfirmation(const QString& heaveWarning, const QString& loggingWarning);

// ---- Navigation
extern const QString kNtripStatusLine, kNtripSourceLine, kNtripRtcm, kNtripCmrPlus, kNtripCmr,
    kNtripFormatDetails, kNtripMessage;
extern const QByteArray kNtripLineSeparator, kNtripHeaderEnd;
extern const QString kApplanixLogName, kApplanixLogFile;
extern const QByteArray kPosGroupStart, kPosMessageStart, kPosRecordEnd;
extern const QString kCorruptStatusFooter;
const std::regex& Tss1Pattern();
// Tests the first 27 characters of a TSS1 buffer; shorter buffers are not tested.
bool IsTss1Sentence(const std::string& buffer);

// ---- Navigation configuration GUI
extern const QString kHeadingAlignmentWizard, kDefaultValue, kCustom;
extern const QString kFaultCheckBoxStyle;
int ComPortNumber(const QString& portName);
extern const QString kFetchSourcesPlaceholder, kSelectMountPointPlaceholder;
bool IsMountPointPlaceholder(const QString& text);

}  // namespace feature_constants
