/*
 * Supplies fixed texts, patterns and small stateless helpers to several features. The
 * namespace-scope constants are filled during static initialisation, in the order they stand here,
 * and the resampling tuning is read from the settings store in that same phase. The pattern
 * functions build theirs at the first call and hand out a reference to it. The helpers turn flags,
 * codes and times into display text, or test received text, and share no state apart from the
 * constants.
 */
#include "services/FeatureConstants.h"

#include "services/SettingsStore.h"

#include <QCoreApplication>
#include <QRegularExpression>

#include <cmath>

namespace feature_constants {

// ---------------------------------------------------------------- Application services

const QString kSonarSettingsPrefix = QStringLiteral("settings_sonarid_");
const QString kFactoryPresetName = QStringLiteral("FACTORY");

const QRegularExpression& PartNumberPattern()
{
    // The revision is greedy, so options are split off only by a hyphen: "#12345-ab-cd_#678" gives
    // no=12345, rev=ab, options=cd, serial=678, while "12345-abcd" gives rev=abcd and empty
    // options. There is no end anchor, so text after the match does not prevent it.
    static const QRegularExpression pattern(
        QStringLiteral("^#?(?<no>[0-9]{5})-(?<rev>[0-9a-z]+)-?(?<options>[0-9a-z]*)(_#?(?<serial>[0-9]*))?"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

// ---------------------------------------------------------------- Processing nodes

namespace {

// Each fallback repeats the member initialiser in ResamplingTuning; change both together, or a
// missing setting and a default-constructed struct will disagree.
ResamplingTuning ReadResamplingTuning()
{
    const QString group = QStringLiteral("Resampling");
    ResamplingTuning t;
    t.normalizedMaxDepthDifference =
        ReadSetting(group, QStringLiteral("normalized_max_depth_difference"), 0.01).toDouble();
    t.maxAngleMargin = ReadSetting(group, QStringLiteral("max_angle_margin"), 1.2).toDouble();
    t.maxInterpolationsPerInterval = ReadSetting(group, QStringLiteral("max_interpolations_per_interval"), 2).toInt();
    return t;
}

// Read before main; a change to the store takes effect at the next start.
const ResamplingTuning kResamplingAtStart = ReadResamplingTuning();

}  // namespace

// Valid once this file's statics are initialised, so call it from main onwards and not from
// another file's static initialiser.
const ResamplingTuning& Resampling() { return kResamplingAtStart; }

// ---------------------------------------------------------------- GUI facade

const QString kPosServerConfiguration = QStringLiteral("POS server configuration:");
const QString kPleaseEnsurePosSettings = QStringLiteral("Please ensure these POS settings:");
const QString kNavigationModeNavigate = QStringLiteral("Navigation mode = Navigate");
const QString kTimeTagGpsOrUtc = QStringLiteral("Time tag 1 or 2 must be GPS or UTC");
const QString kOutputGroups1And3 = QStringLiteral("Output groups 1 and 3 on the Real-Time Data Port");
const QString kOutputGroup1 = QStringLiteral("Output group 1 on the Real-Time Data Port");
const QString kOutputGroup3 = QStringLiteral("Output group 3 on the Real-Time Data Port");
const QString kUnableToBindUdp5600 = QStringLiteral("Unable to bind to UDP port 5600");
const QString kMissingPosConfiguration = QStringLiteral("Missing information on POS configuration");
const QString kLimitedStabilization = QStringLiteral("Limited stabilization:");
const QString kStabilizationSwitchedOff = QStringLiteral("Stabilization switched off:");

// Picks one of three exclusive forms by priority. Bit 0 hides all other bits, and bits 2, 5 and 7
// hide bits 1, 3, 4 and 6. For example 0x84 (bits 2 and 7) gives the missing-information headline,
// the "Please ensure" line, then the navigation mode and time tag lines.
PosAdvice MakePosAdvice(unsigned char flags)
{
    const QString dash = QStringLiteral(" - ");
    auto bit = [flags](int n) { return (flags >> n) & 1; };
    PosAdvice a;
    // No flag set gives an empty headline and no lines, which tells callers that there is nothing
    // to advise.
    if (flags == 0)
        return a;
    if (bit(0)) {
        a.headline = kUnableToBindUdp5600;
        a.lines << kPleaseEnsurePosSettings << dash + kNavigationModeNavigate << dash + kTimeTagGpsOrUtc
                << dash + kOutputGroups1And3;
    } else if (bit(2) || bit(5) || bit(7)) {
        a.headline = kMissingPosConfiguration;
        a.lines << kPleaseEnsurePosSettings;
        if (bit(7))
            a.lines << dash + kNavigationModeNavigate;
        if (bit(2))
            a.lines << dash + kTimeTagGpsOrUtc;
        if (bit(5))
            a.lines << dash + kOutputGroups1And3;
    } else {
        // Here one of bits 1, 3, 4 and 6 must be set, because zero and the other bits were handled
        // above, so at least one line follows. The "Please ensure" text is the headline in this
        // form and not the first line.
        a.headline = kPleaseEnsurePosSettings;
        if (bit(6))
            a.lines << dash + kNavigationModeNavigate;
        if (bit(1))
            a.lines << dash + kTimeTagGpsOrUtc;
        // Bits 3 and 4 stand for one output group each; both together collapse into one combined
        // line. 0x18 gives groups 1 and 3, 0x08 gives group 1.
        if (bit(3) && bit(4))
            a.lines << dash + kOutputGroups1And3;
        else if (bit(3))
            a.lines << dash + kOutputGroup1;
        else if (bit(4))
            a.lines << dash + kOutputGroup3;
    }
    return a;
}

// ---------------------------------------------------------------- Sonar views

QString StatusStyleSheet(int code)
{
    // Codes 3, 4 and 6 colour the text through a QLabel rule; the others fill the background
    // through a QFrame rule. QLabel derives from QFrame, so a label accepts both kinds.
    switch (code) {
    case 3: return QStringLiteral("QLabel {color:#FFFFFF}");
    case 4: return QStringLiteral("QLabel {color:#AAAAAA}");
    case 6: return QStringLiteral("QLabel {color:#CCCCCC}");
    case 7: return QStringLiteral("QFrame {background-color:#FF3232}");
    case 8: return QStringLiteral("QFrame {background-color:#00FF77}");
    case 12: return QStringLiteral("QFrame {background-color:#FFFF77}");
    case 18: return QStringLiteral("QFrame {background-color:#FF8C00}");
    default: return QStringLiteral("QFrame {background-color:gray}");
    }
}

QString StatusLabelStyleSheet(int code)
{
    // Text colour only: a code that StatusStyleSheet shows as a background, such as 7, falls to
    // the default grey here, as does code 4.
    switch (code) {
    case 3: return QStringLiteral("QLabel {color:#FFFFFF}");
    case 6: return QStringLiteral("QLabel {color:#CCCCCC}");
    default: return QStringLiteral("QLabel {color:#AAAAAA}");
    }
}

const QString kNotificationTemplate = QStringLiteral("<font color=\"%1\">%2</font>");
const QString kOverlayIndent = QString(17, QLatin1Char(' '));

// Replaces the first 17 characters of the second text with blanks, so its remainder starts in
// column 17 under the first. A second text of 20 characters keeps its last 3; one of 17 or fewer
// leaves just the indent. The 17 here must equal the length of kOverlayIndent.
QString JoinOverlayTexts(const QString& first, const QString& second)
{
    return first + QLatin1Char('\n') + kOverlayIndent + second.mid(qMin(17, second.size()));
}

// ---------------------------------------------------------------- Settings panels

const QString kKiloHertz = QStringLiteral("kHz");

// The number is taken as kilohertz already, with no scaling: 400 gives "400 kHz".
QString FormatFrequency(int value) { return QStringLiteral("%1 %2").arg(value).arg(kKiloHertz); }

// Undoes FormatFrequency: "400 kHz" gives "400". The match is case-sensitive, so "400 khz" comes
// back unchanged.
QString StripFrequencyUnit(QString typed) { return typed.remove(kKiloHertz, Qt::CaseSensitive).trimmed(); }

const QVector<double>& SweepTimePresets()
{
    static const QVector<double> presets{30, 60, 100, 200, 300, 400, 500, 600};
    return presets;
}

// ---------------------------------------------------------------- Main window

const QString kMessagesEnabledGroup = QStringLiteral("MessagesEnabled");
// The form that MakeDateTimeName produces, yyyy-MM-dd-hh_mm_ss; change both together. It has no
// anchors, so it also finds a stamp inside a longer name.
const QString kRecordingStampPattern =
    QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}_[0-9]{2}_[0-9]{2}");
// Amplitude ratio of 1 dB, about 1.122: twenty such steps multiply to 10. A power ratio would need
// 10^0.1.
const double kOneDecibel = std::pow(10.0, 0.05);

namespace palette {
const QString kTabbedDialogBackground = QStringLiteral("#191919");
const QString kTabBackground = QStringLiteral("#262626");
const QString kDialogBackground = QStringLiteral("#333333");
const QString kEditBackground = QStringLiteral("#404040");
const QString kControlBackground = QStringLiteral("#4D4D4D");
const QString kHoverBackground = QStringLiteral("#545454");
const QString kDisabledButtonText = QStringLiteral("#666666");
const QString kDisabledTabText = QStringLiteral("#777777");
const QString kHoverBorder = QStringLiteral("#999999");
const QString kNotificationText = QStringLiteral("#AAAAAA");
const QString kTabText = QStringLiteral("#CCCCCC");
// Partly transparent, unlike the opaque greys above: the fourth number is alpha on a scale to 255,
// so 50 is about one fifth opaque.
const QString kNotificationBackground = QStringLiteral("rgba(16,16,16, 50)");
const QString kNotificationHoverBackground = QStringLiteral("rgba(25,25,25, 90)");
}  // namespace palette

// ---------------------------------------------------------------- Connection GUI

const QString kConnectionsClosed = QCoreApplication::translate("ConnectionManagement",
                                                               "All current connections will be closed.\n");
const QString kRemovalText = QCoreApplication::translate(
    "ConnectionManagement",
    "The configuration files are about to be removed.\nAfterwards, it might take a couple of seconds to refresh "
    "the sonar list.\n");
// Ends in a comma, so one of the two wait lines below has to follow it to finish the sentence.
const QString kHeaveStop = QCoreApplication::translate(
    "ConnectionManagement", "Recording of delayed heave will be stopped. If RTK is not used,\n");
const QString kPlainWaitLine = QCoreApplication::translate("ConnectionManagement",
                                                           "please wait %1 minutes, %2 seconds.\n");
const QString kStopAndWaitLine = QCoreApplication::translate(
    "ConnectionManagement", "please stop the recording of sonar data and wait %1 minutes, %2 seconds.\n");
const QString kPosPacLogging = QCoreApplication::translate(
    "ConnectionManagement", "Proceeding will cease current POSPac logging and create a new file.\n");
const QString kContinueQuestion = QCoreApplication::translate("ConnectionManagement", "Do you wish to continue?");
const QString kSeparator = QStringLiteral("\n");

// Being told to stop recording outranks the remaining time and gives a fixed 2 minutes 30 seconds.
// Otherwise 95500 ms becomes 95 s and reads "1 minutes, 35 seconds"; fractions of a second are
// dropped. With no time left the result is empty.
QString HeaveWarning(bool delayedHeaveActive, bool stopRecordingFirst, qint64 remainingMs)
{
    if (!delayedHeaveActive)
        return QString();
    if (stopRecordingFirst)
        return kHeaveStop + kStopAndWaitLine.arg(2).arg(30) + kSeparator;
    if (remainingMs > 0) {
        const qint64 seconds = remainingMs / 1000;
        return kHeaveStop + kPlainWaitLine.arg(seconds / 60).arg(seconds % 60) + kSeparator;
    }
    return QString();
}

// The text ends its own line and the separator adds a blank one, as in HeaveWarning, so the blocks
// can be joined without further spacing.
QString LoggingWarning(bool loggingActive) { return loggingActive ? kPosPacLogging + kSeparator : QString(); }

// Expects the results of HeaveWarning and LoggingWarning. An empty one disappears without leaving
// a gap, because each block brings its own blank line.
QString DisconnectConfirmation(const QString& heave, const QString& logging)
{
    return kConnectionsClosed + kSeparator + heave + logging + kContinueQuestion;
}

QString RemoveConfigurationConfirmation(const QString& heave, const QString& logging)
{
    return kConnectionsClosed + kSeparator + kRemovalText + kSeparator + heave + logging + kContinueQuestion;
}

// ---------------------------------------------------------------- Navigation

const QString kNtripStatusLine = QStringLiteral("^HTTP/\\d(\\.\\d)? (?<code>\\d{3}) (?<response>.*)");
// After the format details three fields are skipped to reach the country, so the named groups are
// fields 2 to 5 and field 9 of the source line.
const QString kNtripSourceLine = QStringLiteral(
    "^STR;(?<mountpoint>[^;]*);(?<identifier>[^;]*);(?<format>[^;]*);(?<format_details>[^;]*)(;[^;]*){3};(?<"
    "country>[^;]*).*");
// "RTCM 3.2" gives major 3 and minor 2, "RTCM3" gives the major alone and "RTCM" neither. The
// minor may be the letter x, as in "RTCM 3.x".
const QString kNtripRtcm = QStringLiteral("^RTCM([-_vV ]?(?<major_version>\\d)(\\.(?<minor_version>[x\\d]))?)?");
// Test this before kNtripCmr, whose pattern matches "CMR+" as well.
const QString kNtripCmrPlus = QStringLiteral("^CMR\\+");
const QString kNtripCmr = QStringLiteral("^CMR");
// Describes a comma-separated list such as "1004(1),1005(10)". Every part is optional, so it also
// matches an empty text; a match alone does not prove that the text is a list.
const QString kNtripFormatDetails = QStringLiteral("(\\d+(\\(\\d+\\))*)?(,\\d+(\\(\\d+\\))*)*");
// Takes one entry of that list: "1004(1)" gives msg=1004, and the bracketed number is left out.
const QString kNtripMessage = QStringLiteral("(?<msg>\\d+)(\\(\\d+\\))?");
const QByteArray kNtripLineSeparator("\r\n");
const QByteArray kNtripHeaderEnd("\r\n\r\n");
const QString kApplanixLogName = QStringLiteral("ApplanixLog");
const QString kApplanixLogFile = QStringLiteral("ApplanixInfo.log");
const QByteArray kPosGroupStart("$GRP");
const QByteArray kPosMessageStart("$MSG");
const QByteArray kPosRecordEnd("$#");
const QString kCorruptStatusFooter = QStringLiteral("Corrupt status - Wrong footer format");

const std::regex& Tss1Pattern()
{
    // Matches exactly 27 characters: colon 1, hex digits 6, blank 1, signed number 5, separator 1,
    // signed number 5, blank 1, signed number 5, line end 2. IsTss1Sentence depends on that sum.
    static const std::regex pattern(":[0-9a-f]{6} [ -]\\d{4}.[ -]\\d{4} [ -]\\d{4}\r\n",
                                    std::regex::ECMAScript | std::regex::icase);
    return pattern;
}

// The size test must come first, since begin() + 27 is invalid for a shorter buffer. The sentence
// has to start at the first character; what follows the 27 is ignored.
bool IsTss1Sentence(const std::string& buffer)
{
    if (buffer.size() < 27)
        return false;
    return std::regex_match(buffer.begin(), buffer.begin() + 27, Tss1Pattern());
}

// ---------------------------------------------------------------- Navigation configuration GUI

const QString kHeadingAlignmentWizard = QCoreApplication::translate("INSSetupWizard", "Heading alignment wizard");
const QString kDefaultValue = QCoreApplication::translate("INSSetupWizard", "Default Value");
const QString kCustom = QCoreApplication::translate("INSSetupWizard", "Custom");
const QString kFaultCheckBoxStyle = QStringLiteral(
    "QCheckBox:unchecked { color: gray; }\n"
    "QCheckBox:indeterminate { color: gray; }\n"
    "QCheckBox:checked { color: white; font-weight: bold; }\n"
    "QCheckBox::indicator { width: 16px; height: 16px; }\n"
    "QCheckBox::indicator:unchecked { image: url(:/nofault_icon); }\n"
    "QCheckBox::indicator:checked { image: url(:/fault_icon); }\n"
    "QCheckBox::indicator:indeterminate { image: url(:/notusedfault_icon); }\n");

// "COM12" gives 12. Zero means no usable number: another name, lower-case "com3", or digits too
// large for an int.
int ComPortNumber(const QString& portName)
{
    static const QRegularExpression pattern(QStringLiteral("^COM(?<number>\\d+)$"));
    const QRegularExpressionMatch m = pattern.match(portName);
    return m.hasMatch() ? m.captured(QStringLiteral("number")).toInt() : 0;
}

const QString kFetchSourcesPlaceholder = QStringLiteral("--- Please fetch sources for full selection ---");
const QString kSelectMountPointPlaceholder = QStringLiteral("--- Please select a mount point ---");

// Exact comparison, so a combo box entry counts as a placeholder only if it was filled from these
// same constants.
bool IsMountPointPlaceholder(const QString& text)
{
    return text == kFetchSourcesPlaceholder || text == kSelectMountPointPlaceholder;
}

}  // namespace feature_constants
