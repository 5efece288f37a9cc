/*
 * Neither function relies on the order of the setting: reading keeps it, and snapping sorts a
 * copy.
 */
#include "CustomControls/RangeValues.h"

#include "services/SettingsStore.h"

#include <QStringList>

#include <algorithm>

QList<int> ReadRangeValues()
{
    const QString defaultText = QStringLiteral("1;3;5;10;15;20;30;50;70;100;150;200;300;400");
    QString text = defaultText;
    {
        SettingsPtr store = OpenConfigIni(QStringLiteral("FormatSettings"));
        text = store->value(QStringLiteral("RangeValues"), defaultText).toString();
    }
    QList<int> values;
    // Empty parts are kept, so "5;;10" gives 5, 0, 10, and even an empty text gives one entry, 0.
    for (const QString& part : text.split(QLatin1Char(';'), Qt::KeepEmptyParts))
        values.append(part.trimmed().toInt());  // no number: 0
    return values;
}

int SnapToRangeValue(const QList<int>& values, double x)
{
    if (values.isEmpty())
        return 0;
    QList<int> sorted = values;
    std::sort(sorted.begin(), sorted.end());
    if (x >= sorted.last())
        return sorted.last();
    if (x <= sorted.first())
        return sorted.first();
    // The returns above leave x between the ends, so above is not the first element: with 1, 3, 5,
    // 10 and x = 7 it points at 10, and the one before it is 5.
    auto above = std::upper_bound(sorted.begin(), sorted.end(), x, [](double v, int e) { return v < e; });
    return *(above - 1);
}
