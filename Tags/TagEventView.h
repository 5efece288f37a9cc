#pragma once
// The tag timeline of the playback control bar: every tag of the played recording as a
// translucent dark cyan bar over its frames, the frames spread over the width less 3 pixels on
// each side. Redrawn when the frame count or the tags change and on every resize. The facade
// (the selected playback facade, which also offers IVeduruSignals and ITagRecorder) is held
// weakly: once it is gone nothing is drawn. GUI thread.

#include "RecordedSession/TagInfo.h"
#include "facade/api/IPlayback.h"
#include "facade/api/VeduruHints.h"

#include <QSize>
#include <QWidget>

#include <cstdint>
#include <memory>

class ISonarSetup;
class QGraphicsScene;
class QGraphicsView;
class QGridLayout;

class TagEventView : public QWidget {
    Q_OBJECT
public:
    explicit TagEventView(QWidget* parent = nullptr);

    void SetVeduru(std::weak_ptr<zelk_gui_facade::IPlayback> facade);

    QGraphicsScene* GetScene() const { return m_scene; }
    QGraphicsView* GetView() const { return m_view; }
    std::uint32_t GetFrameCount() const { return m_frames; }
    // Left edge and width of the bar of the frames s..e on a timeline of the given width and
    // frame count.
    static void PlaceBar(std::uint32_t s, std::uint32_t e, std::uint32_t frames, int width, int& x, int& barWidth);

public slots:
    // No effect. The hint is the state manager's setup hint, passed as its integer value.
    void OnSonarSetupChanged(std::shared_ptr<ISonarSetup> setup, int hint);
    void RefreshTags(uint32_t frames, TagInfoSet tags);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void _OnPlaybackChanged(zelk_gui_facade::PlaybackHint hint);
    void _Draw();

    std::weak_ptr<zelk_gui_facade::IPlayback> m_facade;
    std::uint32_t m_frames = 0;
    TagInfoSet m_tags;
    QSize m_size;
    QGraphicsScene* m_scene;
    QGraphicsView* m_view;
    QGridLayout* m_layout;
};
