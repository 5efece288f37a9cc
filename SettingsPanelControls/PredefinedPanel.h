#pragma once
// The side panel's "Presets" item: load and save a preset through their dialogs, apply the
// factory preset, and one quick button per preset the user marked, which applies it at once.
// GUI thread only.

#include <QWidget>

#include <memory>

class QPushButton;
class QVBoxLayout;

namespace zelk_gui_facade {

class IPredefinedVeduru;
class PredefinedVeduru;

class PredefinedPanel : public QWidget {
    Q_OBJECT
public:
    explicit PredefinedPanel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void SetVeduru(const std::shared_ptr<IPredefinedVeduru>& veduru);

    QVBoxLayout* GetQuickButtonLayout() const { return quickButtonLayout; }

private slots:
    void _OnLoadConfig();
    void _OnSaveConfig();
    void _OnDefaultConfig();
    void _OnQuickButtonClicked();

private:
    void _Refresh();
    void _UpdateQuickButtons(const QStringList& names);
    void _ClearQuickButtons();
    void _AddQuickButtons(const QStringList& names);

    std::weak_ptr<PredefinedVeduru> veduru;
    QVBoxLayout* quickButtonLayout = nullptr;
};

}  // namespace zelk_gui_facade
