/*
 * Runs the file side of the POS settings: it asks for a path, hands it to a local
 * ApplanixConfigImportExport worker, and shows the outcome in an error box or a progress dialog.
 * Loading and saving both return at once when there is no insVeduru or the user cancels. A load
 * goes on after LoadPosSettings returns and is reported through LoadFinished, while a save is
 * finished on return. ShowOperationProgress is also the common exit for operations that other code
 * starts.
 */
#include "navigation/gui/ApplanixConfigImportExportWidget.h"

#include "Dialogs/OperationProgressDialog.h"
#include "facade/api/IINSVeduru.h"
#include "navigation/DeviceOperation.h"
#include "navigation/gui/ApplanixConfigImportExport.h"
#include "navigation/gui/NavigationDialogs.h"
#include "services/FilePath.h"

#include <QApplication>
#include <QErrorMessage>

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& ApplanixConfigImportExportWidgetLog() { return log4cpp::Category::getInstance("ApplanixConfigImportExportWidget"); }
}  // namespace

ApplanixConfigImportExportWidget::ApplanixConfigImportExportWidget(std::shared_ptr<IINSVeduru> ins, QWidget* parent)
    : QWidget(parent), insVeduru(std::move(ins)), errorMessage(new QErrorMessage())
{
}

ApplanixConfigImportExportWidget::ApplanixConfigImportExportWidget(QWidget* parent)
    : ApplanixConfigImportExportWidget(nullptr, parent)
{
}

// The error box was created without a parent, so no Qt parent deletes it and the widget has to.
ApplanixConfigImportExportWidget::~ApplanixConfigImportExportWidget() { delete errorMessage; }

void ApplanixConfigImportExportWidget::SetINSVeduru(std::shared_ptr<IINSVeduru> ins) { insVeduru = std::move(ins); }

void ApplanixConfigImportExportWidget::ShowError(const QString& text) { errorMessage->showMessage(text); }

void ApplanixConfigImportExportWidget::LoadPosSettings()
{
    if (!insVeduru)
        return;
    const QString path = nav_dialogs::AskOpenFile(QApplication::activeWindow(), tr("Load POS MV settings"),
                                                  GetApplanixSettingsFolder(), tr("POS MV config files (*.nvm)"));
    if (path.isEmpty())
        return;
    // A load gets its content from the file, so the worker is given no set-up.
    ApplanixConfigImportExport worker(path, insVeduru, nullptr);
    QObject* operation = worker.Load();
    if (!operation) {
        ShowError(worker.GetLastError());
        return;
    }
    ShowOperationProgress(operation, [this] { emit LoadFinished(); }, 2000);
    // A warning comes from a load that did start, so it is shown beside the progress dialog and
    // does not stop it.
    if (!worker.GetWarning().isEmpty())
        ShowError(worker.GetWarning());
}

void ApplanixConfigImportExportWidget::SavePosSettings() { SavePosSettings(nullptr); }

void ApplanixConfigImportExportWidget::SavePosSettings(std::shared_ptr<INSSetup> setup)
{
    if (!insVeduru)
        return;
    QString path = nav_dialogs::AskSaveFile(QApplication::activeWindow(), tr("Save POS MV settings"),
                                            GetApplanixSettingsFolder(), tr("POS MV config files (*.nvm)"));
    if (path.isEmpty())
        return;
    // The companion's name is made from the last three characters: "x.dat" would be written twice.
    if (!path.endsWith(QLatin1String(".nvm"), Qt::CaseInsensitive))
        path += QLatin1String(".nvm");
    // An empty set-up means the one in force, fetched after the file dialog so that cancelling
    // costs nothing.
    if (!setup)
        setup = insVeduru->GetINSSetup();
    ApplanixConfigImportExport worker(path, insVeduru, setup);
    if (!worker.Save())
        ShowError(worker.GetLastError());
}

void ApplanixConfigImportExportWidget::ShowOperationProgress(QObject* operation, std::function<void()> finished,
                                                             int closeDelayMs)
{
    // qobject_cast gives null both for a null pointer and for an object of another type, so either
    // one ends in the error text and `finished` is not run.
    auto* progress = qobject_cast<DeviceOperationProgress*>(operation);
    if (!progress) {
        const QString text = tr("The POS operation could not be started: the POS is not connected.");
        ApplanixConfigImportExportWidgetLog().error("%s", text.toStdString().c_str());
        ShowError(text);
        return;
    }
    auto* dialog = new OperationProgressDialog(progress, closeDelayMs, this);
    dialog->show();
    // Calling an empty std::function throws, so callers without a follow-up step get no
    // connection.
    if (finished)
        connect(dialog, &OperationProgressDialog::Finished, this, [finished] { finished(); });
}

}  // namespace zelk_gui_facade

#include "moc_ApplanixConfigImportExportWidget.cpp"
