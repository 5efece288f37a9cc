#pragma once
// The content of the main window's "Sonar Settings" dock: a stack of pages, one per kind of
// sonar in focus (live bathymetric, live forward-looking, recording), each built the first time
// its kind is in focus and kept. It follows the facade's current protege (change bit 0, which
// also comes with every full state of the sonar in focus), so a switch only changes the current
// page. GUI thread only.

#include "services/ConfigurationFiles.h"

#include <QPointer>
#include <QWidget>

#include <memory>

#include <QStackedWidget>

namespace zelk_gui_facade {

class SettingsPanel;
class Veduru;

class SidePanel : public QWidget {
    Q_OBJECT
public:
    explicit SidePanel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());

    void SetVeduru(const std::shared_ptr<Veduru>& veduru);

    QStackedWidget* GetStack() const { return stack; }
    // The page of a kind; null until it is first shown.
    SettingsPanel* GetPage(PanelItemGroup group) const;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend struct SidePanelProbe;  // tests drive the kind switch
    void _OnVeduruChanged();
    void _ShowPanel(int kind);
    QPointer<SettingsPanel> _CreateSettingsPanel(PanelItemGroup group);
    void _CreateBathyPanel();
    void _CreateFWDPanel();
    void _CreatePlaybackPanel();

    std::weak_ptr<Veduru> veduru;
    QPointer<QStackedWidget> stack;
    QPointer<SettingsPanel> bathyPage;
    QPointer<SettingsPanel> fwdPage;
    QPointer<SettingsPanel> playbackPage;
};

}  // namespace zelk_gui_facade
