#pragma once
// Numbers read from settings files, checked against their range before use. A value that is no
// number or lies outside [low, high] is logged as a warning (file, key, value and range) and the
// default is used instead; a missing key gives the default silently.

#include <QString>

#include <cstdint>

class SettingsStore;

// The key relative to the store's current group.
int64_t BoundedInteger(const SettingsStore& store, const QString& key, int64_t defaultValue, int64_t low,
                       int64_t high);
double BoundedReal(const SettingsStore& store, const QString& key, double defaultValue, double low, double high);
// A key of a group of the GUI store.
int64_t ReadBoundedGuiInteger(const QString& group, const QString& key, int64_t defaultValue, int64_t low,
                              int64_t high);
// store.beginReadArray(prefix) with its size checked before anything is read: a size that is no
// number, is negative or exceeds high is logged (file, array, value) and gives 0; a size beyond
// the entries the file holds gives the last entry present (logged too). endArray() follows as
// after beginReadArray.
int BeginBoundedReadArray(SettingsStore& store, const QString& prefix, int high);
