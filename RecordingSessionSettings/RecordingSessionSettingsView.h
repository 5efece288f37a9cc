#pragma once
// The "Recording Session Settings" panel: the caption "Current Session:  " with the session name
// "No Name" and the button "Update Current Session Info". It stays disabled for its whole life.
// GUI thread only.

#include <QWidget>

#include <memory>

class QGridLayout;
class QLabel;
class QPushButton;

namespace zelk_gui_facade {

class IFWDVeduru;

class RecordingSessionSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingSessionSettingsView(QWidget* parent = nullptr);
    ~RecordingSessionSettingsView() override;

    // Nothing of the facade is shown yet: the facade is not kept.
    void SetVeduru(std::shared_ptr<IFWDVeduru> veduru);

private:
    QGridLayout* m_gridLayout = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_currentSessionLabel = nullptr;
    QPushButton* m_updateSessionButton = nullptr;
};

}  // namespace zelk_gui_facade
