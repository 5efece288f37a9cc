#include "facade/api/PredefinedVeduru.h"

#include "services/FilePath.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "services/SonarSettingsSets.h"

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& Log() { return log4cpp::Category::getInstance("PredefinedVeduru"); }
}  // namespace

PredefinedSettings PredefinedVeduru::GetPredefined() { return m_predefined; }

void PredefinedVeduru::RequestPredefinedDialog()
{
    emit signalEmitter->PredefinedChanged(PredefinedHint::DialogRequested);
}

bool PredefinedVeduru::CheckPredefinedName(const QString& name)
{
    QString reason;
    if (name.startsWith(QLatin1Char('.')))
        reason = QStringLiteral("it starts with a dot");
    else if (IsSafePathComponent(name, &reason))
        return true;
    QString shown = name;
    for (QChar& c : shown)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            c = QLatin1Char('?');
    Log().error("Refused predefined settings name \"%s\": %s", shown.toLocal8Bit().constData(),
                reason.toLocal8Bit().constData());
    return false;
}

void PredefinedVeduru::ReloadPredefined(int modelKind)
{
    m_predefined.names = ListPredefinedSettings(modelKind);
    m_predefined.visibleButtons = ReadPresetVisibleButtons(modelKind);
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
    m_predefined.visibleButtons = names;
    WritePresetVisibleButtons(names, modelKind);
    emit signalEmitter->PredefinedChanged(PredefinedHint::AllChanged);
}

}  // namespace zelk_gui_facade
