#pragma once
// The side-panel item that applies a topside time-varied gain to the displayed data in place of
// the sonar's own, and sets its static gain, spreading and absorption (shown per kilometre or per
// mile, sent per kilometre). It shows the TVG part of the selected sonar or recording and calls
// its setters; a refresh sends nothing back. GUI thread only.

#include "CustomControls/UnitSystemView.h"

#include <QMetaObject>
#include <QWidget>

#include <memory>

namespace Ui {
class TVGControlPanel;
}

namespace zelk_gui_facade {

class ITVGVeduru;
class TVGVeduru;

inline constexpr char tvgPanelKey[] = "tvg_control";
inline constexpr char tvgPanelTitle[] = "TVG Controls";

class TVGControlPanel : public QWidget, public UnitSystemView {
    Q_OBJECT
public:
    explicit TVGControlPanel(QWidget* parent = nullptr);
    ~TVGControlPanel() override;

    // Keeps the TVG part weakly and follows its TVGChanged (bit value 1).
    void SetVeduru(const std::shared_ptr<ITVGVeduru>& veduru);

private slots:
    void _UseTVGChanged(bool checked);
    void _SpreadingChanged(double value);
    void _AborptionChanged(double value);
    void _GainChanged(double value);

private:
    void _Setup();
    void _ApplyTVG();
    void _UpdateFromState();
    void _SetValueRowsEnabled(bool enabled);

    Ui::TVGControlPanel* ui;
    std::weak_ptr<TVGVeduru> m_tvg;
    QMetaObject::Connection m_connection;
};

}  // namespace zelk_gui_facade
