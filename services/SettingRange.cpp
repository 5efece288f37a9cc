#include "services/SettingRange.h"

#include "services/SettingsStore.h"

#include <log4cpp/Category.hh>

#include <cmath>

namespace {
log4cpp::Category& SettingRangeLog() { return log4cpp::Category::getInstance("Settings"); }

QString KeyName(const SettingsStore& store, const QString& key)
{
    const QString group = store.group();
    return group.isEmpty() ? key : group + QLatin1Char('/') + key;
}

void WarnOutOfRange(const SettingsStore& store, const QString& key, const QString& value, const QString& low,
                    const QString& high, const QString& fallback)
{
    // The value is shown with its control characters escaped and cut short.
    QString shown = value.left(64);
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7f)
            c = QLatin1Char('?');
    if (value.size() > 64)
        shown += QStringLiteral("...");
    SettingRangeLog().warn("%s: \"%s\" = \"%s\" is not a number from %s to %s; the default %s is used",
               store.fileName().toStdString().c_str(), KeyName(store, key).toStdString().c_str(),
               shown.toStdString().c_str(), low.toStdString().c_str(), high.toStdString().c_str(),
               fallback.toStdString().c_str());
}

QString Text(const QVariant& v)
{
    if (v.type() == QVariant::StringList)
        return v.toStringList().join(QLatin1Char(','));
    return v.toString();
}
}  // namespace

int64_t BoundedInteger(const SettingsStore& store, const QString& key, int64_t defaultValue, int64_t low,
                       int64_t high)
{
    const QVariant v = store.value(key);
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    qlonglong n = v.toLongLong(&ok);
    if (!ok) {
        // "12.0" and "1e3" are whole numbers too.
        const double d = v.toDouble(&ok);
        ok = ok && std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e18;
        n = ok ? qlonglong(d) : 0;
    }
    if (ok && n >= low && n <= high)
        return int64_t(n);
    WarnOutOfRange(store, key, Text(v), QString::number(low), QString::number(high), QString::number(defaultValue));
    return defaultValue;
}

double BoundedReal(const SettingsStore& store, const QString& key, double defaultValue, double low, double high)
{
    const QVariant v = store.value(key);
    if (!v.isValid())
        return defaultValue;
    bool ok = false;
    const double d = v.toDouble(&ok);
    if (ok && std::isfinite(d) && d >= low && d <= high)
        return d;
    WarnOutOfRange(store, key, Text(v), QString::number(low, 'g', 10), QString::number(high, 'g', 10),
                   QString::number(defaultValue, 'g', 10));
    return defaultValue;
}

int64_t ReadBoundedGuiInteger(const QString& group, const QString& key, int64_t defaultValue, int64_t low,
                              int64_t high)
{
    SettingsPtr s = OpenGuiSettings();
    s->beginGroup(group);
    return BoundedInteger(*s, key, defaultValue, low, high);
}

int BeginBoundedReadArray(SettingsStore& store, const QString& prefix, int high)
{
    store.beginReadArray(prefix);
    // Inside the array at no index: the current group is the array's, and "size" its size key.
    const QVariant raw = store.value(QStringLiteral("size"));
    bool number = true;
    const qlonglong n = raw.isValid() ? raw.toString().trimmed().toLongLong(&number) : 0;
    if (!number || n < 0 || n > high) {
        WarnOutOfRange(store, QStringLiteral("size"), Text(raw), QStringLiteral("0"), QString::number(high),
                       QStringLiteral("0"));
        return 0;
    }
    const int size = int(n);
    // Entries are the groups "1" to size; a size beyond the last one present reads no further.
    int last = 0;
    for (const QString& g : store.childGroups()) {
        bool ok = false;
        const int index = g.toInt(&ok);
        if (ok && index >= 1 && index <= size && index > last)
            last = index;
    }
    if (last < size)
        SettingRangeLog().warn("%s: \"%s\" = %d, but the file holds entries up to %d only; %d are read",
                   store.fileName().toStdString().c_str(), KeyName(store, QStringLiteral("size")).toStdString().c_str(),
                   size, last, last);
    return last;
}
