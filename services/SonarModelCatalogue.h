#pragma once
// The sonar model catalogue: pure functions from a head's part-number text to the values
// that depend on its model. The part numbers themselves are data of protocol/SonarModels.h.

#include <QChar>
#include <QString>
#include <QVector>

#include <cstdint>

struct CatalogueVector
{
    double x = 0.0;
    double y = 0.0;
    double z = 0.0;
};

// ---- part-number text
QString GetPartNumberBase(const QString& partNumber);
// Option letter n (1-based), upper case; QChar() when absent.
QChar GetPartNumberOption(const QString& partNumber, int n);
// The revision as a decimal number; 0 when it is no plain number.
int GetPartNumberRevision(const QString& partNumber);

// ---- catalogue operations
QString SonarKindName(int kind);
int GetModelKind(const QString& partNumber);
QVector<int> GetFrequencyPresets(const QString& partNumber);
QVector<int> GetFrequencyLimits(const QString& partNumber);
int GetDefaultFrequency(const QString& partNumber);
void GetDefaultSweepAndBandwidth(const QString& partNumber, int& sweepTime, int& bandwidth);
void ApplyStopScanDefault(const QString& partNumber, double& stop);
bool GetTvgDefaults(const QString& partNumber, double& spreading, double& absorption, double& gain);
double GetMaxSweepTime(const QString& partNumber);
double GetModelValueA(const QString& partNumber);
double GetModelValueB(const QString& partNumber);
bool IsModelFeatureA(const QString& partNumber);
bool IsModelFeatureB(const QString& partNumber);
bool IsExtendedRevision(const QString& partNumber);
QChar GetSixthOption(const QString& partNumber);
int IsForeignPartNumber(const QString& partNumber);
float GetBeamWidthByOption(const QString& partNumber);
double GetMaxSectorByOption(const QString& partNumber);

// The values a head of the model can hold; a value a head reports beyond them is not taken.
// A limit of 0 is not checked (no model known).
struct HeadValueLimits
{
    double maxRange = 0.0;         // m, every gate limit (0 up to it)
    double maxOpeningAngle = 0.0;  // degrees (0 up to it), the swath and the gate opening
    double maxDirection = 0.0;     // degrees either side, the swath direction
    double maxTilt = 0.0;          // degrees either side, the gate tilt and the sidescan split
    double maxPingRate = 0.0;      // Hz either side (a negative rate is the head's own)
    int lowerFrequency = 0;        // kHz, the transmit frequency
    int upperFrequency = 0;
};
HeadValueLimits GetHeadValueLimits(const QString& partNumber);
double GetSampleRate();
QString GetModelDisplayName(const QString& partNumber, int16_t imuCode);
CatalogueVector GetDefaultImuLeverArm(const QString& partNumber, int16_t imuCode);
CatalogueVector GetDefaultMountAngles(int16_t imuCode);
CatalogueVector GetDefaultReferenceOffset(const QString& partNumber);
uint8_t GetDefaultInsType(const QString& partNumber);
