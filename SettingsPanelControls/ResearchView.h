#pragma once
// The side-panel item "Research" of a live bathymetric sonar: the blend of amplitude and phase
// detection and the three parameters of the flyer filter. It shows the selected bathymetric
// facade's state and calls its setters; a refresh sends nothing back. GUI thread only.

#include <QMetaObject>
#include <QWidget>

#include <memory>

namespace Ui {
class ResearchView;
}

namespace zelk_gui_facade {

class IBathyVeduru;
class SelectedBathyVeduru;

class ResearchView : public QWidget {
    Q_OBJECT
public:
    // Starts with its controls disabled.
    explicit ResearchView(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~ResearchView() override;

    // Keeps the selected bathymetric facade weakly and follows its BathyChanged (bit value 1);
    // reads nothing now.
    void SetVeduru(const std::shared_ptr<IBathyVeduru>& veduru);

private slots:
    void _AmpPhaseChanged(int percent);
    void _AmpThresholdChanged(int value);
    void _DiffLimitChanged(int value);
    void _GroupThresholdChanged(int value);

private:
    void _Setup();
    void _SetControlsEnabled(bool enabled);
    void _SendStatThresholds();
    void _UpdateFromState();

    Ui::ResearchView* ui;
    std::weak_ptr<SelectedBathyVeduru> m_bathy;
    QMetaObject::Connection m_connection;
};

}  // namespace zelk_gui_facade
