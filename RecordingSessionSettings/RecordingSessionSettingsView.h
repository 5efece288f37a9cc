#pragma once
// The "Recording Session Settings" panel: the caption "Current Session:  " with the name of the
// session the selected forward-looking sonar records and, below, its folder; "Not recording" while
// it records nothing. The form's button "Update Current Session Info" has nothing to do and stays
// hidden. GUI thread only.

#include <QMetaObject>
#include <QWidget>

#include <memory>
#include <vector>

class QGridLayout;
class QLabel;
class QPushButton;

namespace zelk_gui_facade {

class IFWDVeduru;
class SelectedFWDVeduru;

class RecordingSessionSettingsView : public QWidget {
    Q_OBJECT
public:
    explicit RecordingSessionSettingsView(QWidget* parent = nullptr);
    ~RecordingSessionSettingsView() override;

    // Shows the selected sonar's recording now and whenever it changes; null shows "Not recording".
    void SetVeduru(std::shared_ptr<IFWDVeduru> veduru);

private:
    void _Update();
    void _Show(bool recording, const QString& file);

    std::weak_ptr<SelectedFWDVeduru> m_fwd;
    std::vector<QMetaObject::Connection> m_connections;
    QLabel* m_folderLabel = nullptr;
    QGridLayout* m_gridLayout = nullptr;
    QLabel* m_label = nullptr;
    QLabel* m_currentSessionLabel = nullptr;
    QPushButton* m_updateSessionButton = nullptr;
};

}  // namespace zelk_gui_facade
