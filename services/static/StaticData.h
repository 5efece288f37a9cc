#pragma once
// Read-only values shared by several subsystems, fixed before main and never changed.

#include <QString>
#include <QStringList>

#include <string>
#include <vector>

namespace static_data {

// Beam distributions.
extern const QString kEquiangular;
extern const QString kEquidistant;
// Length-unit labels of the metric and the imperial unit system.
extern const QString kMetreLabel;
extern const QString kFeetLabel;
// Notification text colours: errors and everything else.
extern const QString kErrorTextColour;
extern const QString kNormalTextColour;
// Keys of a head description, in the column order of the sonar table.
const QStringList& SonarInfoKeys();

// "m" for the metric unit system, "ft" for any other.
const QString& LengthUnitLabel(bool metric);

// Every log category name the program creates before main.
const std::vector<std::string>& StaticLogCategoryNames();
// Requests every category of StaticLogCategoryNames() from log4cpp (idempotent).
void CreateStaticLogCategories();

}  // namespace static_data
