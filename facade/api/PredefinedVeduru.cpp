/*
 * Keeps the record of one model kind's predefined settings in step with the stored files and
 * announces each change of it through signalEmitter. Listings, buttons and folder come from the
 * settings services, are held in m_predefined and are handed out as a copy. A save is a two-step
 * affair: BeginSave checks the name and marks m_lastSave pending, the implementation writes, and
 * EndSave records the outcome. Records are stored before the signal goes out, so a listener that
 * reads back sees the new values.
 */
#include "facade/api/PredefinedVeduru.h"

#include "services/FilePath.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "services/SonarSettingsSets.h"

#include <QSet>

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& PredefinedVeduruLog() { return log4cpp::Category::getInstance("PredefinedVeduru"); }

// Makes a name fit for one log line: control characters, line breaks among them, become '?' in a
// copy, and the name itself stays as it was.
QString Shown(const QString& name)
{
    QString shown = name;
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    return shown;
}

// The quick buttons that name an existing configuration, each once: at most one per name.
QStringList ExistingButtons(const QStringList& stored, const QStringList& names, int modelKind)
{
    const QSet<QString> existing(names.begin(), names.end());
    QSet<QString> kept;
    QStringList buttons;
    for (const QString& b : stored) {
        // Once every existing name has its button, nothing further can be added. With names A, B
        // and stored A, B, A, X the loop ends after B, and the warning below counts 2 of 4 left
        // out.
        if (kept.size() == existing.size())
            break;
        if (existing.contains(b) && !kept.contains(b)) {
            kept.insert(b);
            buttons.append(b);
        }
    }
    if (buttons.size() < stored.size() && PredefinedVeduruLog().isWarnEnabled())
        PredefinedVeduruLog().warn("Quick buttons of model kind %d: %d of %d stored names left out (no such configuration, or "
                   "named more than once)",
                   modelKind, int(stored.size() - buttons.size()), int(stored.size()));
    return buttons;
}
}  // namespace

PredefinedSettings PredefinedVeduru::GetPredefined() { return m_predefined; }

void PredefinedVeduru::ApplyPredefinedWithTimeSource(QString name) { ApplyPredefined(name); }

int PredefinedVeduru::GetPresetTimeSource(QString) { return -1; }

int PredefinedVeduru::GetHeldTimeSource() { return -1; }

PredefinedSave PredefinedVeduru::GetLastSave() { return m_lastSave; }

void PredefinedVeduru::RequestPredefinedDialog()
{
    emit signalEmitter->PredefinedChanged(PredefinedHint::DialogRequested);
}

// The dot test comes first and gives its own reason; otherwise IsSafePathComponent decides and
// fills in why. An accepted name leaves *reason untouched.
bool PredefinedVeduru::CheckPredefinedName(const QString& name, QString* reason)
{
    QString why;
    if (name.startsWith(QLatin1Char('.')))
        why = QStringLiteral("it starts with a dot");
    else if (IsSafePathComponent(name, &why))
        return true;
    PredefinedVeduruLog().error("Refused predefined settings name \"%s\": %s", Shown(name).toLocal8Bit().constData(),
                why.toLocal8Bit().constData());
    if (reason)
        *reason = why;
    return false;
}

bool PredefinedVeduru::CheckNewPredefinedName(const QString& name, QString* reason)
{
    if (!CheckPredefinedName(name, reason))
        return false;
    const QString prePipe = GetPrePipeModeSettingsName(0, QString());
    // The limit applies to the whole file name in the local 8-bit encoding, so the suffix counts
    // and a non-ASCII letter may take several bytes. The message subtracts the 4 bytes of ".ini"
    // again to speak of the name alone.
    const int bytes = (name + QStringLiteral(".ini")).toLocal8Bit().size();
    QString why;
    if (name == QLatin1String(kFactoryPreset) || name == QLatin1String(kSavedFactoryPreset))
        why = QStringLiteral("the name \"%1\" is kept for the factory settings").arg(name);
    else if (name.startsWith(prePipe))
        why = QStringLiteral("names beginning with \"%1\" are kept for the program's own settings").arg(prePipe);
    else if (bytes > kMaxFileNameBytes)
        why = QStringLiteral("the name is too long for a file name (%1 bytes, at most %2)")
                  .arg(bytes - 4)
                  .arg(kMaxFileNameBytes - 4);
    if (why.isEmpty())
        return true;
    // Cut to 64 characters, as a name refused for its length would otherwise fill the log.
    PredefinedVeduruLog().error("Refused predefined settings name \"%s\": %s", Shown(name.left(64)).toLocal8Bit().constData(),
                why.toLocal8Bit().constData());
    if (reason)
        *reason = why;
    return false;
}

bool PredefinedVeduru::BeginSave(const QString& name)
{
    QString reason;
    if (!CheckNewPredefinedName(name, &reason)) {
        // A refusal also goes through EndSave, so the listener gets SaveFinished with the reason
        // and no save stays pending. The caller must not write after false; after true it owes an
        // EndSave.
        EndSave(name, false, reason);
        return false;
    }
    m_lastSave = PredefinedSave{name, true, false, QString()};
    return true;
}

void PredefinedVeduru::EndSave(const QString& name, bool written, const QString& error)
{
    m_lastSave = PredefinedSave{name, false, written, error};
    emit signalEmitter->PredefinedChanged(PredefinedHint::SaveFinished);
}

void PredefinedVeduru::ReloadPredefined(int modelKind)
{
    m_predefined.names = ListPredefinedSettings(modelKind);
    // Needs the names read just above, since buttons are filtered against them.
    m_predefined.visibleButtons = ExistingButtons(ReadPresetVisibleButtons(modelKind), m_predefined.names, modelKind);
    m_predefined.folder = GetPredefinedSettingsFolder(modelKind);
    emit signalEmitter->PredefinedChanged(PredefinedHint::AllChanged);
}

void PredefinedVeduru::RemovePredefinedEntry(int modelKind, const QString& name)
{
    if (!CheckPredefinedName(name))
        return;
    RemovePredefinedSettingsFile(modelKind, name);
    m_predefined.names = ListPredefinedSettings(modelKind);
    emit signalEmitter->PredefinedChanged(PredefinedHint::AllChanged);
}

void PredefinedVeduru::SetVisibleButtonsEntry(int modelKind, const QStringList& names)
{
    // Taken as given; names without a configuration and repeated ones are dropped only when
    // ReloadPredefined reads the list back.
    m_predefined.visibleButtons = names;
    WritePresetVisibleButtons(names, modelKind);
    emit signalEmitter->PredefinedChanged(PredefinedHint::AllChanged);
}

}  // namespace zelk_gui_facade
