#pragma once
// The "Playback Controls" panel of the side panel: buttons that open the display preferences and
// the export dialogs of the played recording (images, the current ping, video, 7k files, grid
// database), a hidden work-area chooser, and the buttons the panel factory adds below them. Below
// "Export Current Ping" it names the file the last current-ping export wrote. The
// export buttons are disabled while a recording plays. It keeps the selected playback facade
// weakly: once it is gone every button does nothing. A failure of a dialog is shown in a warning
// box. GUI thread only.

#include <QWidget>

#include <memory>

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace zelk_gui_facade {

class IPlaybackVeduru;
class SelectedPlaybackVeduru;
struct PlaybackHint;

class PlaybackManagementControls : public QWidget {
    Q_OBJECT
public:
    explicit PlaybackManagementControls(QWidget* parent = nullptr);
    ~PlaybackManagementControls() override;

    // Keeps the selected playback facade of the top facade and follows its changes; the export
    // buttons take its state at the next change with bit 0x1.
    void SetVeduru(std::shared_ptr<IPlaybackVeduru> veduru);
    // Appends the widget (taken over) at the bottom of the column.
    void AddWidget(QWidget* widget);

private slots:
    void _ExportData();
    void _ExportCurrentPing();
    void _ExportVideo();
    void _Export2S7k();
    void _Export2GridDb();
    void _SetWorkarea();
    void _OnDisplayPreferences();

private:
    void _BuildForm();
    void _OnPlaybackChanged(PlaybackHint hint);
    // Runs one dialog opener on the live facade; an exception is shown in a warning box.
    template <typename Open>
    void _RunDialog(const char* what, Open open);
    // One opener per export dialog of the played recording.
    void _OpenImageExportDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback);
    void _OpenCurrentPingExportDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback);
    void _OpenVideoExportDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback);
    void _OpenS7kExportDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback);
    void _OpenGridDbExportDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback);
    void _OpenOptionsDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback);

    std::weak_ptr<SelectedPlaybackVeduru> m_veduru;
    QVBoxLayout* m_verticalLayout = nullptr;
    QPushButton* m_preferences = nullptr;
    QPushButton* m_export = nullptr;
    QPushButton* m_exportCurrentPing = nullptr;
    QPushButton* m_exportVideo = nullptr;
    QPushButton* m_export2S7k = nullptr;
    QPushButton* m_export2GridDb = nullptr;
    QPushButton* m_setWorkarea = nullptr;
    QLabel* m_currentPingFile = nullptr;  // where the last current-ping image was written
};

}  // namespace zelk_gui_facade
