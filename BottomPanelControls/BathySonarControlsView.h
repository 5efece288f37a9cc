#pragma once
// The control bar of a live bathymetric sonar (also shown when nothing is connected): the time
// trace and settings toggles, the user manual, start and stop of the data flow, recording, the
// side-scan length, the water-column brightness, the graphical zoom and the depth, offset, range
// and angle under the pointer. Every request goes to the selected bathymetric facade; every
// control is redrawn from that facade's change signals with its own signals blocked, so a redraw
// never sends a request back. GUI thread only.

#include "CustomControls/UnitSystemView.h"
#include "facade/api/VeduruHints.h"

#include <QSize>
#include <QWidget>

#include <memory>
#include <optional>
#include <utility>

namespace Ui {
class BathySonarControlsViewLeft;
class BathySonarControlsViewRight;
}  // namespace Ui

namespace zelk_gui_facade {

class IBathyVeduru;
class SelectedBathyVeduru;

class BathySonarControlsView : public QWidget, public UnitSystemView {
    Q_OBJECT
public:
    explicit BathySonarControlsView(QWidget* parent = nullptr);
    ~BathySonarControlsView() override;

    // Binds the bar to the selected bathymetric facade of that part and follows its BathyChanged
    // and OptionsChanged signals. Redraws nothing by itself.
    void SetVeduru(const std::shared_ptr<IBathyVeduru>& veduru);

    QSize minimumSizeHint() const override;
    // Hidden, as a page of the bars' stack that is not shown, the bar needs no height: the stack
    // is as high for a width as its highest page, and a hidden bar would leave an empty band.
    int heightForWidth(int width) const override { return isHidden() ? 0 : QWidget::heightForWidth(width); }

private slots:
    void _OpenUserManualClicked();
    void _StartStopClicked(bool checked);
    void _RecordClicked(bool checked);
    void _LinkClicked(bool checked);
    void _GainChanged(int value);
    void _SideScanLengthChanged(double length);
    void _BrightnessChanged(float brightness);
    void _ContrastChanged(float contrast);
    void _ToggleTimeTrace(bool show);
    void _ToggleSettings(bool show);
    void _TogglePredefinedSettings(bool show);
    void _ToggleINSSettings(bool show);
    void _ZoomButtonPressed(bool checked);
    void _GraphicalZoomButtonPressed(bool checked);
    void _BrightnessContrastChanged();
    void _NewMouseHoverOverSonarImageCoords(double xScanMeters, double yScanMeters, double angle, int beam);
    void _ShowLinkButton(bool show);

private:
    void _OnBathyChanged(BathyHint hint);
    void _OnOptionsChanged(OptionsHint hint);
    void _RefreshBathyState();
    void _RefreshOptions();
    void _SetControlsEnabled(bool enabled);
    void _ConnectControls();
    void _SetLinkToolTip(bool checked);

    std::weak_ptr<SelectedBathyVeduru> m_veduru;
    std::unique_ptr<Ui::BathySonarControlsViewLeft> m_left;
    std::unique_ptr<Ui::BathySonarControlsViewRight> m_right;
    QMetaObject::Connection m_bathyConnection;
    QMetaObject::Connection m_optionsConnection;
    // The pointer's last position on the image (metres), read out again in new units.
    std::optional<std::pair<double, double>> m_pointer;
};

}  // namespace zelk_gui_facade
