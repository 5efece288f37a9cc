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
double GetSampleRate();
QString GetModelDisplayName(const QString& partNumber, int16_t imuCode);
CatalogueVector GetDefaultImuLeverArm(const QString& partNumber, int16_t imuCode);
CatalogueVector GetDefaultMountAngles(int16_t imuCode);
CatalogueVector GetDefaultReferenceOffset(const QString& partNumber);
uint8_t GetDefaultInsType(const QString& partNumber);
