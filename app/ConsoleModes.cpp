/*
 * Runs the program without windows, in one of two ways. The headless mode turns a settings file
 * name into a sonar id, loads the stored connection data, connects passively and then lives in the
 * event loop, where facade signals raise the ping count and a timer prints it. The grid mode opens
 * a recording and hands it to PardoProcessor together with itself as the provider of the grid
 * branch. The grids of that branch reach the database through m_writer, and the outcome becomes
 * the exit code.
 */
#include "app/ConsoleModes.h"

#include "Engine/ConnectionStatus.h"
#include "Engine/SonarInfo.h"
#include "Engine/SonarInfoManager.h"
#include "RecordedSession/ZelkFileDecorator.h"
#include "facade/BathyVeduru.h"
#include "facade/Veduru.h"
#include "facade/api/GUIProtege.h"
#include "facade/api/UserNotice.h"
#include "facade/api/VeduruHints.h"
#include "machines/Branches.h"
#include "remote/PardoProcessor.h"
#include "remote/nodes/GridGenerator.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTimer>

#include <log4cpp/Category.hh>

#include <cstdio>
#include <functional>
#include <mutex>
#include <sstream>

namespace {

log4cpp::Category& HeadlessLog() { return log4cpp::Category::getInstance("HeadlessMode"); }
log4cpp::Category& PardoLog() { return log4cpp::Category::getInstance("PardoProcessingMode"); }

// Flushed on each call because stdout is usually block buffered when it is a pipe; a program
// reading the output would otherwise see the lines late.
void Print(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fflush(stdout);
}

const char kSettingsPrefix[] = "settings_sonarid_";

}  // namespace

// ---- headless

HeadlessMode::HeadlessMode(const QStringList& arguments, int pingReportMs)
    : m_arguments(arguments), m_pingReportMs(pingReportMs)
{
}

// The timer has no parent, so it is deleted by hand, and before the facade, so that no report can
// fire during the teardown.
HeadlessMode::~HeadlessMode()
{
    delete m_pingTimer;
    m_veduru.reset();
}

QString HeadlessMode::SonarIdFromFileName(const QString& fileName)
{
    // What is left after removing prefix and extension is the id: "settings_sonarid_42.ini" gives
    // "42". "settings_sonarid_.ini" gives an empty id, which Run() rejects just like a name
    // without the prefix.
    if (!fileName.contains(QLatin1String(kSettingsPrefix)))
        return QString();
    QString id = fileName;
    id.remove(QLatin1String(kSettingsPrefix));
    id.remove(QStringLiteral(".ini"));
    return id;
}

int HeadlessMode::Run()
{
    Print(QStringLiteral("Starting\n\n"));
    // No dialogs here: a notice is printed on the console and logged as without a handler.
    zelk_gui_facade::SetUserNoticeHandler([](const zelk_gui_facade::UserNotice& notice) {
        Print(notice.title + QStringLiteral(": ") + notice.text + QStringLiteral("\n"));
        log4cpp::Category& log = log4cpp::Category::getInstance("UserNotice");
        (notice.error ? log.errorStream() : log.warnStream()) << notice.title.toStdString() << ": "
                                                              << notice.text.toStdString();
    });
    zelk_gui_facade::PostLastRunSettingsSaveFailures();
    auto request = std::make_shared<ConnectionRequest>();

    const int at = m_arguments.indexOf(QStringLiteral("-headless"));
    // The name must follow the switch. With "zelkgui -headless", at is 1 and the size is 2, so 1 +
    // 1 >= 2 ends the run.
    if (at < 0 || at + 1 >= m_arguments.size()) {
        Print(QStringLiteral("No ini file name specified\n"));
        return -1;
    }
    const QString fileName = m_arguments.at(at + 1);
    m_sonarId = SonarIdFromFileName(fileName);

    auto info = std::make_shared<SonarInfo>();
    // The order matters: the store is asked only for a non-empty id, and the address is looked at
    // only after a successful read. The file name serves just to get the id; the path itself is
    // not passed on.
    if (m_sonarId.isEmpty() || !SonarInfoManager::ReadSonarInfo(m_sonarId, info.get()) || !info->HasIpAddress()) {
        Print(QStringLiteral("Sonar Settings (") + fileName + QStringLiteral(") don't exist or are not valid, exiting"));
        std::fputs("\n", stdout);
        std::fflush(stdout);
        return -1;
    }
    info->SetPrivilege(0);
    request->SetPrimary(info);
    request->SetPassiveConnection(true);

    // Made only once the arguments hold: the heads the window reconnects to are not the console's.
    m_veduru = std::make_shared<zelk_gui_facade::Veduru>();
    m_veduru->SetRemembersLastUsedSonars(false);

    // Connected before Connect() is called, so that changes reported during the call are not
    // missed. The facade is also the context object, which ends the connection with it.
    QObject::connect(m_veduru.get(), &zelk_gui_facade::IVeduruSignals::VeduruChanged, m_veduru.get(),
                     [this](zelk_gui_facade::VeduruHint hint) {
                         if (hint.Has(1))
                             _OnVeduruChanged();
                     });
    m_veduru->Connect(request);
    // Picks up proteges that are already there when Connect() returns, without waiting for the
    // next hint.
    _OnVeduruChanged();

    m_pingTimer = new QTimer();
    QObject::connect(m_pingTimer, &QTimer::timeout, [this] { _ReportPings(); });
    m_pingTimer->start(m_pingReportMs);
    const int result = QCoreApplication::exec();
    m_pingTimer->stop();
    return result;
}

void HeadlessMode::_OnVeduruChanged()
{
    if (!m_veduru)
        return;
    for (const zelk_gui_facade::GUIProtege& protege : m_veduru->GetProteges()) {
        if (protege.mode != zelk_gui_facade::Bathy)
            continue;
        // This method runs for many hints, and a second connection to the same protege would count
        // each image change twice. The id is remembered only once its bathymetry facade was
        // obtained, so a null result is tried again at the next change.
        if (protege.id != m_watchedProtege) {
            if (const auto bathy = m_veduru->GetBathyVeduru(protege.id)) {
                m_watchedProtege = protege.id;
                QObject::connect(bathy.get(), &zelk_gui_facade::IVeduruSignals::BathyChanged, m_veduru.get(),
                                 [this](zelk_gui_facade::BathyHint hint) {
                                     if (hint.Has(zelk_gui_facade::BathyHint::ImageInfoChanged))
                                         ++m_pings;
                                 });
            }
        }
        // The message appears once per run. The loop goes on instead of returning, since later
        // proteges still have to pass the watch step above.
        if (m_connectedShown)
            continue;
        for (const auto& sonar : protege.sonars) {
            // Connected once the control and bathymetry links are up.
            if (sonar.second && sonar.second->control.state == SocketState::Connected &&
                sonar.second->bathymetry.state == SocketState::Connected) {
                m_connectedShown = true;
                Print(QStringLiteral("Connected: ") + m_sonarId + QStringLiteral("\n"));
                HeadlessLog().info("Connected: %s", m_sonarId.toStdString().c_str());
                break;
            }
        }
    }
}

// Prints the running total, not the pings since the last line: 20 pings in each of two intervals
// give "Pings: 20" and then "Pings: 40".
void HeadlessMode::_ReportPings() { Print(QStringLiteral("Pings: %1\n").arg(m_pings)); }

// ---- grid mode

PardoProcessArguments ParsePardoProcessArguments(QStringList arguments)
{
    PardoProcessArguments result;
    const int at = arguments.indexOf(QStringLiteral("-pardo_process"));
    // Counts the switch and its value: for "zelkgui -pardo_process" the difference is 2 - 1 = 1,
    // so the result goes back with success still false.
    if (at < 0 || arguments.size() - at < 2) {
        PardoLog().error("Path to file needed");
        return result;
    }
    result.path = arguments.at(at + 1);
    const int size = arguments.indexOf(QStringLiteral("-grid_size"));
    // A missing or unreadable size is logged but is no failure. "-grid_size 0.25" sets 0.25, while
    // "-grid_size abc" keeps the default of 0.5.
    if (size >= 0) {
        if (size + 1 >= arguments.size()) {
            PardoLog().info("-grid_size parameter given but no value, using default");
        } else {
            bool ok = false;
            const double value = arguments.at(size + 1).toDouble(&ok);
            if (!ok) {
                PardoLog().info("Not able to parse grid size parameter, using default");
            } else {
                std::ostringstream text;
                text << "Using grid size: " << value;
                PardoLog().info(text.str());
                result.binSize = value;
            }
        }
    }
    result.success = true;
    return result;
}

QString GridLineNameOf(const QString& recordingPath)
{
    // Searched in the whole path, so a folder name can match first: "/data/2021-03-04-10_20_30/a"
    // gives "2021-03-04-10_20_30". The static pattern is built once.
    static const QRegularExpression pattern(
        QStringLiteral("[0-9]{4}-[0-9]{2}-[0-9]{2}-[0-9]{2}_[0-9]{2}_[0-9]{2}"));
    const QRegularExpressionMatch match = pattern.match(recordingPath);
    return match.hasMatch() ? match.captured(0) : QStringLiteral("Unknown");
}

PardoProcessingMode::PardoProcessingMode(const QString& recordingPath, double binSize)
    : m_recordingPath(recordingPath), m_binSize(binSize)
{
    // The console is the terminal that started the program.
    Print(QStringLiteral("Starting\n\n"));
    PardoLog().info("Starting\n");
}

PardoProcessingMode::~PardoProcessingMode() = default;

int PardoProcessingMode::Run()
{
    PardoProcessor processor(this);
    auto reader = std::make_unique<ZelkFileDecorator>();
    bool opened = false;
    // An exception and a plain false both leave opened false and share the exit below; the
    // exception only adds its text to the log.
    try {
        opened = reader->Open(m_recordingPath.toStdString(), true);
    } catch (const std::exception& e) {
        PardoLog().error("Opening %s: %s", m_recordingPath.toStdString().c_str(), e.what());
    }
    if (!opened) {
        PardoLog().error("Unable to open file: " + m_recordingPath.toStdString());
        return -1;
    }
    // The processor owns the reader from here on; the local pointer is null afterwards.
    processor.SetFile(std::move(reader));
    processor.SetBinSize(m_binSize);
    if (!processor.Process()) {
        PardoLog().error("File processing failed");
        return -1;
    }
    // Success only with every grid in the database.
    QString failure;
    // Process() returning true is not enough. Failed chunks are checked first, so their error text
    // takes precedence over the message about zero records.
    if (processor.GetFailedChunks() > 0)
        failure = processor.GetError();
    else if (processor.GetProcessedCount() == 0)
        failure = QStringLiteral("0 bathymetry records were processed");
    if (!failure.isEmpty()) {
        PardoLog().error("File processing failed: " + failure.toStdString());
        Print(QStringLiteral("File processing failed: ") + failure + QStringLiteral("\n"));
        return -1;
    }
    PardoLog().info("File processing finished");
    return 0;
}

std::unique_ptr<GridGeneratorBranch> PardoProcessingMode::GetGridGeneratorBranch(const GridGeneratorParams& params)
{
    // The parameters arrive const, so a copy is completed in steps: the name must be set before
    // CreateGridLine() receives it, and the line id exists only after that call.
    GridGeneratorParams copy = params;
    copy.name = GridLineNameOf(m_recordingPath).toStdString();
    const int id = m_writer.CreateGridLine(copy);
    // Nothing may be written under the id -1: the run ends before gridding.
    if (id == -1) {
        m_lineFailed = true;
        PardoLog().error("Failed creating new DB grid line for " + copy.name);
        return nullptr;
    }
    copy.grid_line_id = id;
    // The blocking connection below needs the node on a thread other than the writer's, or the
    // first grid would deadlock. The writer's thread must also keep handling events while grids
    // are made, because the slot runs there.
    copy.own_thread = true;
    std::unique_ptr<GridGeneratorBranch> branch;
    try {
        branch = std::make_unique<GridGeneratorBranch>(copy);
    } catch (const std::exception& e) {
        PardoLog().error(std::string("Unable to start grid generation: ") + e.what());
        return nullptr;
    }
    // Qt can carry an argument across threads in a queued call only if its type is registered.
    // Once per process is enough, however many branches are made.
    static std::once_flag registered;
    std::call_once(registered, [] {
        qRegisterMetaType<std::shared_ptr<Grid>>("std::shared_ptr<Grid>");
        qRegisterMetaType<std::function<void()>>("std::function<void ()>");
        qRegisterMetaType<std::function<void(std::string)>>("std::function<void (std::string)>");
    });
    // The grid node's thread waits until the writer has stored each grid.
    QObject::connect(branch->GetGridGeneratorNode(), &GridGeneratorNode::GridReady, &m_writer,
                     &PostgresWriter::OnGridReady, Qt::BlockingQueuedConnection);
    return branch;
}
