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
    // The size the page in focus needs: the width of all its items as if every one were open
    // (so opening one never widens it; it never narrows either) and the height of the page as
    // it stands.
    QSize sizeHint() const override;
    // Takes that size; the dock's scroll area then reaches every open item.
    void FitToPage();

signals:
    // The page in focus needs another width (another page, or its content changed).
    void PageWidthChanged(int width);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    friend struct SidePanelProbe;  // tests drive the kind switch
    void _OnVeduruChanged();
    void _ShowPanel(int kind);
    QPointer<SettingsPanel> _CreateSettingsPanel(PanelItemGroup group);
    void _CreateBathyPanel();
    void _CreateFWDPanel();
    void _CreatePlaybackPanel();
    // Combo boxes, spin boxes and sliders of a page: the wheel over one without focus scrolls.
    void _WatchValueControls(QWidget* page);

    std::weak_ptr<Veduru> veduru;
    QPointer<QStackedWidget> stack;
    QPointer<SettingsPanel> bathyPage;
    QPointer<SettingsPanel> fwdPage;
    QPointer<SettingsPanel> playbackPage;
    int fittedWidth = 0;
};

}  // namespace zelk_gui_facade
