/*
 * Derives a sonar head's defaults, limits, offsets and display name from its part-number text, and
 * in some cases from an IMU code. Parse splits the text into number, revision and option letters;
 * small predicates compare these with catalogue rows and letter sets, and the public functions
 * branch on the answers. Two checks go by the raw text instead: the "-1b" prefix test and the
 * fallback in IsModelFeatureB. Branches are tried from top to bottom, so an earlier special case
 * wins over a later, more general one. No state is kept between calls; each lookup parses the text
 * again, so the functions need no set-up or call order.
 */
#include "services/SonarModelCatalogue.h"

#include "protocol/SonarModels.h"
#include "services/FeatureConstants.h"

#include <QRegularExpressionMatch>

#include <initializer_list>

using sonar_models::ModelRow;

namespace {

// The three captured pieces of a part number; all stay empty when the text does not match the
// pattern, which the helpers below turn into -1, 0 or a null QChar.
struct Parsed
{
    QString no;
    QString rev;
    QString options;
};

Parsed Parse(const QString& text)
{
    // The capture names used below must exist in the shared pattern: QRegularExpressionMatch gives
    // a null string for an unknown name, so a renamed group would look like a missing field.
    const QRegularExpressionMatch m = feature_constants::PartNumberPattern().match(text);
    Parsed p;
    if (m.hasMatch()) {
        p.no = m.captured(QStringLiteral("no"));
        p.rev = m.captured(QStringLiteral("rev"));
        p.options = m.captured(QStringLiteral("options"));
    }
    return p;
}

// The base number as an integer for the list lookups, or -1 when it is empty, not purely numeric
// or too large for an int.
int PartNumberValue(const QString& text)
{
    bool ok = false;
    const int n = GetPartNumberBase(text).toInt(&ok);
    return ok ? n : -1;
}

QString RowText(ModelRow row) { return QString::fromLatin1(sonar_models::PartNumberText(row)); }

// Compares the base as text, so leading zeros count here, whereas the list helpers below go by
// integer value.
bool Is(const QString& text, ModelRow row) { return GetPartNumberBase(text) == RowText(row); }

bool IsAny(const QString& text, std::initializer_list<ModelRow> rows)
{
    const QString no = GetPartNumberBase(text);
    for (ModelRow r : rows)
        if (no == RowText(r))
            return true;
    return false;
}

bool InFirstList(const QString& text) { return sonar_models::InFirstList(PartNumberValue(text)); }
bool InSweepList(const QString& text) { return sonar_models::InSweepList(PartNumberValue(text)); }
bool InNovatelList(const QString& text) { return sonar_models::InNovatelList(PartNumberValue(text)); }

// True when option letter n is one of the given letters. The letters must be written in upper
// case, because GetPartNumberOption has already raised the option to upper case; an absent option
// matches no set.
bool OptionIs(const QString& text, int n, const char* letters)
{
    const QChar c = GetPartNumberOption(text, n);
    if (c.isNull())
        return false;
    for (const char* l = letters; *l; ++l)
        if (c == QLatin1Char(*l))
            return true;
    return false;
}

// "#", Cedar's part number and "-1b" at the start of the text (case-sensitive).
bool IsRevision1bText(const QString& text)
{
    return text.startsWith(QLatin1Char('#') + RowText(sonar_models::Cedar) + QStringLiteral("-1b"));
}

// IMU codes 4 and 7 share one set of lever arms, as they share one set of mount angles in
// GetDefaultMountAngles.
bool IsCode47(int16_t code) { return code == 4 || code == 7; }

}  // namespace

QString GetPartNumberBase(const QString& text) { return Parse(text).no; }

QChar GetPartNumberOption(const QString& text, int n)
{
    const QString options = Parse(text).options;
    // Option positions count from 1: with the options "abc", n = 2 gives 'B', while n = 0 or n = 4
    // gives the null QChar that callers test with isNull.
    if (n < 1 || options.size() < n)
        return QChar();
    return options.at(n - 1).toUpper();
}

// A revision with a letter in it, such as "1b", fails the conversion and counts as 0, which is
// below each minimum in IsExtendedRevision.
int GetPartNumberRevision(const QString& text)
{
    bool ok = false;
    const int rev = Parse(text).rev.toInt(&ok, 10);
    return ok ? rev : 0;
}

QString SonarKindName(int kind)
{
    switch (kind) {
    case 0: return QStringLiteral("Bathy");
    case 1: return QStringLiteral("FWD");
    default: return QString();
    }
}

// The sixth option letter decides before the part number does: C, F or U gives 1, B or O gives 0.
// Any other letter, or none, leaves the choice to the number. The results are the kinds that
// SonarKindName names.
int GetModelKind(const QString& text)
{
    if (OptionIs(text, 6, "CFU"))
        return 1;
    if (OptionIs(text, 6, "BO"))
        return 0;
    return sonar_models::IsForwardLookingModel(PartNumberValue(text)) ? 1 : 0;
}

QVector<int> GetFrequencyPresets(const QString& text)
{
    if (InFirstList(text))
        return {60, 70, 80, 90, 100, 110, 120, 130, 140};
    return {200, 400, 550, 700};
}

QVector<int> GetFrequencyLimits(const QString& text)
{
    int lower = 0, upper = 0;
    sonar_models::FrequencyLimitsKHz(PartNumberValue(text), &lower, &upper);
    return {lower, upper};
}

int GetDefaultFrequency(const QString& text) { return sonar_models::DefaultFrequencyKHz(PartNumberValue(text)); }

void GetDefaultSweepAndBandwidth(const QString& text, int& sweepTime, int& bandwidth)
{
    // The sweep list is asked first, so a model in it gets 500 and 40 whatever its options. The
    // sixth option matters only for Nutmeg: with C it gets 6400 and 0, with A, B or O 1600 and 20,
    // otherwise the general 500 and 80.
    if (InSweepList(text)) {
        sweepTime = 500;
        bandwidth = 40;
    } else if (Is(text, sonar_models::Poplar)) {
        sweepTime = 1600;
        bandwidth = 20;
    } else if (!Is(text, sonar_models::Nutmeg)) {
        sweepTime = 500;
        bandwidth = 80;
    } else if (OptionIs(text, 6, "ABO")) {
        sweepTime = 1600;
        bandwidth = 20;
    } else if (OptionIs(text, 6, "C")) {
        sweepTime = 6400;
        bandwidth = 0;
    } else {
        sweepTime = 500;
        bandwidth = 80;
    }
}

// Changes stop only for a sixth option C; otherwise the caller's value stays, so it must be set
// before the call.
void ApplyStopScanDefault(const QString& text, double& stop)
{
    if (OptionIs(text, 6, "C"))
        stop = 1200.0;
}

bool GetTvgDefaults(const QString& text, double& spreading, double& absorption, double& gain)
{
    // On false the three outputs are left untouched, so the caller has to keep its own values.
    if (!OptionIs(text, 6, "C"))
        return false;
    spreading = 18.0;
    absorption = 14.0;
    gain = -6.0;
    return true;
}

// Each model has its own minimum revision, which counts only together with certain fourth option
// letters. Fennel with option B is extended from revision 5 on, so revision 4 gives false; Fennel
// with option D is not extended at any revision.
bool IsExtendedRevision(const QString& text)
{
    if (InFirstList(text))
        return true;
    const int rev = GetPartNumberRevision(text);
    if (Is(text, sonar_models::Fennel) && OptionIs(text, 4, "BC"))
        return rev >= 5;
    if (Is(text, sonar_models::Hazel) && OptionIs(text, 4, "C"))
        return rev >= 1;
    if (Is(text, sonar_models::Juniper) && OptionIs(text, 4, "BCD"))
        return rev >= 1;
    if (Is(text, sonar_models::Olive) && OptionIs(text, 4, "BC"))
        return rev >= 2;
    return false;
}

double GetMaxSweepTime(const QString& text)
{
    // The longest limit is tested first, since a first-list model also passes IsExtendedRevision
    // and would otherwise get 1600 instead of 6400.
    if (InFirstList(text) || OptionIs(text, 6, "C"))
        return 6400.0;
    if (IsExtendedRevision(text) || IsForeignPartNumber(text))
        return 1600.0;
    return 600.0;
}

double GetModelValueA(const QString& text) { return InFirstList(text) || IsExtendedRevision(text) ? 1200.0 : 600.0; }

double GetModelValueB(const QString& text)
{
    const QChar c = GetPartNumberOption(text, 5);
    // A missing option is a null QChar, whose toLatin1 is 0, so it reaches the default and gives
    // -1 like an unlisted letter.
    switch (c.toLatin1()) {
    case 'A': return 2.0;
    case 'B': return 5.0;
    case 'C':
    case 'K': return 7.5;
    case 'D': return 10.0;
    case 'E': return 15.0;
    case 'F': return 20.0;
    case 'G': return 30.0;
    case 'H': return 40.0;
    case 'I': return 50.0;
    case 'J': return 60.0;
    default: return -1.0;
    }
}

bool IsModelFeatureA(const QString& text) { return !OptionIs(text, 6, "C"); }

bool IsModelFeatureB(const QString& text)
{
    // Without a fourth option the model number is searched anywhere in the raw text, so this also
    // works for text the pattern does not match. Once a fourth option is present it alone decides,
    // even for these two models.
    if (GetPartNumberOption(text, 4).isNull())
        return text.contains(RowText(sonar_models::Ilex)) || text.contains(RowText(sonar_models::Juniper));
    return OptionIs(text, 4, "CDEFK");
}

QChar GetSixthOption(const QString& text) { return GetPartNumberOption(text, 6); }

int IsForeignPartNumber(const QString& text)
{
    return GetPartNumberBase(text).startsWith(QLatin1String(sonar_models::kMakerPrefix)) ? 0 : 1;
}

float GetBeamWidthByOption(const QString& text)
{
    // The default of 1.9 covers the letter C as well as a missing or unlisted option.
    switch (GetPartNumberOption(text, 2).toLatin1()) {
    case 'A': return 0.5f;
    case 'B': return 0.9f;
    case 'D': return 3.6f;
    case 'E': return 10.0f;
    case 'F': return 20.0f;
    case 'G': return 30.0f;
    default: return 1.9f;
    }
}

double GetMaxSectorByOption(const QString& text)
{
    // The letter B has no case of its own and gets the default of 120, as does a missing option.
    switch (GetPartNumberOption(text, 3).toLatin1()) {
    case 'A': return 90.0;
    case 'C': return 150.0;
    case 'D': return 170.0;
    case 'E': return 210.0;
    case 'F': return 270.0;
    case 'G': return 360.0;
    default: return 120.0;
    }
}

HeadValueLimits GetHeadValueLimits(const QString& text)
{
    HeadValueLimits limits;
    // The range controls' limit times the matched-filter decimation of the model's longest pulse
    // (at least 2, the wide-aperture heads' own): a head reaches that far.
    const double sweep = GetMaxSweepTime(text);
    // Both comparisons are strict, so a sweep time of exactly 1600 still gives 2. A first-list
    // model reaches 8 * 1200 = 9600, a model with an extended revision but no sixth option C 2 *
    // 1200 = 2400, and a plain 600 sweep 2 * 600 = 1200.
    const double decimation = sweep > 3200.0 ? 8.0 : sweep > 1600.0 ? 4.0 : 2.0;
    limits.maxRange = decimation * GetModelValueA(text);
    limits.maxOpeningAngle = 360.0;
    limits.maxDirection = 180.0;
    limits.maxTilt = 90.0;
    limits.maxPingRate = 60.0;
    const QVector<int> frequencies = GetFrequencyLimits(text);
    limits.lowerFrequency = frequencies.value(0);
    limits.upperFrequency = frequencies.value(1);
    return limits;
}

double GetSampleRate() { return 78125.0; }

// The four names returned first ignore the IMU code. After them a known code picks the family name
// and the part number adds the beam widths; with other codes the part number alone selects a fixed
// name.
QString GetModelDisplayName(const QString& text, int16_t imuCode)
{
    using namespace sonar_models;
    // The system's branding supplies no display-name override.
    if (IsRevision1bText(text))
        return QStringLiteral("iZelk-0.9x1.9deg");
    if (Is(text, Dogwood))
        return QStringLiteral("iZelkc-0.9x1.9deg");
    if (Is(text, Ilex))
        return QStringLiteral("iVexa-0.9x0.9deg");
    if (Is(text, Juniper))
        return QStringLiteral("Vexa-1deg-200kHz");

    const QChar option2 = GetPartNumberOption(text, 2);
    // These are the codes with a family name below; the last else there stands for 3 and 7, so a
    // code added here needs its own branch or it takes that name.
    if (imuCode == 1 || imuCode == 2 || imuCode == 3 || imuCode == 4 || imuCode == 7) {
        QString family;
        if (imuCode == 1)
            family = QStringLiteral("iZelke");
        else if (imuCode == 2 || imuCode == 4)
            family = QStringLiteral("iZelk");
        else
            family = QStringLiteral("iZelkh");
        QString along, across;
        if (IsAny(text, {Cedar, Ebony, Ginkgo, Kapok}))
            along = QStringLiteral("-0.9");
        else if (IsAny(text, {Fennel, Olive}))
            along = QStringLiteral("-1.9");
        if (option2 == QLatin1Char('B'))
            across = QStringLiteral("x0.9deg");
        else if (option2 == QLatin1Char('C'))
            across = QStringLiteral("x1.9deg");
        // The widths are appended only when both are known: code 2 with Kapok and option B gives
        // "iZelk-0.9x0.9deg", but without a second option just "iZelk".
        return !along.isEmpty() && !across.isEmpty() ? family + along + across : family;
    }

    if (Is(text, Kapok)) {
        if (option2 == QLatin1Char('B'))
            return QStringLiteral("iZelke-0.9x0.9deg");
        if (option2 == QLatin1Char('C'))
            return QStringLiteral("iZelke-0.9x1.9deg");
        return QStringLiteral("Unknown");
    }
    if (Is(text, Olive))
        return QStringLiteral("iZelke-1.9x1.9deg");
    if (Is(text, Ebony))
        return QStringLiteral("iZelke-0.9x0.9deg");
    if (Is(text, Fennel))
        return QStringLiteral("iZelk-1.9x1.9deg");
    if (IsAny(text, {Cedar, Ginkgo}))
        return option2 == QLatin1Char('B') ? QStringLiteral("iZelk-0.9x0.9deg") : QStringLiteral("iZelk-0.9x1.9deg");
    return QStringLiteral("Unknown");
}

CatalogueVector GetDefaultImuLeverArm(const QString& text, int16_t imuCode)
{
    using namespace sonar_models;
    const bool c47 = IsCode47(imuCode);
    const QChar option2 = GetPartNumberOption(text, 2);
    // Has to precede the Cedar branch, which the same text can also match: for codes 4 and 7 that
    // branch would give 0.206 or 0.255 instead of 0.198.
    if (IsRevision1bText(text))
        return {0.198, 0, 0.079};
    if (Is(text, Quince))
        return {0.092, 0, 0.04};
    if (Is(text, Dogwood))
        return {0.061, 0.022, 0.102};
    if (Is(text, Fennel))
        return {c47 ? 0.256 : 0.241, 0, 0.079};
    if (IsAny(text, {Cedar, Ginkgo})) {
        if (option2 == QLatin1Char('B'))
            return {c47 ? 0.255 : 0.248, 0, 0.079};
        return {c47 ? 0.206 : 0.198, 0, 0.079};
    }
    if (Is(text, Ilex))
        return {c47 ? 0.242 : 0.234, 0, 0.079};
    if (Is(text, Kapok)) {
        if (option2 == QLatin1Char('B'))
            return {0.103, 0, 0.095};
        if (option2 == QLatin1Char('C'))
            return {0.053, 0, 0.096};
        return {0, 0, 0};
    }
    if (Is(text, Olive))
        return {0.1, 0, 0.095};
    return {0, 0, 0};
}

// Depends on the IMU code alone; a code without a case gives zero angles, the same result as for
// no rotation.
CatalogueVector GetDefaultMountAngles(int16_t imuCode)
{
    switch (imuCode) {
    case 1: return {0, 0, 180};
    case 2:
    case 3: return {90, 0, -90};
    case 4:
    case 7: return {0, -90, 0};
    default: return {0, 0, 0};
    }
}

CatalogueVector GetDefaultReferenceOffset(const QString& text)
{
    using namespace sonar_models;
    const QChar option2 = GetPartNumberOption(text, 2);
    // Tested before Cedar so that such a text keeps -0.122 even when its second option is B, for
    // which the Cedar branch gives -0.172.
    if (IsRevision1bText(text))
        return {-0.122, -0.0, 0.07};
    if (Is(text, Quince))
        return {-0.029, -0.0, 0.027};
    if (Is(text, Dogwood))
        return {-0.117, -0.0, 0.023};
    if (Is(text, Fennel))
        return {-0.17, -0.0, 0.07};
    if (IsAny(text, {Cedar, Ginkgo}))
        return option2 == QLatin1Char('B') ? CatalogueVector{-0.172, -0.0, 0.07} : CatalogueVector{-0.122, -0.0, 0.07};
    if (Is(text, Ilex))
        return {-0.158, -0.0, 0.07};
    if (Is(text, Kapok)) {
        if (option2 == QLatin1Char('B'))
            return {-0.167, -0.0, 0.023};
        if (option2 == QLatin1Char('C'))
            return {-0.117, -0.0, 0.023};
        // Kapok needs a second option of B or C here, as in GetDefaultImuLeverArm; any other
        // option gives zeros, which a caller cannot tell from an unknown model.
        return {0, 0, 0};
    }
    if (Is(text, Olive))
        return {-0.188, -0.0, 0.0223};
    return {0, 0, 0};
}

uint8_t GetDefaultInsType(const QString& text) { return InNovatelList(text) ? 2 : 1; }
