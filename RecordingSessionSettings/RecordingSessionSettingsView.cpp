/*
 * Builds a small panel by hand and keeps it in step with the selected sonar's recording state.
 * SetVeduru swaps the signal connection and keeps only a weak reference to the sonar; its change
 * signal leads to _Update, which fetches the state afresh and passes it to _Show. _Show alone
 * decides what both labels display, so the constructor, a vanished sonar and a stopped recording
 * all end in the same idle display.
 */
#include "RecordingSessionSettings/RecordingSessionSettingsView.h"

#include "facade/SelectedFWDVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace zelk_gui_facade {

namespace {

// Uses a fixed context without the namespace. The class's own tr() would look texts up under the
// qualified class name and miss translations filed under this one.
QString Tr(const char* text) { return QApplication::translate("RecordingSessionSettingsView", text); }

}  // namespace

RecordingSessionSettingsView::RecordingSessionSettingsView(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty()) setObjectName(QStringLiteral("RecordingSessionSettingsView"));
    setWindowTitle(Tr("Form"));
    resize(155, 50);

    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setContentsMargins(5, 5, 5, 5);
    m_gridLayout->setHorizontalSpacing(2);
    m_gridLayout->setVerticalSpacing(0);
    m_gridLayout->setColumnStretch(1, 1);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_label->setMinimumSize(85, 20);
    m_label->setMaximumHeight(20);
    m_label->setText(Tr("Current Session:  "));
    m_gridLayout->addWidget(m_label, 0, 0);

    m_currentSessionLabel = new QLabel(this);
    m_currentSessionLabel->setObjectName(QStringLiteral("pCurrentSessionLabel"));
    m_currentSessionLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_currentSessionLabel->setMinimumHeight(20);
    m_currentSessionLabel->setMaximumHeight(20);
    m_currentSessionLabel->setFocusPolicy(Qt::NoFocus);
    m_currentSessionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Plain text shows a folder name containing markup characters literally, where the default
    // would guess the format.
    m_currentSessionLabel->setTextFormat(Qt::PlainText);
    m_currentSessionLabel->setToolTip(QString());
    m_gridLayout->addWidget(m_currentSessionLabel, 0, 1);

    // The session's folder; a long path is cut rather than widening the side panel (the tool
    // tip holds all of it).
    m_folderLabel = new QLabel(this);
    m_folderLabel->setObjectName(QStringLiteral("pCurrentSessionFolderLabel"));
    m_folderLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_folderLabel->setMinimumHeight(20);
    m_folderLabel->setMaximumHeight(20);
    m_folderLabel->setTextFormat(Qt::PlainText);
    m_folderLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_gridLayout->addWidget(m_folderLabel, 1, 0, 1, 2);

    m_updateSessionButton = new QPushButton(this);
    m_updateSessionButton->setObjectName(QStringLiteral("pUpdateSessionButton"));
    m_updateSessionButton->setMinimumHeight(20);
    m_updateSessionButton->setMaximumHeight(22);
    m_updateSessionButton->setText(Tr("Update Current Session Info"));
    m_gridLayout->addWidget(m_updateSessionButton, 2, 0, 1, 2);
    m_updateSessionButton->hide();

    // Puts the labels into the idle state, since no sonar is set yet.
    _Show(false, QString());
}

RecordingSessionSettingsView::~RecordingSessionSettingsView() = default;

void RecordingSessionSettingsView::SetVeduru(std::shared_ptr<IFWDVeduru> veduru)
{
    // Drops the old connections first; otherwise the previously set sonar would go on triggering
    // updates of this panel.
    for (const auto& c : m_connections)
        disconnect(c);
    m_connections.clear();
    const std::shared_ptr<SelectedFWDVeduru> fwd = veduru ? veduru->GetFWD() : nullptr;
    m_fwd = fwd;
    // Passing this as context ends the connection with the view, so the lambda never runs on a
    // destroyed object.
    if (fwd)
        m_connections.push_back(connect(fwd.get(), &IVeduruSignals::FWDChanged, this, [this](FWDHint hint) {
            // Other hints are ignored; only a change flagged AllChanged refreshes the panel.
            if (hint.Has(FWDHint::AllChanged))
                _Update();
        }));
    // The signal reports later changes only, so the present state has to be fetched here.
    _Update();
}

void RecordingSessionSettingsView::_Update()
{
    // The lock keeps the sonar alive while its state is read. It fails if none was set or the
    // sonar is gone, and both show as not recording.
    const std::shared_ptr<SelectedFWDVeduru> fwd = m_fwd.lock();
    if (!fwd) {
        _Show(false, QString());
        return;
    }
    const FWDState state = fwd->GetFWDState();
    _Show(state.recording, state.recordingFile);
}

void RecordingSessionSettingsView::_Show(bool recording, const QString& file)
{
    if (!recording) {
        m_currentSessionLabel->setText(Tr("Not recording"));
        m_currentSessionLabel->setToolTip(QString());
        m_folderLabel->clear();
        m_folderLabel->setToolTip(QString());
        m_folderLabel->hide();
        return;
    }
    // The recording file lies at "<session folder>/<run>/sonarFile.zqm".
    const QString folder = QDir::toNativeSeparators(QFileInfo(QFileInfo(file).path()).path());
    // Two path steps up from the file is the session folder: "/data/S1/run1/sonarFile.zqm" gives
    // "/data/S1", and its last part "S1" is the name shown.
    const QString name = QFileInfo(folder).fileName();
    m_currentSessionLabel->setText(name);
    m_currentSessionLabel->setToolTip(folder);
    m_folderLabel->setText(folder);
    m_folderLabel->setToolTip(folder);
    m_folderLabel->show();
}

}  // namespace zelk_gui_facade

#include "moc_RecordingSessionSettingsView.cpp"
