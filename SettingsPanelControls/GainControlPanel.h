#pragma once
// The side-panel item of a live forward-looking sonar that sets the head's receiver gain: a
// hardware gain in dB or automatic hardware gain. It shows the selected forward-looking facade's
// state and calls its gain setters; a refresh sends nothing back. GUI thread only.

#include <QMetaObject>
#include <QWidget>

#include <memory>

namespace Ui {
class GainControlPanel;
}

namespace zelk_gui_facade {

class IFWDVeduru;
class SelectedFWDVeduru;

inline constexpr char gainPanelKey[] = "gain_controls";
inline constexpr char gainPanelTitle[] = "Gain Controls";

class GainControlPanel : public QWidget {
    Q_OBJECT
public:
    // Starts enabled, with the form's values, until the first state arrives.
    explicit GainControlPanel(QWidget* parent = nullptr);
    ~GainControlPanel() override;

    // Keeps the selected forward-looking facade weakly and follows its FWDChanged (bit value 1).
    void SetVeduru(const std::shared_ptr<IFWDVeduru>& veduru);

private slots:
    void _OnAutoGainChanged(bool on);
    void _OnGainChanged(double value);

private:
    void _Setup();
    void _UpdateFromState();

    std::weak_ptr<SelectedFWDVeduru> m_fwd;
    Ui::GainControlPanel* ui;
    QMetaObject::Connection m_connection;
};

}  // namespace zelk_gui_facade
