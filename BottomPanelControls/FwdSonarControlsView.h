#pragma once
// The control bar of a live forward-looking sonar: the time trace and settings toggles, the user
// manual, start and stop of the data flow, recording, tags, the image's brightness, gamma and
// colour map (contrast and median filter exist but are hidden), the acoustic and graphical zoom
// and the range, angle and beam under the pointer. Every request goes to the selected
// forward-looking facade; every control is redrawn from its change signals with its own signals
// blocked, so a redraw never sends a request back. GUI thread only.

#include "CustomControls/UnitSystemView.h"
#include "facade/api/VeduruHints.h"

#include <QWidget>

#include <memory>
#include <optional>

class FrameTagDialogLauncher;

namespace Ui {
class FwdSonarControlsViewLeft;
class FwdSonarControlsViewRight;
}  // namespace Ui

namespace zelk_gui_facade {

class IFWDVeduru;
class SelectedFWDVeduru;

class FwdSonarControlsView : public QWidget, public UnitSystemView {
    Q_OBJECT
public:
    explicit FwdSonarControlsView(QWidget* parent = nullptr);
    ~FwdSonarControlsView() override;
    // Hidden, as a page of the bars' stack that is not shown, the bar needs no height: the stack
    // is as high for a width as its highest page, and a hidden bar would leave an empty band.
    int heightForWidth(int width) const override { return isHidden() ? 0 : QWidget::heightForWidth(width); }

    // Binds the bar to the selected forward-looking facade of that part, makes a new tag
    // launcher on its tag recorder and follows its FWDChanged and OptionsChanged signals.
    // Redraws nothing by itself.
    void SetVeduru(const std::shared_ptr<IFWDVeduru>& veduru);

private slots:
    void _BrightnessChanged(double brightness);
    void _ContrastChanged(double contrast);
    void _BrightnessContrastChanged();
    void _MedianFilterChanged(double value);
    void _GammaCorrectionChanged(double gamma);
    void _OpenUserManualClicked();
    void _StartStopClicked(bool checked);
    void _RecordClicked(bool checked);
    void _ToggleTimeTrace(bool show);
    void _ToggleSettings(bool show);
    void _TogglePredefinedSettings(bool show);
    void _ToggleINSSettings(bool show);
    void _ColorMapChanged(int index);
    void _InsertTagClicked(bool checked);
    void _ZoomButtonPressed(bool checked);
    void _GraphicalZoomButtonPressed(bool checked);

private:
    // The pointer read-out; the label keeps its text for a point behind the sonar.
    Q_INVOKABLE void _UpdateMousePosition(double x, double y, double angle, int beam);
    void _OnFWDChanged(FWDHint hint);
    void _OnOptionsChanged(OptionsHint hint);
    void _RefreshFwdState();
    void _RefreshOptions();
    void _SetControlsEnabled(bool enabled);
    void _ConnectControls();

    std::weak_ptr<SelectedFWDVeduru> m_veduru;
    std::unique_ptr<Ui::FwdSonarControlsViewLeft> m_left;
    std::unique_ptr<Ui::FwdSonarControlsViewRight> m_right;
    std::unique_ptr<FrameTagDialogLauncher> m_tagLauncher;
    QMetaObject::Connection m_fwdConnection;
    QMetaObject::Connection m_optionsConnection;
    // The pointer's last read-out (metres, angle, beam), read out again in new units.
    struct Pointer {
        double x, y, angle;
        int beam;
    };
    std::optional<Pointer> m_pointer;
};

}  // namespace zelk_gui_facade
