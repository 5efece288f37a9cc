#pragma once
// The predefined settings of the sonar's model kind: their names, the ones shown as buttons and
// the folder of their files.

#include "facade/api/IVeduruSignals.h"

#include <QString>
#include <QStringList>

namespace zelk_gui_facade {

struct PredefinedSettings {
    QStringList names;
    QStringList visibleButtons;
    QString folder;
};

// The outcome of the last CreatePredefined: pending until the file is written or has failed,
// then PredefinedChanged(SaveFinished).
struct PredefinedSave {
    QString name;
    bool pending = false;
    bool written = false;
    QString error;  // why it was not written
};

class PredefinedVeduru : public VeduruSignals {
public:
    explicit PredefinedVeduru(IVeduruSignals* emitter) : VeduruSignals(emitter) {}
    ~PredefinedVeduru() override = default;

    virtual PredefinedSettings GetPredefined();
    virtual PredefinedSave GetLastSave();
    // Implementations check the name with CheckNewPredefinedName before anything is written.
    virtual void CreatePredefined(QString name) = 0;
    virtual void RemovePredefined(QString name) = 0;
    // The factory settings of the kind; the head's time source and NTP server stay as they are.
    virtual void ApplyFactory() = 0;
    // A preset; the head's time source and NTP server stay as they are.
    virtual void ApplyPredefined(QString name) = 0;
    // A preset with the time source it was saved with (ApplyPredefined when it holds none).
    virtual void ApplyPredefinedWithTimeSource(QString name);
    // The time source the preset of that name was saved with, and the one the head holds; -1
    // where none is known (the preset "FACTORY" holds none).
    virtual int GetPresetTimeSource(QString name);
    virtual int GetHeldTimeSource();
    virtual void SetVisibleButtons(QStringList names) = 0;
    // Asks for the predefined-settings dialog: PredefinedChanged(DialogRequested).
    virtual void RequestPredefinedDialog();

    // Re-reads names, visible buttons (those of existing names, each once) and folder of the
    // kind; emits.
    void ReloadPredefined(int modelKind);
    // Deletes the kind's settings file of that name and re-reads the names; emits. A refused name
    // deletes nothing.
    void RemovePredefinedEntry(int modelKind, const QString& name);
    // Stores and writes the visible buttons of the kind; emits.
    void SetVisibleButtonsEntry(int modelKind, const QStringList& names);

    // A name that can be one file name inside the kind's folder: not empty, no leading dot, no
    // path separator, no control character. A refusal is logged at ERROR.
    static bool CheckPredefinedName(const QString& name, QString* reason = nullptr);
    // CheckPredefinedName, and not a name the program keeps for itself ("FACTORY", the
    // "PrePipeModeSettings_" ones) nor one too long for a file name.
    static bool CheckNewPredefinedName(const QString& name, QString* reason = nullptr);

protected:
    // The save of name has started; a refused name ends it at once (false).
    bool BeginSave(const QString& name);
    void EndSave(const QString& name, bool written, const QString& error);

    PredefinedSettings m_predefined;
    PredefinedSave m_lastSave;
};

}  // namespace zelk_gui_facade
