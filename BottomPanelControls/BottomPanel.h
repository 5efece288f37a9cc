#pragma once
// The strip under the sonar views: a stack with one control bar per sonar mode, showing the bar
// that fits the source in focus of the top facade (live bathymetric head, forward-looking head or
// recording). Bars are made on first use and kept, so returning to a mode shows the same bar,
// already kept current by its own facade part. GUI thread only.

#include "facade/api/VeduruHints.h"

#include <QPointer>
#include <QWidget>

#include <cstdint>
#include <memory>

class QStackedWidget;

namespace zelk_gui_facade {

class Veduru;
class BathySonarControlsView;
class FwdSonarControlsView;
class PlaybackControlsView;

class BottomPanel : public QWidget {
    Q_OBJECT
public:
    explicit BottomPanel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~BottomPanel() override;

    // Keeps a weak reference and follows the facade's VeduruChanged (bit 0x1 chooses the bar
    // again). Shows nothing by itself.
    void SetVeduru(const std::shared_ptr<Veduru>& veduru);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // A bar that wraps its controls onto a second row at a narrow width gets that row's height.
    void _FitBarHeight();
    void _SetupLayout();
    void _OnVeduruChanged(VeduruHint hint);
    void _UpdatePanel();
    // 0 bathymetric, 1 forward-looking, 2 playback; other values are logged and change nothing.
    Q_INVOKABLE void _ShowPanel(int mode);
    void _CreateBathyControls();
    void _CreateFwdControls();
    void _CreatePlaybackControls();
    // Styles the new bar and adds it as a page of the stack.
    void _AddBar(QWidget* bar);

    std::weak_ptr<Veduru> m_veduru;
    QPointer<QStackedWidget> m_stack;
    QPointer<FwdSonarControlsView> m_fwdControls;
    QPointer<BathySonarControlsView> m_bathyControls;
    QPointer<PlaybackControlsView> m_playbackControls;
    QMetaObject::Connection m_connection;
};

}  // namespace zelk_gui_facade
