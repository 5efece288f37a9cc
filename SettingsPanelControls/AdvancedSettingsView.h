#pragma once
// The side-panel item "Advanced Settings" of a live forward-looking sonar: start and stop range,
// opening angle, direction, focus distance, sound speed, orientation, resolution, grid, image
// flip and temporal median, with the options dialog, the choice of the recording folder and the
// connection button. It shows the selected forward-looking facade's state (lengths and speeds in
// the operator's units) and calls its setters; a refresh sends nothing back. GUI thread only.

#include "CustomControls/UnitSystemView.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <memory>
#include <vector>

class QPushButton;

namespace Ui {
class AdvancedSettingsView;
}

namespace zelk_gui_facade {

class IFWDVeduru;
class SelectedFWDVeduru;

inline constexpr char advancedSettingsPanelKey[] = "advanced_settings";
inline constexpr char advancedSettingsPanelTitle[] = "Advanced Settings";

class AdvancedSettingsView : public QWidget, public UnitSystemView {
    Q_OBJECT
public:
    // Asks for a folder: (parent, title, start folder) -> the folder, empty when cancelled.
    using FolderChooser = std::function<QString(QWidget*, const QString&, const QString&)>;

    // Starts with the sonar controls disabled.
    explicit AdvancedSettingsView(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~AdvancedSettingsView() override;

    // Keeps the selected forward-looking facade weakly and follows its FWDChanged and
    // OptionsChanged (bit value 1); reads nothing now.
    void SetVeduru(const std::shared_ptr<IFWDVeduru>& veduru);
    // Takes the button (the panel owns it) in place of the connection button shown so far, with
    // that button's style sheet; a null button changes nothing.
    void SetConnectionButton(QPushButton* button);
    // The standard folder dialog unless replaced; an empty function restores it.
    void SetFolderChooser(FolderChooser chooser);

private slots:
    void _OffsetChanged(double value);
    void _RangeChanged(double value);
    void _OpeningAngleChanged(double value);
    void _DirectionChanged(double value);
    void _FocusDistanceChanged(double value);
    void _SoundVelocityChanged(double value);
    void _ResolutionChanged(int index);
    void _GridChanged(int index);
    void _SonarOrientationChanged(double value);
    void _FlipSonarImage(bool checked);
    void _ToggleTemporalMedian(bool checked);
    void _OnOpenOptionsDialog();
    void _OnSetRecordingArea();

private:
    void _Setup();
    void _SetControlsEnabled(bool enabled);
    void _UpdateRanges();
    void _UpdateFromState();
    void _UpdateUnits();

    Ui::AdvancedSettingsView* ui;
    std::weak_ptr<SelectedFWDVeduru> m_fwd;
    std::vector<QMetaObject::Connection> m_connections;
    QPointer<QPushButton> m_connectionButton;  // the placeholder until a button is given
    QString m_connectionButtonStyle;
    FolderChooser m_chooseFolder;
};

}  // namespace zelk_gui_facade
