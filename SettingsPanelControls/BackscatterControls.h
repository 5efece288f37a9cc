#pragma once
// The side-panel item of a live bathymetric sonar for backscatter and water column: the topside
// TVG (always per kilometre), the backscatter stream's mode (confirmed by the operator when a
// side-scan mode would collect no snippets), the backscatter and water-column display, the
// water-column resolution and crop, and the displayed band of multi-frequency operation. It shows
// the selected bathymetric facade's state and calls its setters; a refresh sends nothing back.
// GUI thread only.

#include "CustomControls/UnitSystemView.h"

#include <QMessageBox>
#include <QMetaObject>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

namespace Ui {
class BackscatterControls;
}

namespace zelk_gui_facade {

class IBathyVeduru;
class SelectedBathyVeduru;

inline constexpr char backscatterPanelKey[] = "backscatter_controls";
inline constexpr char backscatterPanelTitle[] = "Backscatter Controls";

class BackscatterControls : public QWidget, public UnitSystemView {
    Q_OBJECT
public:
    // Asks the operator: (parent, title, text, buttons, default button) -> the button chosen.
    using WarningQuestion = std::function<QMessageBox::StandardButton(
        QWidget*, const QString&, const QString&, QMessageBox::StandardButtons, QMessageBox::StandardButton)>;

    explicit BackscatterControls(QWidget* parent = nullptr);
    ~BackscatterControls() override;

    // Keeps the selected bathymetric facade weakly and follows its TVGChanged (bit value 1) and
    // BathyChanged (bit value 1 or 128).
    void SetVeduru(const std::shared_ptr<IBathyVeduru>& veduru);
    // A modal warning box unless replaced; an empty function restores it.
    void SetWarningQuestion(WarningQuestion question);

private:
    void _Setup();
    void _UpdateFromTVGState();
    void _UpdateFromBathyState();
    void _SetTVGRowsEnabled(bool enabled, bool valueRowsEnabled);
    void _SetBathyRowsEnabled(bool enabled, bool streamingRowsEnabled);
    // Shows the state's streaming mode as the choice to return to (signals blocked).
    void _ShowStreamingMode(int mode);

    void _ApplyTVG();
    void _OnStaticGainChanged(double value);
    void _StreamingModeChanged(int index);
    void _OnViewBackscatterToggled(bool checked);
    void _OnViewWaterColumnToggled(bool checked);
    void _OnWaterColumnResolutionActivated(int index);
    void _OnCropWaterColumnToggled(bool checked);
    void _OnDisplayedDataChanged(int index);

    Ui::BackscatterControls* ui;
    std::weak_ptr<SelectedBathyVeduru> m_bathy;
    std::vector<QMetaObject::Connection> m_connections;
    WarningQuestion m_askWarning;
};

}  // namespace zelk_gui_facade
