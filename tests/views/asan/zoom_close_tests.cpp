// The graphical zoom window closed by the user while the facade answers at once: the window, the
// rectangle and the tool go while the window's own close notification is still running.

#include "../wedge/ToolsTestSupport.h"

#include "facade/WedgeVeduru.h"
#include "views/GraphicalZoomTool.h"
#include "views/ScalingGraphicsView.h"
#include "views/WedgeWidget.h"
#include "views/ZoomSelectionItem.h"
#include "views/ZoomViewWidget.h"

#include <QPointer>

#include <gtest/gtest.h>

#include <functional>

using namespace zelk_gui_facade;

// The offscreen platform keeps its screen objects until the process ends.
extern "C" const char* __lsan_default_suppressions()
{
    // LeakSanitizer calls this hook by its exact C name at start. Each pattern is matched against
    // the module, function and file names in a leak's allocation stack.
    return "leak:libqoffscreen.so\nleak:QPlatformScreen::QPlatformScreen\nleak:QScreen::QScreen\n"
           "leak:QWindowSystemInterface::handleScreenAdded\n";
}

namespace {

// A display facade that switches the zoom off in the wedge view as soon as it is asked to.
class AnsweringDisplay : public RecordingDisplay {
public:
    std::function<void(int32_t)> answer;
    void EnableGraphicalZoom(int32_t enable) override
    {
        RecordingDisplay::EnableGraphicalZoom(enable);
        // Recording comes before the answer, which may tear the zoom down during this call.
        // Without an answer the request is just recorded.
        if (answer)
            answer(enable);
    }
};

struct BoundWedge {
    BoundWedge()
    {
        relay->SetDisplay(display);
        wedge = new WedgeWidget(nullptr, false);
        wedge->SetWedgeVeduru(relay);
        wedge->resize(400, 300);
        wedge->show();
    }
    // The QPointer is null if the wedge has already gone, so the delete then does nothing. The
    // wedge goes before the members, so the relay and the display outlive it.
    ~BoundWedge() { delete wedge.data(); }
    std::shared_ptr<AnsweringDisplay> display = std::make_shared<AnsweringDisplay>();
    std::shared_ptr<WedgeVeduru> relay = std::make_shared<WedgeVeduru>();
    QPointer<WedgeWidget> wedge;
};

// No event loop runs in these tests, so objects passed to deleteLater stay until this call deletes
// them.
void FlushDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

TEST(GraphicalZoomAsan, TheWindowClosedFromItsOwnNotificationOutlivesIt)
{
    BoundWedge b;
    // The answer makes the nesting under test: close() asks the facade for 0, which calls
    // SetGraphicalZoom(false) before close() has returned.
    b.display->answer = [&b](int32_t enable) { b.wedge->SetGraphicalZoom(enable != 0); };
    b.wedge->SetGraphicalZoom(true);
    GraphicalZoomTool* tool = b.wedge->GetGraphicalZoomTool();
    ASSERT_TRUE(tool);
    QPointer<GraphicalZoomTool> toolGuard = tool;
    QPointer<ZoomViewWidget> window = tool->GetWindow();
    QPointer<ZoomSelectionItem> rect = tool->GetSelection();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->close());
    // One entry of 0 shows that switching on from the view sent no request, and that the nested
    // switch-off did not send a second one.
    EXPECT_EQ(b.display->graphicalZoom, std::vector<int32_t>{0});
    // The wedge lets go of the tool at once, while the objects themselves are checked after the
    // flush.
    EXPECT_FALSE(b.wedge->GetGraphicalZoomTool());
    FlushDeferredDeletes();
    EXPECT_FALSE(toolGuard);
    EXPECT_FALSE(window);
    EXPECT_FALSE(rect);
}

TEST(GraphicalZoomAsan, AWedgeDestroyedWithItsZoomOpenTakesTheToolAndWindow)
{
    auto b = std::make_unique<BoundWedge>();
    b->wedge->SetGraphicalZoom(true);
    QPointer<GraphicalZoomTool> tool = b->wedge->GetGraphicalZoomTool();
    ASSERT_TRUE(tool);
    QPointer<ZoomViewWidget> window = tool->GetWindow();
    // The zoom is still on here, so its tool and window must go with the wedge and not through a
    // close.
    b.reset();
    FlushDeferredDeletes();
    EXPECT_FALSE(tool);
    EXPECT_FALSE(window);
}

TEST(GraphicalZoomAsan, AToolSwitchedOffAndOnBeforeTheLoopRunsLeavesNoStaleWindow)
{
    BoundWedge b;
    b.wedge->SetGraphicalZoom(true);
    QPointer<ZoomViewWidget> first = b.wedge->GetGraphicalZoomTool()->GetWindow();
    b.wedge->SetGraphicalZoom(false);
    b.wedge->SetGraphicalZoom(true);
    ASSERT_TRUE(b.wedge->GetGraphicalZoomTool());
    QPointer<ZoomViewWidget> second = b.wedge->GetGraphicalZoomTool()->GetWindow();
    // The first window's deletion may still be pending while the second exists; the flush must
    // take the old one and spare the new one.
    FlushDeferredDeletes();
    EXPECT_FALSE(first);
    EXPECT_TRUE(second);
    // No answer is set in this test, so nothing switches the zoom off in reply, yet the closed
    // window must still go.
    EXPECT_TRUE(second->close());
    FlushDeferredDeletes();
    EXPECT_FALSE(second);
}

}  // namespace
