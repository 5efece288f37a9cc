/*
 * Connects the panel keys used by SettingsPanelItemFactory with the concrete widgets, so the
 * factory can build a panel from its key alone. A creator makes its widget, gives it the facade
 * from the panel parameters where the panel uses one, and returns it to the caller as owner. The
 * same function also installs the two factories for the export view models, which are made per
 * recorded data machine.
 */
#include "app/GuiCreators.h"

#include "Export/sessions/ExportViewModels.h"
#include "RecordingSessionSettings/RecordingSessionSettingsView.h"
#include "SettingsPanelControls/PeripheralControl/gui/PeripheralToolPanel.h"
#include "SettingsPanelControls/SettingsPanelItemFactory.h"
#include "SettingsPanelControls/VeduruPushButton.h"
#include "Tags/FrameTagDialog.h"
#include "Tags/TagListModel.h"
#include "Tags/TagListView.h"
#include "app/playback/PlaybackManagementControls.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/Veduru.h"
#include "facade/api/ExportViewModels.h"
#include "navigation/gui/ConnectionPanel.h"
#include "navigation/gui/PositionConnectionPanel.h"
#include "navigation/gui/ToolsPanel.h"

namespace zelk_gui_facade {

// Has to run before the first panel or export view model is requested. The lambdas capture
// nothing, so they stay valid after this function has returned.
void RegisterGuiCreators()
{
    using Param = SettingsPanelItemFactory::_PANEL_PARAM;
    SettingsPanelItemFactory::SetCreator(QStringLiteral("tags"), [](const Param& p) -> std::unique_ptr<QWidget> {
        std::shared_ptr<IPlayback> playback;
        // The parameters may come without a facade. The model then gets an empty pointer and the
        // table is still built.
        if (p.veduru)
            playback = p.veduru->GetPlayback();
        // The model keeps only a weak reference, so this panel does not prolong the life of the
        // playback facade. The raw pointer is owned by nobody until the view's constructor takes
        // it over on the next line.
        auto* model = new TagListModel(playback);
        return std::make_unique<TagListView>(model);
    });
    SettingsPanelItemFactory::SetCreator(QStringLiteral("playback_controls"),
                                         [](const Param& p) -> std::unique_ptr<QWidget> {
                                             auto panel = std::make_unique<PlaybackManagementControls>();
                                             panel->SetVeduru(p.veduru);
                                             auto* connection = new VeduruPushButton(QStringLiteral("Connection ..."));
                                             // Object names are how findChild() and style sheet
                                             // selectors reach a widget, so a rename here has to
                                             // be matched wherever the name is used.
                                             connection->setObjectName(QStringLiteral("pConnection"));
                                             connection->SetVeduru(p.veduru);
                                             // Unlike the connection button, this one is given its
                                             // own action: it receives the facade as IDialogVeduru
                                             // and calls CloseCurrent() on it.
                                             auto* close = new VeduruPushButton(
                                                 QStringLiteral("Close"),
                                                 [](const std::shared_ptr<IDialogVeduru>& v) { v->CloseCurrent(); });
                                             close->setObjectName(QStringLiteral("pClose"));
                                             close->SetVeduru(p.veduru);
                                             panel->AddWidget(connection);
                                             panel->AddWidget(close);
                                             return panel;
                                         });
    SettingsPanelItemFactory::SetCreator(QStringLiteral("recording_session_settings"),
                                         [](const Param& p) -> std::unique_ptr<QWidget> {
                                             auto view = std::make_unique<RecordingSessionSettingsView>();
                                             view->SetVeduru(p.veduru);
                                             return view;
                                         });
    // The key comes from a shared constant instead of a literal, so this registration follows when
    // the constant changes.
    SettingsPanelItemFactory::SetCreator(QString::fromLatin1(peripheralPanelKey),
                                         [](const Param&) -> std::unique_ptr<QWidget> {
                                             auto panel = std::make_unique<PeripheralToolPanel>();
                                             // The parameters are ignored: this panel gets a null
                                             // facade whatever the caller passes, so its code must
                                             // not count on one.
                                             panel->SetVeduru(nullptr);
                                             return panel;
                                         });
    SettingsPanelItemFactory::SetCreator(QStringLiteral("ins_tools"), [](const Param& p) -> std::unique_ptr<QWidget> {
        auto panel = std::make_unique<ToolsPanel>();
        panel->SetVeduru(p.veduru);
        return panel;
    });
    SettingsPanelItemFactory::SetCreator(QStringLiteral("ins_connection"),
                                         [](const Param& p) -> std::unique_ptr<QWidget> {
                                             auto panel = std::make_unique<ConnectionPanel>();
                                             panel->SetVeduru(p.veduru);
                                             return panel;
                                         });
    SettingsPanelItemFactory::SetCreator(QStringLiteral("position_connection_panel"),
                                         [](const Param& p) -> std::unique_ptr<QWidget> {
                                             auto panel = std::make_unique<PositionConnectionPanel>();
                                             // Converts to the bathymetry interface explicitly.
                                             // The new pointer shares ownership with p.veduru, and
                                             // a null facade stays null.
                                             panel->SetVeduru(std::shared_ptr<IBathyVeduru>(p.veduru));
                                             return panel;
                                         });
    // The playback facade makes its image and video export view models for the primary machine.
    SetExportViewModelFactories(
        [](std::shared_ptr<RecordedDataMachine> machine) -> std::unique_ptr<IImageExportViewModel> {
            // The machine arrives by value and is moved on, so the view model takes over this
            // reference without an extra count; the parameter is empty afterwards.
            return std::make_unique<ImageExportViewModel>(std::move(machine));
        },
        [](std::shared_ptr<RecordedDataMachine> machine) -> std::unique_ptr<IVideoExportViewModel> {
            // Hands over the machine in the same way as for images. Both factories return a new
            // object per call, owned by the caller.
            return std::make_unique<VideoExportViewModel>(std::move(machine));
        });
}

}  // namespace zelk_gui_facade
