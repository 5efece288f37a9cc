#pragma once
// The file dialogs, error box and progress dialogs of the POS settings import and export; the
// INS tools panel derives from it and the INS setup wizard holds one. GUI thread only.

#include <QWidget>

#include <functional>
#include <memory>

class INSSetup;
class QErrorMessage;

namespace zelk_gui_facade {

class IINSVeduru;

class ApplanixConfigImportExportWidget : public QWidget {
    Q_OBJECT
public:
    ApplanixConfigImportExportWidget(std::shared_ptr<IINSVeduru> ins, QWidget* parent);
    explicit ApplanixConfigImportExportWidget(QWidget* parent = nullptr);
    ~ApplanixConfigImportExportWidget() override;

    void SetINSVeduru(std::shared_ptr<IINSVeduru> ins);
    std::shared_ptr<IINSVeduru> GetINSVeduru() const { return insVeduru; }

    // Open-file dialog, then the load with its progress dialog; LoadFinished when that ends.
    void LoadPosSettings();
    // Save-file dialog, then both files; an empty set-up means the one in force.
    void SavePosSettings(std::shared_ptr<INSSetup> setup);
    virtual void SavePosSettings();

    // A progress dialog (child of this widget) for the operation; `finished` runs when it ends. No
    // operation (none could start) gives an error text instead.
    void ShowOperationProgress(QObject* operation, std::function<void()> finished, int closeDelayMs);

    // The error box (for tests).
    QErrorMessage* ErrorMessage() const { return errorMessage; }

signals:
    void LoadFinished();

protected:
    void ShowError(const QString& text);

private:
    std::shared_ptr<IINSVeduru> insVeduru;
    QErrorMessage* errorMessage;
};

}  // namespace zelk_gui_facade
