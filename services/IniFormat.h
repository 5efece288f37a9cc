#pragma once
// The program's INI format: the bytes of Qt's own INI format (escaping, @Variant values,
// lists, [General], arrays, sorted sections and keys), registered with QSettings as a
// format of its own. Key and group names that differ only in case are one entry: the
// reader merges them (first spelling, last value), and SettingsStore resolves every
// name against the spellings already present.

#include <QSettings>

namespace ini_format {

// The registered format (registered on first use; safe before the Qt application exists).
QSettings::Format Format();

// The two halves, exposed for tests and for reading INI bytes that are no file.
bool Read(QIODevice& device, QSettings::SettingsMap& map);
bool Write(QIODevice& device, const QSettings::SettingsMap& map);
// Read without the logging; false when a line is no entry or a section header is broken.
bool Parse(QIODevice& device, QSettings::SettingsMap& map);

// One value as Qt's INI writer stores it (the text after '='), and back.
QByteArray EncodeValue(const QVariant& value);
QVariant DecodeValue(const QByteArray& text);

}  // namespace ini_format
