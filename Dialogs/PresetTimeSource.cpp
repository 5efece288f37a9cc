/*
 * Compares the time source stored with a preset against the one the head holds and picks between
 * two apply calls on the part. The question text is built apart from the box that shows it. The
 * return value tells the caller whether an apply call was made, not whether it succeeded.
 */
#include "Dialogs/PresetTimeSource.h"

#include "facade/api/PredefinedVeduru.h"
#include "model/TimeSources.h"

#include <QMessageBox>

namespace zelk_gui_facade {

QString PresetTimeSourceQuestion(const QString& preset, int presetSource, int heldSource)
{
    // The three-argument arg() substitutes in one pass, so a preset named "%2" stays literal.
    return QStringLiteral("The preset \"%1\" was saved with the time source \"%2\"; the head runs \"%3\".\n\n"
                          "Yes: apply the preset and switch the head to \"%2\".\n"
                          "No: apply the preset and keep \"%3\".")
        .arg(preset, QString::fromLatin1(TimeSourceName(presetSource)),
             QString::fromLatin1(TimeSourceName(heldSource)));
}

bool ApplyPresetAsking(QWidget* parent, PredefinedVeduru& part, const QString& name)
{
    const int saved = part.GetPresetTimeSource(name);
    const int held = part.GetHeldTimeSource();
    // A negative value from either lookup skips the question: 2 against -1 applies directly, as
    // does 2 against 2.
    if (saved < 0 || held < 0 || saved == held) {
        part.ApplyPredefined(name);
        return true;
    }
    QMessageBox box(QMessageBox::Question, QStringLiteral("Time source"),
                    PresetTimeSourceQuestion(name, saved, held), QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                    parent);
    box.setObjectName(QStringLiteral("presetTimeSourceQuestion"));
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(QMessageBox::No);
    switch (box.exec()) {
    case QMessageBox::Yes:
        part.ApplyPredefinedWithTimeSource(name);
        return true;
    case QMessageBox::No:
        part.ApplyPredefined(name);
        return true;
    // Escape or closing the box counts as Cancel.
    default:
        return false;
    }
}

}  // namespace zelk_gui_facade
