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
// The size beginReadArray just returned, or 0 with a warning when it is negative or exceeds high.
int BoundedArraySize(const SettingsStore& store, int size, int high);
