#pragma once
// Applying a preset from the GUI: a preset saved with a time source other than the one the head
// runs moves the head's clock only when the user says so.

#include <QString>

class QWidget;

namespace zelk_gui_facade {

class PredefinedVeduru;

// The question asked before a preset moves the clock; it names both sources.
QString PresetTimeSourceQuestion(const QString& preset, int presetSource, int heldSource);

// Applies the preset. When it holds a time source other than the one the head holds, asks first
// (parent: the question's parent): Yes applies it with its source, No keeping the head's, Cancel
// applies nothing. False when nothing was applied.
bool ApplyPresetAsking(QWidget* parent, PredefinedVeduru& part, const QString& name);

}  // namespace zelk_gui_facade
