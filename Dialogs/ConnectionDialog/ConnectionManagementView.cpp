#include "Dialogs/ConnectionDialog/ConnectionManagementView.h"

#include "CustomControls/IsCompatibleSonar.h"
#include "CustomControls/StyleSheets.h"
#include "Dialogs/ConnectionDialog/AvailableSonarsModel.h"
#include "Dialogs/ConnectionDialog/ConnectManuallyDialog.h"
#include "Dialogs/ConnectionDialog/RecordingActivitySource.h"
#include "Dialogs/ConnectionDialog/SonarDetector.h"
#include "Dialogs/ConnectionDialog/VersionWidget.h"
#include "Engine/qttelnet.h"
#include "facade/SimulatedHead.h"
#include "facade/Veduru.h"
#include "model/ThreadedObject.h"
#include "protocol/SonarModels.h"
#include "services/BuildRevision.h"
#include "services/FilePath.h"
#include "services/SettingsStore.h"
#include "services/SonarModelCatalogue.h"
#include "services/static/Branding.h"

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHostAddress>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSpacerItem>
#include <QTableView>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUdpSocket>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>

#include <algorithm>

namespace {

log4cpp::Category& ConnectionManagementViewLog() { return log4cpp::Category::getInstance("ConnectionManagementView"); }

QString BlackTip(const char* text)
{
    return QStringLiteral("<html><head/><body><p><span style=\" color:#000000;\">") + QString::fromLatin1(text) +
           QStringLiteral("</span></p></body></html>");
}

QPushButton* IconButton(QWidget* parent, const char* name, const char* icon, const char* tip)
{
    auto* button = new QPushButton(parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setIcon(QIcon(QString::fromLatin1(icon)));
    button->setToolTip(BlackTip(tip));
    button->setFixedSize(60, 20);
    return button;
}

// A box whose text is shown as it stands (head ids and values come from the network).
int ShowBox(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
            QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton)
{
    QMessageBox box(icon, title, text, buttons, parent);
    box.setTextFormat(Qt::PlainText);
    box.setDefaultButton(defaultButton);
    return box.exec();
}

}  // namespace

ConnectionManagementView::ConnectionManagementView(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Form"));
    resize(459, 400);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    setWindowIcon(QIcon(QStringLiteral(":/app_icon_gray_32")));
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout_2"));

    m_connectionMessageLabel = new QLabel(
        QStringLiteral("<html><head/><body><p><span style=\" font-size:10pt;\">Continuously Scanning "
                       "Networks...Wait 45 seconds</span></p></body></html>"),
        this);
    m_connectionMessageLabel->setObjectName(QStringLiteral("connectionMessageLabel"));
    layout->addWidget(m_connectionMessageLabel);

    auto* titleRow = new QHBoxLayout;
    titleRow->setObjectName(QStringLiteral("horizontalLayout_2"));
    auto* title = new QLabel(QStringLiteral("Known Sonars List"), this);
    title->setObjectName(QStringLiteral("label_4"));
    m_removeButton = new QPushButton(QStringLiteral("Set Sonar Factory Defaults"), this);
    m_removeButton->setObjectName(QStringLiteral("removeButton"));
    titleRow->addWidget(title);
    titleRow->addWidget(m_removeButton);
    layout->addLayout(titleRow);

    m_sonarListView = new QTableView(this);
    m_sonarListView->setObjectName(QStringLiteral("pSonarListView"));
    m_sonarListView->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::MinimumExpanding);
    m_sonarListView->setMinimumWidth(400);
    m_sonarListView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_sonarListView->setSelectionMode(QAbstractItemView::MultiSelection);
    m_sonarListView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_sonarListView->horizontalHeader()->setStretchLastSection(true);
    m_sonarListView->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_sonarListView->setContextMenuPolicy(Qt::CustomContextMenu);
    // The program's dark table, its header and selection dark as well: white text throughout.
    m_sonarListView->setStyleSheet(
        StyleSheets::TableViewStyle() +
        QStringLiteral("QTableView{selection-background-color: #2A6FB0; selection-color: white; gridline-color: #545454;}"
                       "QHeaderView::section{background-color: #262626; color: white; border: 0px; "
                       "border-right: 1px solid #404040; border-bottom: 1px solid #404040; padding: 2px 4px;}"
                       "QTableCornerButton::section{background-color: #262626; border: 0px;}"));
    layout->addWidget(m_sonarListView);

    auto* grid = new QGridLayout;
    m_addSonarButton = IconButton(this, "addSonarButton", ":/edit_add", "Add New Sonar By entering IP Address Manually");
    m_removeSonarButton = IconButton(this, "removeSonarButton", ":/edit_remove", "Remove Selected Sonar");
    m_editSonarButton = IconButton(this, "editSonarButton", ":/edit_property", "Edit Selected Sonar Name ");
    m_disconnectButton = new QPushButton(QStringLiteral(" Disconnect "), this);
    m_disconnectButton->setObjectName(QStringLiteral("disconnectButton"));
    m_sonarSimulator = new QPushButton(QStringLiteral("Sonar simulator"), this);
    m_sonarSimulator->setObjectName(QStringLiteral("sonarSimulator"));
    m_connectButton = new QPushButton(QStringLiteral("Connect"), this);
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    m_connectButton->setToolTip(BlackTip("Connect To The Currently Selected Sonar"));
    grid->addWidget(m_addSonarButton, 0, 1);
    grid->addWidget(m_removeSonarButton, 0, 2);
    grid->addWidget(m_editSonarButton, 0, 3);
    grid->addItem(new QSpacerItem(40, 20, QSizePolicy::Expanding, QSizePolicy::Minimum), 0, 5);
    grid->addWidget(m_disconnectButton, 0, 7);
    grid->addWidget(m_sonarSimulator, 1, 6);
    grid->addWidget(m_connectButton, 1, 7);
    layout->addLayout(grid);

    setWindowIcon(QIcon(Branding::GetWindowIcon()));

    m_model = new AvailableSonarsModel;
    m_connectButton->setEnabled(false);
    m_removeSonarButton->setEnabled(false);
    m_disconnectButton->setEnabled(false);
    m_sonarSimulator->setText(QStringLiteral("Start Simulator"));
    for (QPushButton* button : {m_sonarSimulator, m_disconnectButton, m_connectButton, m_removeButton})
        button->installEventFilter(this);
    m_sonarListView->setItemDelegate(new AvailableSonarsStyledItemDelegate(m_sonarListView));

    connect(m_removeButton, &QPushButton::clicked, this, &ConnectionManagementView::_SetFactoryDefaults);
    connect(m_addSonarButton, &QPushButton::clicked, this, &ConnectionManagementView::_AddSonarManually);
    connect(m_removeSonarButton, &QPushButton::clicked, this, &ConnectionManagementView::_RemoveSelectedSonar);
    connect(m_editSonarButton, &QPushButton::clicked, this, &ConnectionManagementView::_EditSonarName);
    connect(m_disconnectButton, &QPushButton::clicked, this, &ConnectionManagementView::_DisconnectSonars);
    connect(m_sonarSimulator, &QPushButton::clicked, this, &ConnectionManagementView::_ToggleSimulator);
    connect(m_connectButton, &QPushButton::clicked, this, &ConnectionManagementView::_RequestConnection);
    connect(m_sonarListView, &QWidget::customContextMenuRequested, this, &ConnectionManagementView::_ShowContextMenu);
    m_sonarListView->setModel(m_model);
    connect(m_sonarListView->selectionModel(), &QItemSelectionModel::selectionChanged, this,
            &ConnectionManagementView::_OnSelectionChanged);
}

ConnectionManagementView::~ConnectionManagementView()
{
    _StopSimulator();
    StopSonarDetection();
    m_sonarListView->setModel(nullptr);
    delete m_model;
}

void ConnectionManagementView::SetRecordingActivitySource(std::function<RecordingActivity()> source)
{
    m_activitySource = std::move(source);
}

void ConnectionManagementView::SetVeduru(const std::shared_ptr<zelk_gui_facade::Veduru>& veduru)
{
    std::weak_ptr<zelk_gui_facade::IBathyVeduru> bathy;
    if (veduru)
        bathy = std::static_pointer_cast<zelk_gui_facade::IBathyVeduru>(veduru);
    SetRecordingActivitySource(RecordingActivityOf(bathy));
}

void ConnectionManagementView::SetDisconnectEnabled(bool enabled) { m_disconnectButton->setEnabled(enabled); }

void ConnectionManagementView::StartSonarDetection()
{
    // A detector left from an earlier start may still run: stop its thread before deleting it.
    StopSonarDetection();
    m_detector = new SonarDetector;
    auto* thread = new ThreadedObject(m_detector, QStringLiteral("SonarDetectorThread"));
    thread->StartThread();
    connect(m_detector, &SonarDetector::SonarFound, m_model, &AvailableSonarsModel::AddSonar, Qt::QueuedConnection);
    connect(m_detector, &SonarDetector::SonarFound, this, &ConnectionManagementView::SonarFound, Qt::QueuedConnection);
    connect(m_detector, &SonarDetector::SonarFound, this,
            [this](std::shared_ptr<SonarInfo> sonar) { _OnProbeReply(sonar); }, Qt::QueuedConnection);
    m_model->EnableTimeoutCheck(true);
    QMetaObject::invokeMethod(m_detector, "Detect", Qt::QueuedConnection);
}

void ConnectionManagementView::StopSonarDetection()
{
    if (m_detector) {
        if (auto* thread = m_detector->findChild<ThreadedObject*>(QString(), Qt::FindDirectChildrenOnly)) {
            // Timers and the socket are stopped on the thread that owns them, before it ends.
            if (thread->IsRunning())
                QMetaObject::invokeMethod(
                    m_detector,
                    [detector = m_detector] {
                        for (QTimer* timer : detector->findChildren<QTimer*>())
                            timer->stop();
                        for (QUdpSocket* socket : detector->findChildren<QUdpSocket*>())
                            socket->close();
                    },
                    Qt::BlockingQueuedConnection);
            thread->StopThread();
        }
        disconnect(m_detector, &SonarDetector::SonarFound, m_model, &AvailableSonarsModel::AddSonar);
        delete m_detector;
        m_detector = nullptr;
    }
    m_model->EnableTimeoutCheck(false);
}

void ConnectionManagementView::FitListToHeaders()
{
    m_sonarListView->ensurePolished();
    const QHeaderView* header = m_sonarListView->horizontalHeader();
    int width = m_sonarListView->verticalHeader()->sizeHint().width() + 2 * m_sonarListView->frameWidth();
    for (int c = 0; c < header->count(); ++c)
        width += header->sectionSizeHint(c);
    // A little room beyond the headers: cells may be a few pixels wider (a check box, an address),
    // and a stretched last column that finds no room leaves a scroll bar.
    m_sonarListView->setMinimumWidth(std::max(m_sonarListView->minimumWidth(), width + 16));
}

void ConnectionManagementView::_OnSelectionChanged()
{
    QItemSelectionModel* selection = m_sonarListView->selectionModel();
    const QModelIndexList rows = selection->selectedRows(0);
    m_model->SetSelection(rows);
    m_removeSonarButton->setEnabled(rows.size() == 1);
    m_connectButton->setEnabled(!rows.isEmpty());
    if (rows.size() > 3) {
        m_connectButton->setEnabled(false);
        selection->select(rows.first(), QItemSelectionModel::Deselect | QItemSelectionModel::Rows);
    }
}

void ConnectionManagementView::_RequestConnection()
{
    const auto request = m_model->CreateConnectionRequest();
    if (!request->PrimaryOnly()) {
        ConnectionManagementViewLog().info("Attempt was made to connect with no master");
        return;
    }
    ConnectionManagementViewLog().info("Connection requested:%s", request->ToString().constData());
    QString text = QStringLiteral("You are about to use sonars which are incompatible with this software");
    bool foreign = false;
    for (const auto& sonar : request->GetAllSonars()) {
        const QString id = sonar->GetSonarId();
        if (!IsCompatibleSonar(id)) {
            ConnectionManagementViewLog().info("Incompatible sonar selected");
            ShowBox(this, QMessageBox::Critical, QStringLiteral("Incompatible sonar selected"), text, QMessageBox::Ok,
                    QMessageBox::Ok);
            return;
        }
        if (IsForeignPartNumber(id)) {
            text += QStringLiteral("\r\n") + QStringLiteral("   - ") + id;
            foreign = true;
        }
    }
    text += QStringLiteral("\r\n\r\nDo you want to proceed?");
    if (foreign) {
        ConnectionManagementViewLog().info("Incompatible sonar selected");
        const int answer = ShowBox(this, QMessageBox::Warning, QStringLiteral("Incompatible sonar selected"), text,
                                   QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
        if (answer != QMessageBox::Yes) {
            ConnectionManagementViewLog().info("User does not want to proceed.");
            return;
        }
        ConnectionManagementViewLog().info("User wants to proceed.");
    }
    // A new connection closes the current ones first: ask as Disconnect does when that would stop
    // a recording, delayed-heave recording or POSPac logging.
    if (!ConfirmClosingRecordings()) {
        ConnectionManagementViewLog().info("Connection request withdrawn: the current connection stays.");
        return;
    }
    // The heads the user connects are the ones kept across runs.
    m_model->RememberSonars(request->GetAllSonars());
    emit RequestConnection(request);
}

bool ConnectionManagementView::ConfirmClosingRecordings()
{
    if (!m_activitySource) return true;
    const RecordingActivity activity = m_activitySource();
    if (!activity.recordingSonarData && !(activity.delayedHeaveSecondsLeft > 0) && !activity.posPacLogging) return true;
    const QString question = QStringLiteral("All current connections will be closed.\n") + QStringLiteral("\n") +
                             _DelayedHeaveWarning() + _PosPacLoggingWarning() + QStringLiteral("Do you wish to continue?");
    return _AskQuestion(QStringLiteral("Disconnect from sonar?"), question) != QMessageBox::Abort;
}

QMessageBox::StandardButton ConnectionManagementView::_AskQuestion(const QString& title, const QString& text)
{
    QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok | QMessageBox::Abort, this);
    box.setTextFormat(Qt::PlainText);
    for (QAbstractButton* button : box.buttons()) button->setStyleSheet(StyleSheets::PushButtonStyle());
    box.setDefaultButton(QMessageBox::Abort);
    box.setEscapeButton(QMessageBox::Abort);
    const int answer = box.exec();
    return answer == QMessageBox::Ok ? QMessageBox::Ok : QMessageBox::Abort;
}

QString ConnectionManagementView::_DelayedHeaveWarning() const
{
    if (!m_activitySource) return QString();
    const RecordingActivity activity = m_activitySource();
    const QString head = QStringLiteral("Recording of delayed heave will be stopped. If RTK is not used,\n");
    if (activity.recordingSonarData) {
        return head + QStringLiteral("please stop the recording of sonar data and wait %1 minutes, %2 seconds.\n").arg(2).arg(30) +
               QStringLiteral("\n");
    }
    const double s = activity.delayedHeaveSecondsLeft;
    if (s > 0) {
        const int minutes = static_cast<int>(s / 60);
        const int seconds = static_cast<int>(s) % 60;
        return head + QStringLiteral("please wait %1 minutes, %2 seconds.\n").arg(minutes).arg(seconds) + QStringLiteral("\n");
    }
    return QString();
}

QString ConnectionManagementView::_PosPacLoggingWarning() const
{
    if (!m_activitySource || !m_activitySource().posPacLogging) return QString();
    return QStringLiteral("Proceeding will cease current POSPac logging and create a new file.\n") + QStringLiteral("\n");
}

void ConnectionManagementView::_DisconnectSonars()
{
    const QString text = QStringLiteral("All current connections will be closed.\n") + QStringLiteral("\n") +
                         _DelayedHeaveWarning() + _PosPacLoggingWarning() + QStringLiteral("Do you wish to continue?");
    if (_AskQuestion(QStringLiteral("Disconnect from sonar?"), text) != QMessageBox::Abort) emit DisconnectSonars();
}

void ConnectionManagementView::_SetFactoryDefaults()
{
    const QString text = QStringLiteral("All current connections will be closed.\n") + QStringLiteral("\n") +
                         QStringLiteral("The configuration files are about to be removed.\nAfterwards, it might take a "
                                        "couple of seconds to refresh the sonar list.\n") +
                         QStringLiteral("\n") + _DelayedHeaveWarning() + _PosPacLoggingWarning() +
                         QStringLiteral("Do you wish to continue?");
    if (_AskQuestion(QStringLiteral("Remove ini files?"), text) == QMessageBox::Abort) return;
    emit DisconnectSonars();
    for (const QString& file : ListSonarSettingsFiles()) QFile::remove(file);
    QFile::remove(GetSettingsFileName(QStringLiteral("zelkgui")));
    m_model->Clear();
    StopSonarDetection();
    StartSonarDetection();
}

void ConnectionManagementView::_AddSonarManually()
{
    ConnectManuallyDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    QString text = dialog.GetIpAddress();
    text.remove(QLatin1Char(' '));
    // The mask pads groups with zeros ("192.168.001.010"): read each group as a decimal number.
    const QStringList groups = text.split(QLatin1Char('.'));
    QHostAddress address;
    bool valid = groups.size() == 4;
    quint32 number = 0;
    for (const QString& group : groups) {
        bool ok = false;
        const uint value = group.toUInt(&ok, 10);
        if (!ok || value > 255 || group.isEmpty()) valid = false;
        number = (number << 8) | (value & 0xFF);
    }
    if (valid) address = QHostAddress(number);
    if (!valid || address.isNull()) {
        ShowBox(this, QMessageBox::NoIcon, QString(), QStringLiteral("Cannot use the number entered"), QMessageBox::Ok,
                QMessageBox::Ok);
        return;
    }
    m_model->RememberSonars({std::make_shared<SonarInfo>(address.toString())});
    _ProbeAndAddSonar(address);
}

void ConnectionManagementView::_ProbeAndAddSonar(const QHostAddress& address)
{
    // Discovery owns the probe port: a probe of its own now; the reply from the address comes in
    // like any other and is remembered (_OnProbeReply).
    m_probedAddress = address.toString();
    if (m_detector) QMetaObject::invokeMethod(m_detector, "_BroadcastUdpMessage", Qt::QueuedConnection);
}

void ConnectionManagementView::_OnProbeReply(const std::shared_ptr<SonarInfo>& sonar)
{
    if (m_probedAddress.isEmpty() || !sonar || !sonar->HasIpAddress() || sonar->GetIpAddress() != m_probedAddress)
        return;
    m_probedAddress.clear();
    m_model->RememberSonars({sonar});
}

void ConnectionManagementView::_EditSonarName()
{
    const QModelIndex current = m_sonarListView->currentIndex();
    if (!current.isValid()) return;
    m_sonarListView->edit(m_model->index(current.row(), AvailableSonarsModel::NameColumn));
}

void ConnectionManagementView::_RemoveSelectedSonar() { m_model->RemoveSonar(m_sonarListView->currentIndex()); }

void ConnectionManagementView::_ShowContextMenu(const QPoint& position)
{
    QMenu menu(this);
    menu.addAction(QStringLiteral("Show Details"), this, &ConnectionManagementView::_ShowSelectedSonarDetails);
    menu.addAction(QStringLiteral("Remove From List"), this, &ConnectionManagementView::_RemoveSelectedSonar);
    menu.addAction(QStringLiteral("Edit Sonar Name"), this, &ConnectionManagementView::_EditSonarName);
    menu.addAction(QStringLiteral("Restart Sonar"), this, &ConnectionManagementView::_RestartSelectedSonar);
    menu.exec(m_sonarListView->viewport()->mapToGlobal(position));
}

std::shared_ptr<SonarInfo> ConnectionManagementView::_GetSelectedSonar() const
{
    const QModelIndex current = m_sonarListView->currentIndex();
    if (!current.isValid()) return nullptr;
    return m_model->GetSonar(current);
}

void ConnectionManagementView::_ShowSelectedSonarDetails() { _ShowDetails(_GetSelectedSonar()); }

void ConnectionManagementView::_ShowDetails(const std::shared_ptr<SonarInfo>& sonar)
{
    if (!sonar) return;
    const QString program = zelk_gui_facade::VersionWidget::ProgramText();
    const QString sonarBlock = zelk_gui_facade::VersionWidget::SonarText(*sonar);
    QMessageBox box;
    box.setWindowTitle(QStringLiteral("Version %1").arg(QString::fromStdString(GetSoftwareVersion())));
    box.setIcon(QMessageBox::Information);
    box.setWindowIcon(QIcon(Branding::GetWindowIcon()));
    box.setTextFormat(Qt::PlainText);
    box.setText(program + QStringLiteral("\n\n") + sonarBlock);
    box.setStandardButtons(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    QPushButton* copy = box.addButton(QStringLiteral("Copy To Clipboard"), QMessageBox::ResetRole);
    box.exec();
    if (box.clickedButton() == copy) {
        ConnectionManagementViewLog().info("Copying version information to clipboard");
        QApplication::clipboard()->setText(program + QStringLiteral("\n") + sonarBlock);
    }
}

void ConnectionManagementView::_RestartSelectedSonar()
{
    const auto sonar = _GetSelectedSonar();
    if (!sonar) return;
    // The row of this sonar, not the one current after the wait: the user may have moved on.
    const QString sonarId = sonar->GetSonarId();
    if (!_RebootSonar(sonar->GetIpAddress())) return;
    sonar->online = false;
    const bool stored = m_model->IsStored(sonarId);
    for (int row = 0; row < m_model->rowCount(); ++row) {
        const QModelIndex index = m_model->index(row, 0);
        const auto listed = m_model->GetSonar(index);
        if (listed && listed->GetSonarId() == sonarId) {
            m_model->RemoveSonar(index);
            break;
        }
    }
    if (stored)
        m_model->RememberSonars({sonar});
    else
        m_model->AddSonar(sonar);
}

bool ConnectionManagementView::_RebootSonar(const QString& ipAddress)
{
    ConnectionManagementViewLog().info("ConnectionManagementView::_RebootSonar; IP = %s", ipAddress.toUtf8().constData());
    QApplication::setOverrideCursor(Qt::WaitCursor);
    bool cursorSet = true;
    auto telnet = std::make_unique<QtTelnet>();
    QString reply;
    QElapsedTimer timer;
    bool sent = false;
    bool finished = false;
    bool asking = false;  // the box's own event loop delivers more messages: one box only
    timer.start();

    QtTelnet* client = telnet.get();
    connect(client->tcpSocket(), &QTcpSocket::connected, client,
            [] { ConnectionManagementViewLog().info("ConnectionManagementView::_RebootSonar Telnet Connected"); }, Qt::DirectConnection);
    connect(client->tcpSocket(), &QTcpSocket::disconnected, client, [&finished] {
        ConnectionManagementViewLog().info("ConnectionManagementView::_RebootSonar Telnet Disconnected");
        finished = true;
    }, Qt::DirectConnection);
    connect(client, &QtTelnet::message, client, [&](const QString& data) {
        if (cursorSet) {
            QApplication::restoreOverrideCursor();
            cursorSet = false;
        }
        QString text = data;
        text.remove(QLatin1Char('\r'));
        text.remove(QChar(7));
        if (text == QString(QChar(8))) return;
        if (text.startsWith(QLatin1Char('\n'))) text.remove(0, 1);
        if (asking || finished) return;
        reply += text;
        const int kReplyCap = 64 * 1024;  // a head that talks on without the banner
        if (reply.size() > kReplyCap) reply = reply.right(kReplyCap);
        const QString banner = QStringLiteral("the humble shell");
        const int at = reply.indexOf(banner);
        if (at < 0) return;
        reply = reply.mid(at + banner.size());
        asking = true;
        QMessageBox box(QMessageBox::Information, QStringLiteral("Are You Sure You Want To Reboot The Sonar ?"),
                        QStringLiteral("Ready to reboot.\n\n"), QMessageBox::Ok | QMessageBox::Abort);
        box.setDefaultButton(QMessageBox::Ok);
        const int answer = box.exec();
        timer.restart();
        if (answer == QMessageBox::Ok && client->isConnectionOpen()) {
            ConnectionManagementViewLog().info("ConnectionManagementView::_RebootSonar Sending reboot command");
            client->sendData(QStringLiteral("reboot\r\n"));
            client->sendData(QStringLiteral("\r\n"));
            client->tcpSocket()->flush();
            QThread::msleep(static_cast<unsigned long>(m_rebootTimings.afterCommandMs));
            sent = true;
        }
        finished = true;
    }, Qt::DirectConnection);

    ConnectionManagementViewLog().info("ConnectionManagementView::_RebootSonar Attempting to connect telnet");
    client->openConnection(ipAddress, 23);
    while (timer.elapsed() < m_rebootTimings.replyWindowMs)
        QCoreApplication::processEvents(QEventLoop::AllEvents, std::min(1000, m_rebootTimings.replyWindowMs));
    QCoreApplication::processEvents(QEventLoop::AllEvents, m_rebootTimings.finalWaitMs);

    ConnectionManagementViewLog().info("ConnectionManagementView::_RebootSonar Finished, reboot %s", sent ? "successful" : "unsuccessful");
    if (!finished) ConnectionManagementViewLog().info("Timed out");
    ConnectionManagementViewLog().info("Sonar reply: %s", reply.toUtf8().constData());
    if (cursorSet) QApplication::restoreOverrideCursor();
    client->disconnect(this);
    client->tcpSocket()->disconnect();
    client->disconnect();
    return sent;
}

namespace {

QString SimulatorPartNumber()
{
    return QString::fromLatin1(sonar_models::PartNumberText(sonar_models::DefaultBathyModel())) + QStringLiteral("-x");
}

const QString kSimulatorSerial = QStringLiteral("Bathy Simulator");

}  // namespace

QString ConnectionManagementView::SimulatorReply()
{
    return QStringLiteral("<zelk><partno>") + SimulatorPartNumber() + QStringLiteral("</partno><serial>") +
           kSimulatorSerial + QStringLiteral("</serial></zelk>");
}

void ConnectionManagementView::_ToggleSimulator()
{
    if (IsSimulatorRunning()) {
        _StopSimulator();
        m_sonarSimulator->setText(QStringLiteral("Start Simulator"));
        return;
    }
    if (_StartSimulator()) m_sonarSimulator->setText(QStringLiteral("Stop Simulator"));
}

bool ConnectionManagementView::_StartSimulator()
{
    _StopSimulator();
    const QString folder = GetEmulatorFolder();
    m_virloProcess = new QProcess;
    m_virloProcess->setWorkingDirectory(folder);
    m_virloProcess->setProgram(folder + QStringLiteral("virlo"));
    m_virloProcess->setArguments({QStringLiteral("-r"), SimulatorReply(), QStringLiteral("-R"), QStringLiteral("0")});

    // The head server binds to loopback unless the settings name another address.
    const QString bindAddress =
        ReadSetting(QStringLiteral("Simulator"), QStringLiteral("bind_address"), QStringLiteral("127.0.0.1")).toString();
    const QString device = EnsureFolder(folder + QStringLiteral("device/"));
    _SeedSimulatorRegisters(device);
    // The head's first settings, as a first connection takes them, with the host clock's time.
    if (!zelk_gui_facade::SeedSimulatedHead(SimulatorPartNumber(), kSimulatorSerial))
        ConnectionManagementViewLog().error("Simulator: the first settings of %s_%s could not be stored",
                    SimulatorPartNumber().toUtf8().constData(), kSimulatorSerial.toUtf8().constData());
    m_kestroProcess = new QProcess;
    m_kestroProcess->setWorkingDirectory(folder);
    m_kestroProcess->setProgram(folder + QStringLiteral("kestro"));
    // Time source 8 ("Free run") follows the host clock: a PC has no IRIG-B signal.
    m_kestroProcess->setArguments({QString(), QStringLiteral("-D"), device, QStringLiteral("-L"),
                                   GetLogsFolder() + QStringLiteral("kestro.log"), QStringLiteral("-B"), bindAddress,
                                   QStringLiteral("-t"), QStringLiteral("8")});

    QString failure;
    for (QProcess* process : {m_virloProcess, m_kestroProcess}) {
        process->setProcessChannelMode(QProcess::ForwardedChannels);
        process->start(QIODevice::ReadWrite);
        if (!process->waitForStarted(5000)) {
            failure = process->program() + QStringLiteral(": ") + process->errorString();
            break;
        }
    }
    if (failure.isEmpty()) return true;
    ConnectionManagementViewLog().error("Simulator not started: %s", failure.toUtf8().constData());
    _StopSimulator();
    ShowBox(this, QMessageBox::Critical, QStringLiteral("Sonar simulator"),
            QStringLiteral("The simulator could not be started.\n\n") + failure, QMessageBox::Ok, QMessageBox::Ok);
    return false;
}

bool ConnectionManagementView::eventFilter(QObject* watched, QEvent* event)
{
    // Polish and StyleChange come after the style set its sizes.
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        if (auto* button = qobject_cast<QPushButton*>(watched))
            _FitButtonText(button);
    return QWidget::eventFilter(watched, event);
}

void ConnectionManagementView::_FitButtonText(QPushButton* button)
{
    QStringList texts{button->text()};
    if (button == m_sonarSimulator)
        texts = QStringList{QStringLiteral("Start Simulator"), QStringLiteral("Stop Simulator")};
    int width = button->sizeHint().width();
    for (const QString& t : texts)
        // The style sheet's padding (6 px a side) and border, and a little room.
        width = std::max(width, button->fontMetrics().horizontalAdvance(t) + 2 * (6 + 1) + 8);
    if (button->minimumWidth() != width)
        button->setMinimumWidth(width);
}

// The reset registers a booted head shows; without them the simulator's log reports errors.
void ConnectionManagementView::_SeedSimulatorRegisters(const QString& device)
{
    const QString registers = device + QStringLiteral("sys/kernel/debug/blackfin/System Reset and Interrupt Control Registers/");
    if (!QDir().mkpath(registers)) {
        ConnectionManagementViewLog().warn("Simulator registers not seeded: %s cannot be made", registers.toUtf8().constData());
        return;
    }
    for (const QString& name : {QStringLiteral("SYSCR"), QStringLiteral("SWRST")}) {
        QFile file(registers + name);
        if (file.exists())
            continue;
        if (!file.open(QIODevice::WriteOnly) || file.write("0\n") != 2)
            ConnectionManagementViewLog().warn("Simulator register %s not seeded: %s", name.toUtf8().constData(),
                       file.errorString().toUtf8().constData());
    }
}

void ConnectionManagementView::_StopSimulator()
{
    for (QProcess** process : {&m_virloProcess, &m_kestroProcess}) {
        if (!*process) continue;
        if ((*process)->state() != QProcess::NotRunning) {
            (*process)->kill();
            (*process)->waitForFinished(5000);
        }
        delete *process;
        *process = nullptr;
    }
}

#include "moc_ConnectionManagementView.cpp"
