#pragma once
// The tag timeline of the playback control bar: every tag of the played recording as a
// translucent dark cyan bar over its frames, the frames spread over the width less 3 pixels on
// each side. The tags' frames are looked up when the frame count or the tags change; redraws on
// resize draw from the kept frames. The facade
// (the selected playback facade, which also offers IVeduruSignals and ITagRecorder) is held
// weakly: once it is gone nothing is drawn. GUI thread.

#include "RecordedSession/TagInfo.h"
#include "facade/api/IPlayback.h"
#include "facade/api/VeduruHints.h"

#include <QSize>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <vector>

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
    // Converts the tags' times to frames once, on the GUI thread; the redraws use the pairs.
    void _PlaceTags();

    struct PlacedTag {
        std::int32_t start = -1;  // -1: the recording has no frame for it, the tag is not drawn
        std::int32_t end = -1;
        QString toolTip;
    };

    std::weak_ptr<zelk_gui_facade::IPlayback> m_facade;
    std::uint32_t m_frames = 0;
    TagInfoSet m_tags;
    std::vector<PlacedTag> m_placed;
    QSize m_size;
    QGraphicsScene* m_scene;
    QGraphicsView* m_view;
    QGridLayout* m_layout;
};
