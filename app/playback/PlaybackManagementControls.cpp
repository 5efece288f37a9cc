/*
 * Builds a column of buttons and runs one modal dialog per click, for exports and for display
 * preferences. The constructor creates the widgets first and then connects them, so a click goes
 * from its slot through _RunDialog, which locks the weakly held playback facade, to the opener
 * that sets up and executes the dialog. Change signals of that same facade switch the export
 * buttons on and off. The work-area chooser stands apart: it needs no facade and only reads and
 * writes the GUI settings.
 */
#include "app/playback/PlaybackManagementControls.h"

#include "CustomControls/ChooseFolder.h"
#include "CustomControls/StyleSheets.h"
#include "Dialogs/OptionsDialog.h"
#include "Export/S7kExport/GridDbExportDialog.h"
#include "Export/S7kExport/ImageExportDialog.h"
#include "Export/S7kExport/S7kExportDialog.h"
#include "Export/S7kExport/VideoExportDialog.h"
#include "facade/PardoExportVeduru.h"
#include "facade/SelectedPlaybackVeduru.h"
#include "facade/api/VeduruHints.h"
#include "facade/api/VeduruInterfaces.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>

#include <exception>
#include <initializer_list>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& PlaybackManagementControlsLog() { return log4cpp::Category::getInstance("PlaybackManagementControls"); }

// The context is fixed here so that the free functions of this file look up their texts under the
// same name as the class. The text is the lookup key, so changing a literal also changes which
// translation is found.
QString Tr(const char* text) { return QApplication::translate("PlaybackManagementControls", text); }

// The recorded-session chooser reads the same key, so both must keep the same spelling.
const char kPlaybackAreaKey[] = "playback_area";

// The button belongs to its parent, which deletes it. The name is the untranslated object name,
// while the text goes through Tr.
QPushButton* MakeButton(QWidget* parent, const char* name, const char* text)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setText(Tr(text));
    return button;
}

}  // namespace

PlaybackManagementControls::PlaybackManagementControls(QWidget* parent) : QWidget(parent)
{
    // Must come first: until it has run, the button pointers are null and the connects below would
    // have no sender.
    _BuildForm();
    connect(m_preferences, &QPushButton::clicked, this, &PlaybackManagementControls::_OnDisplayPreferences);
    connect(m_export, &QPushButton::clicked, this, &PlaybackManagementControls::_ExportData);
    connect(m_exportCurrentPing, &QPushButton::clicked, this, &PlaybackManagementControls::_ExportCurrentPing);
    connect(m_exportVideo, &QPushButton::clicked, this, &PlaybackManagementControls::_ExportVideo);
    connect(m_export2S7k, &QPushButton::clicked, this, &PlaybackManagementControls::_Export2S7k);
    connect(m_export2GridDb, &QPushButton::clicked, this, &PlaybackManagementControls::_Export2GridDb);
    connect(m_setWorkarea, &QPushButton::clicked, this, &PlaybackManagementControls::_SetWorkarea);
    m_setWorkarea->hide();
    // The same five buttons as in _OnPlaybackChanged; a new export button belongs in both lists.
    // Preferences and the work area are left out, as playing does not affect them.
    for (QPushButton* button : {m_export, m_exportCurrentPing, m_exportVideo, m_export2S7k, m_export2GridDb})
        button->setEnabled(true);
}

PlaybackManagementControls::~PlaybackManagementControls() = default;

void PlaybackManagementControls::_BuildForm()
{
    if (objectName().isEmpty()) setObjectName(QStringLiteral("PlaybackManagementControls"));
    setWindowTitle(Tr("Form"));
    resize(213, 211);
    setStyleSheet(QStringLiteral("QPushButton{height:20}"));
    m_verticalLayout = new QVBoxLayout(this);
    m_verticalLayout->setObjectName(QStringLiteral("verticalLayout"));
    m_verticalLayout->setSpacing(3);
    m_preferences = MakeButton(this, "pPreferences", "UI Preferences...");
    m_export = MakeButton(this, "pExport", "Export ...");
    m_exportCurrentPing = MakeButton(this, "pExportCurrentPing", "Export Current Ping");
    m_exportVideo = MakeButton(this, "pExportVideo", "Export Video ...");
    m_export2S7k = MakeButton(this, "export2S7kPushButton", "Export to s7k ...");
    m_export2GridDb = MakeButton(this, "export2GridDbPushButton", "Export to grid DB ...");
    m_setWorkarea = MakeButton(this, "pSetWorkarea", "Set Workarea ...");
    m_currentPingFile = new QLabel(this);
    m_currentPingFile->setObjectName(QStringLiteral("currentPingFileLabel"));
    // Plain text keeps a file name that contains markup characters from being rendered as rich
    // text.
    m_currentPingFile->setTextFormat(Qt::PlainText);
    m_currentPingFile->setWordWrap(true);
    m_currentPingFile->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_currentPingFile->hide();
    // The order here is the order on screen, which puts the file label directly under its export
    // button. The list type is spelled out because buttons and a label have no common type the
    // compiler could deduce.
    for (QWidget* w : std::initializer_list<QWidget*>{m_preferences, m_export, m_exportCurrentPing, m_currentPingFile,
                                                      m_exportVideo, m_export2S7k, m_export2GridDb, m_setWorkarea})
        m_verticalLayout->addWidget(w);
}

void PlaybackManagementControls::SetVeduru(std::shared_ptr<IPlaybackVeduru> veduru)
{
    // A null argument, or a top facade without a playback, leaves m_veduru empty, and the dialog
    // buttons then do nothing.
    std::shared_ptr<SelectedPlaybackVeduru> playback = veduru ? veduru->GetPlayback() : nullptr;
    m_veduru = playback;
    // The lambda captures only the panel, not the shared pointer, so the connection does not keep
    // the facade alive. With the panel as context object, Qt drops the connection when either side
    // is destroyed.
    if (playback)
        connect(playback.get(), &IVeduruSignals::PlaybackChanged, this,
                [this](PlaybackHint hint) { _OnPlaybackChanged(hint); });
}

void PlaybackManagementControls::AddWidget(QWidget* widget)
{
    // The layout gives the widget this panel as its parent, and with that the ownership. Null is
    // ignored.
    if (widget) m_verticalLayout->addWidget(widget);
}

void PlaybackManagementControls::_OnPlaybackChanged(PlaybackHint hint)
{
    if (!hint.Has(0x1)) return;
    const auto playback = m_veduru.lock();
    if (!playback) return;
    const PlaybackInfo info = playback->GetPlaybackInfo();
    // Export is blocked only by a known playing state. With stateReceived false the buttons stay
    // enabled even if playing is true; with both true they are disabled.
    const bool enabled = !(info.stateReceived && info.playing);
    for (QPushButton* button : {m_export, m_exportCurrentPing, m_exportVideo, m_export2S7k, m_export2GridDb})
        button->setEnabled(enabled);
}

// ---- the dialogs

template <typename Open>
void PlaybackManagementControls::_RunDialog(const char* what, Open open)
{
    // This strong reference lasts until the opener returns, so the facade outlives the modal
    // dialog even if its other owners let go meanwhile.
    const auto playback = m_veduru.lock();
    if (!playback) return;
    try {
        (this->*open)(playback);
    } catch (const std::exception& e) {
        // The log gets the untranslated name of the action, the box below the translated one.
        PlaybackManagementControlsLog().error("%s failed: %s", what, e.what());
        // The two-argument arg() fills both places in one pass, so a "%1" or "%2" inside the error
        // text is left as it is. Plain text format likewise shows markup in the message literally.
        QMessageBox box(QMessageBox::Warning, Tr("Export Error"),
                        Tr("%1 failed: %2").arg(Tr(what), QString::fromLocal8Bit(e.what())), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("PlaybackDialogError"));
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }
}

void PlaybackManagementControls::_ExportData()
{
    _RunDialog("The image export", &PlaybackManagementControls::_OpenImageExportDialog);
}

void PlaybackManagementControls::_ExportCurrentPing()
{
    _RunDialog("The current-ping export", &PlaybackManagementControls::_OpenCurrentPingExportDialog);
}

void PlaybackManagementControls::_ExportVideo()
{
    _RunDialog("The video export", &PlaybackManagementControls::_OpenVideoExportDialog);
}

void PlaybackManagementControls::_Export2S7k()
{
    _RunDialog("The 7k export", &PlaybackManagementControls::_OpenS7kExportDialog);
}

void PlaybackManagementControls::_Export2GridDb()
{
    _RunDialog("The grid database export", &PlaybackManagementControls::_OpenGridDbExportDialog);
}

void PlaybackManagementControls::_OnDisplayPreferences()
{
    // Goes through _RunDialog as the exports do, so the preferences too need a live facade.
    _RunDialog("The display preferences", &PlaybackManagementControls::_OpenOptionsDialog);
}

void PlaybackManagementControls::_OpenImageExportDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback)
{
    ImageExportDialog dialog(this);
    dialog.setStyleSheet(StyleSheets::DialogStyle());
    dialog.SetVeduru(playback);
    dialog.exec();
}

void PlaybackManagementControls::_OpenCurrentPingExportDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback)
{
    ExportCurrentPingDialog dialog(this);
    dialog.setStyleSheet(StyleSheets::DialogStyle());
    // Connected before exec(), because the signal can arrive while the dialog is still open and
    // exec() has not returned.
    connect(&dialog, &ExportCurrentPingDialog::ImageWritten, this, [this](const QString& file) {
        // Long paths wrap at their separators.
        QString shown = file;
        // A zero-width space after each slash gives the label a place to break: "/data/a.png" gets
        // one before "data" and one before "a.png". The tooltip keeps the path without them.
        shown.replace(QLatin1Char('/'), QStringLiteral("/\u200B"));
        m_currentPingFile->setText(Tr("Written to %1").arg(shown));
        m_currentPingFile->setToolTip(file);
        m_currentPingFile->show();
    });
    dialog.SetVeduru(playback);
    dialog.exec();
}

void PlaybackManagementControls::_OpenVideoExportDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback)
{
    VideoExportDialog dialog(this);
    dialog.setStyleSheet(StyleSheets::DialogStyle());
    dialog.SetVeduru(playback);
    dialog.exec();
}

void PlaybackManagementControls::_OpenS7kExportDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback)
{
    S7kExportDialog dialog(this);
    dialog.setStyleSheet(StyleSheets::DialogStyle());
    dialog.SetPlayback(playback);
    dialog.exec();
}

void PlaybackManagementControls::_OpenGridDbExportDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback)
{
    // The grid export facade opens the first recording file of the played session itself.
    const std::shared_ptr<PardoExportVeduru> exporter = playback->CreatePardoExportVeduru();
    // Declared after the exporter, so the dialog is destroyed first and its facade is still there.
    // If creating the exporter throws, no dialog appears and _RunDialog reports the failure.
    GridDbExportDialog dialog(this);
    dialog.setStyleSheet(StyleSheets::DialogStyle());
    dialog.SetExportVeduru(exporter);
    dialog.exec();
}

void PlaybackManagementControls::_OpenOptionsDialog(const std::shared_ptr<SelectedPlaybackVeduru>& playback)
{
    // Has no parent, unlike the export dialogs, so it does not inherit this panel's button style
    // sheet.
    OptionsDialog dialog;
    // The cast shares ownership with playback and makes no run-time check, so it relies on the two
    // classes being related by inheritance.
    dialog.SetVeduru(std::static_pointer_cast<OptionsVeduru>(playback));
    dialog.exec();
}

// ---- the work area

void PlaybackManagementControls::_SetWorkarea()
{
    QString current;
    {
        // The inner scope releases this settings handle before the modal chooser opens; a new one
        // is opened only when there is something to store.
        const SettingsPtr settings = OpenGuiSettings();
        current = settings->value(QString::fromLatin1(kPlaybackAreaKey), GetRecordingArea()).toString();
    }
    // A stored folder may have been removed or unmounted since, so the chooser then starts in the
    // home directory.
    if (current.isEmpty() || !QFileInfo(current).isDir()) current = QDir::homePath();
    const QString chosen =
        ChooseDataFolder(this, Tr("Select data directory"), current);
    // Cancelling yields an empty path. In that case, or if the choice is not an existing
    // directory, the stored area stays unchanged.
    if (chosen.isEmpty() || !QFileInfo(chosen).isDir()) return;
    const SettingsPtr settings = OpenGuiSettings();
    settings->setValue(QString::fromLatin1(kPlaybackAreaKey), chosen);
}

}  // namespace zelk_gui_facade

#include "moc_PlaybackManagementControls.cpp"
