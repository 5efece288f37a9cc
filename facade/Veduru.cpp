/*
 * Keeps the open sonars and recordings of the program and says which one is selected. Each opening
 * makes a protege, builds a bathymetric, forward-looking or playback sub-facade for it, files that
 * in the map of its kind under the protege's id, adds the protege to the registry and ends in
 * Select. Select aims the long-lived forwarders at the chosen sub-facade, and the feature getters
 * hand out those forwarders according to the map that holds the current id. Closing takes an entry
 * out of map and registry and passes the selection on. Listeners learn of all this through
 * ProtegesChanged, which _ProtegesChanged sends together with a fresh snapshot that later relays
 * are compared with.
 */
#include "facade/Veduru.h"

#include "Engine/SonarInfo.h"
#include "Engine/SonarInfoManager.h"
#include "RecordedSession/RecordingInfo.h"
#include "machines/SonarDataMachine.h"
#include "SettingsPanelControls/PeripheralControl/IRotator.h"
#include "facade/BathyVeduru.h"
#include "facade/SelectedBathyVeduru.h"
#include "facade/SubFacadeParts.h"
#include "facade/api/DetectionVeduru.h"
#include "facade/api/SideLobeVeduru.h"
#include "remote/nodes/IBranchProvider.h"
#include "facade/api/UserNotice.h"
#include "services/SettingsKeys.h"
#include "services/SettingsStore.h"
#include "services/SonarModelCatalogue.h"
#include "services/SonarSettingsSets.h"

#if ZELK_FACADE_HAS_FWD
#include "facade/FWDVeduru.h"
#include "facade/MultiFWDVeduru.h"
#include "facade/SelectedFWDVeduru.h"
#endif
#if ZELK_FACADE_HAS_PLAYBACK
#include "facade/PlaybackVeduru.h"
#include "facade/SelectedPlaybackVeduru.h"
#endif
#if ZELK_FACADE_HAS_WEBSERVICE
#include "facade/api/LiveVeduruEntries.h"
#include "remote/BranchProviderProxy.h"
#include "remote/WebService.h"
#endif

#include <QDir>
#include <QFileInfo>

#include <log4cpp/Category.hh>

#include <climits>
#include <exception>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& VeduruLog() { return log4cpp::Category::getInstance("Veduru"); }

// Model kinds of the catalogue.
constexpr int kBathyKind = 0;
// Connect and _ConnectSonar branch on these two values; a request of any other kind makes no
// sub-facade.
constexpr int kFWDKind = 1;

// The article is part of the returned text, because the notices put it straight before "model" or
// "sonar".
QString KindName(int kind)
{
    switch (kind) {
    case kBathyKind:
        return QStringLiteral("a bathymetric");
    case kFWDKind:
        return QStringLiteral("a forward-looking");
    default:
        return QStringLiteral("an unknown");
    }
}

// A head whose record replaced a stored one of another part number (the connection list found it
// reporting another model) gets its own settings, never the former record's: says which.
void TellSettingsOfReportedModel(SonarInfo& head)
{
    // Empty for a head that did not change its model, which then gets no notice.
    if (head.replacedPartNumber.isEmpty())
        return;
    const QString part = head.GetPartNumber();
    const int kind = head.GetModelKind();
    // Looked up under the id the head has now, so it tells whether the reported model has settings
    // of its own, not whether the former one had.
    const bool stored = SonarSettingsHaveConfig(head.GetSonarId());
    UserNotice notice;
    notice.title = QStringLiteral("Sonar model changed");
    // All values go into one arg call: Qt then replaces the markers in a single pass, so a percent
    // sign inside a value is not taken for a marker. %5 appears twice and gets the former part
    // number both times.
    notice.text = QStringLiteral("The sonar at %1 (serial %2) now reports part number %3, %4 model; it was known as "
                                 "%5, %6 model. The settings stored for %5 are not applied: ")
                      .arg(head.GetIpAddress(), head.GetValue(SonarInfo::Serial), part, KindName(kind),
                           head.replacedPartNumber, KindName(GetModelKind(head.replacedPartNumber)));
    notice.text += stored ? QStringLiteral("it runs with its own stored settings.")
                          : QStringLiteral("it runs with the factory settings of %1 sonar, its time source kept.")
                                .arg(KindName(kind));
    VeduruLog().info("%s", notice.text.toUtf8().constData());
    // Said once: the head has settings of its own from now on.
    head.replacedPartNumber.clear();
    PostUserNotice(notice);
}

}  // namespace

// The forwarders are made once and live as long as this object; Select only re-aims them. The
// rotator comes before the web service and the proxy, since both are given its raw pointer.
Veduru::Veduru()
    : IVeduruSignals(nullptr),
      IDetectionVeduru(this),
      ISideLobeVeduru(this),
      IPlaybackVeduru(this),
      IFWDVeduru(this),
      IBathyVeduru(this),
      IDeveloperVeduru(this),
      IPredefinedVeduru(this),
      ITVGVeduru(this),
      ITXVeduru(this),
      ITimeTraceVeduru(this)
{
    m_selectedBathy = std::make_shared<SelectedBathyVeduru>();
#if ZELK_FACADE_HAS_FWD
    m_selectedFWD = std::make_shared<SelectedFWDVeduru>();
#endif
#if ZELK_FACADE_HAS_PLAYBACK
    m_selectedPlayback = std::make_shared<SelectedPlaybackVeduru>();
#endif
    m_rotator = CreateRotator(ReadRotatorConfig());
#if ZELK_FACADE_HAS_WEBSERVICE
    // Made before the web service, which takes it by reference, and kept even when the service
    // fails to start, because _ConnectBathy inserts into it either way.
    m_liveEntries = std::make_shared<LiveVeduruEntries>();
    // A failed start is logged and leaves m_webService null; the rest of the facade works on
    // without it.
    try {
        m_webService = std::make_shared<WebService>(*m_liveEntries, m_rotator.get());
    } catch (const std::exception& e) {
        VeduruLog().error("The web service could not be started: %s", e.what());
    }
    // Receives a null web service pointer when the start above failed.
    m_proxy = std::make_shared<BranchProviderProxy>(m_webService.get(), m_rotator.get());
#endif
}

// Takes things down against their dependencies: users of raw pointers go before what they point
// to. The resets also compile in builds without some parts, where those pointers are simply null.
Veduru::~Veduru()
{
    // Has to come before CloseAll, which empties the registry that the last used sonars are read
    // from.
    _SaveLastUsedSonars();
    CloseAll();
    // The sub-facades are closed by now; proxy and web service go before the rotator whose raw
    // pointer they were given.
    m_proxy.reset();
    m_webService.reset();
    m_rotator.reset();
    m_selectedPlayback.reset();
    m_selectedFWD.reset();
    m_selectedBathy.reset();
    m_playback.clear();
    m_fwd.clear();
    m_bathy.clear();
}

// Connects the linked pair or the primary head first, then each unlinked head on its own, and
// returns the number of unlinked heads. A bathymetric pair with two unlinked heads makes three
// connections and returns 2. A result of 0 is no sign of failure: a single head or a lone pair
// gives it too. Each connection selects its protege, so the last one made ends up current.
int Veduru::Connect(std::shared_ptr<ConnectionRequest> request)
{
    if (!request)
        return 0;
    // Refused before anything is touched, as the id counter cannot go past INT_MAX.
    if (m_registry.lastId == INT_MAX) {
        VeduruLog().error("Connect: the protege ids are used up; nothing connected");
        return 0;
    }
    // A pair goes to a single call, so that both heads are handled together; everything else is
    // sorted by model kind in _ConnectSonar.
    if (request->IsPair(kBathyKind))
        _ConnectBathy(request->PairOnly(kBathyKind));
    else if (request->IsPair(kFWDKind))
        _ConnectMultiFWD(request->PairOnly(kFWDKind));
    else
        _ConnectSonar(request->PrimaryOnly());
    for (unsigned i = 0; i < request->UnlinkedCount(); ++i)
        _ConnectSonar(request->UnlinkedOnly(i));
    // After the machines took their records (they decide by them which settings they apply).
    for (const std::shared_ptr<SonarInfo>& head : request->GetAllSonars())
        if (head)
            TellSettingsOfReportedModel(*head);
    return static_cast<int>(request->UnlinkedCount());
}

// Sorts a request by the model kind it reports. A null request is ignored here, which _ConnectFWD
// relies on, as it does not check again.
void Veduru::_ConnectSonar(const std::shared_ptr<ConnectionRequest>& request)
{
    if (!request)
        return;
    switch (request->GetModelKind()) {
    case kBathyKind:
        _ConnectBathy(request);
        break;
    case kFWDKind:
        _ConnectFWD(request);
        break;
    default:
        break;
    }
}

// Makes the sub-facade for one bathymetric head or a linked pair; a pair shares one protege here,
// unlike a forward-looking pair. The order matters: handler, connection, map, signal relays,
// registry, and Select last.
void Veduru::_ConnectBathy(const std::shared_ptr<ConnectionRequest>& request)
{
    if (!request)
        return;
    // Falls back to the first head when the request names no primary. It may still be null, and
    // then the rotator steps here and below are skipped.
    const std::shared_ptr<SonarInfo> primary = request->GetPrimary() ? request->GetPrimary() : request->GetFirstSonar();
    // Gives the record the rotator's present state before connecting; the callback registered
    // further down follows later changes.
    if (primary && m_rotator)
        primary->rotatorFlag = m_rotator->GetState().connected;
    std::shared_ptr<GUIProtege> protege = m_registry.NewProtege();
    if (!protege) {
        VeduruLog().error("Connect: no protege left for the bathymetric sonar; nothing connected");
        return;
    }
    // Stays null in a build without the web service.
    IBranchProvider* provider = nullptr;
#if ZELK_FACADE_HAS_WEBSERVICE
    provider = m_proxy.get();
#endif
    auto veduru = std::make_shared<BathyVeduru>(protege, provider);
    // False for a pair. It decides in _OnHeadReportsOtherModel whether the head may be closed and
    // connected again as another model, which would take the second head down with it.
    const bool alone = request->GetAllSonars().size() == 1;
    const int protegeId = protege->id;
    // Set before Connect, so that a report arriving while the connection is being made finds its
    // handler. It captures the id instead of the sub-facade, which would otherwise hold a
    // reference to itself.
    veduru->SetOtherModelHandler([this, protegeId, alone](std::shared_ptr<SonarInfo> record, QString part, QString serial) {
        _OnHeadReportsOtherModel(protegeId, record, part, serial, alone);
    });
    veduru->Connect(request);
    m_bathy[protege->id] = veduru;

    // Sub-facade changes reach the top-level listeners only when they alter the protege list;
    // _RelayIfProtegesDiffer drops the others unless the connection itself changed.
    connect(veduru.get(), &IVeduruSignals::BathyChanged, this, [this](BathyHint hint) {
        if (hint.Has(3))
            _RelayIfProtegesDiffer(hint.Has(BathyHint::ConnectionChanged));
    });
#if ZELK_FACADE_HAS_WEBSERVICE
    m_liveEntries->Insert(veduru->GetLiveEntry());
    if (m_webService) {
        // Queued, so the web service does its work from the event loop and not inside the
        // sub-facade's emit.
        connect(veduru.get(), &IVeduruSignals::BathyChanged, m_webService.get(), &WebService::OnBathyChanged,
                Qt::QueuedConnection);
        connect(veduru.get(), &IVeduruSignals::TXChanged, m_webService.get(), &WebService::OnTxChanged,
                Qt::QueuedConnection);
    }
#endif
    if (m_rotator && primary) {
        // Runs on the rotator's thread: it touches the description's flag alone.
        std::weak_ptr<SonarInfo> weak = primary;
        // The weak pointer keeps the callback from prolonging the record's life; once the record
        // is gone, the callback does nothing.
        m_rotator->AddStateCallback([weak](const Rotator::State& state) {
            if (const std::shared_ptr<SonarInfo> info = weak.lock()) {
                if (info->rotatorFlag != state.connected)
                    info->rotatorFlag = state.connected;
            }
        });
    }
    // Must precede Select, which makes an id current only if the registry can find it.
    m_registry.proteges.push_back(protege);
    Select(protege->id);
}

// Connects a single forward-looking head; pairs go through _ConnectMultiFWD. In a build without
// this part it only logs an error.
void Veduru::_ConnectFWD(const std::shared_ptr<ConnectionRequest>& request)
{
#if ZELK_FACADE_HAS_FWD
    std::shared_ptr<GUIProtege> protege = m_registry.NewProtege();
    if (!protege) {
        VeduruLog().error("Connect: no protege left for the forward-looking sonar; nothing connected");
        return;
    }
    auto veduru = std::make_shared<FWDVeduru>(protege);
    const int protegeId = protege->id;
    // The last argument is a fixed true because this path serves one head, so closing its protege
    // disturbs no other.
    veduru->SetOtherModelHandler([this, protegeId](std::shared_ptr<SonarInfo> record, QString part, QString serial) {
        _OnHeadReportsOtherModel(protegeId, record, part, serial, true);
    });
    veduru->Connect(request);
    m_fwd[protege->id] = veduru;
    _WatchFWD(veduru);
    m_registry.proteges.push_back(protege);
    Select(protege->id);
#else
    (void)request;
    VeduruLog().error("Connect: this build has no forward-looking sub-facade");
#endif
}

// Answers a head that turns out to be another model than it was connected as. One of a pair is
// only reported to the user. A head on its own is closed and connected again under the reported
// part number, which may lead to a sub-facade of the other kind: connected as bathymetric and
// reporting a forward-looking part, it comes back through _ConnectFWD.
void Veduru::_OnHeadReportsOtherModel(int protegeId, const std::shared_ptr<SonarInfo>& record, const QString& part,
                                      const QString& serial, bool alone)
{
    if (!record)
        return;
    const QString reported = ShortSonarPartNumber(part);
    VeduruLog().warn("The sonar at %s reports part number %s, not %s", record->GetIpAddress().toUtf8().constData(),
                     reported.toUtf8().constData(), record->GetPartNumber().toUtf8().constData());
    if (!alone) {
        UserNotice notice;
        notice.title = QStringLiteral("Sonar model changed");
        notice.text = QStringLiteral("The sonar at %1 reports part number %2, %3 model; it was connected as %4. Nothing "
                                     "was sent to it: connect it on its own to run it as the model it reports.")
                          .arg(record->GetIpAddress(), reported, KindName(GetModelKind(reported)),
                               record->GetPartNumber());
        PostUserNotice(notice);
        // The pair stays connected as it is; only the notice goes out.
        return;
    }
    // The same head (address and serial of the record) as the model it reports.
    if (!serial.isEmpty() && serial != record->GetValue(SonarInfo::Serial))
        VeduruLog().info("Its welcome names serial %s; the record's %s is kept", serial.toUtf8().constData(),
                         record->GetValue(SonarInfo::Serial).toUtf8().constData());
    // Works on a copy, as the old sub-facade goes on with the record until the queued close runs.
    auto head = std::make_shared<SonarInfo>(*record);
    head->SetValue(SonarInfo::PartNumber, reported);
    // Marks the head for TellSettingsOfReportedModel, which Connect calls at its end and which
    // clears the mark again.
    head->replacedPartNumber = record->GetPartNumber();
    // Known from now on under the model it reports (the automatic start finds it next time).
    if (IsSafePathComponent(head->GetSonarId()))
        SonarInfoManager::SyncSonarInfo(head);
    auto request = std::make_shared<ConnectionRequest>();
    request->SetPrimary(head);
    // Not from inside the sub-facade that reported it.
    QMetaObject::invokeMethod(
        this,
        [this, protegeId, request] {
            // Close comes first, so the old connection to the head is given up before the new one
            // is opened. Being queued on this object, the call is dropped if the facade is
            // destroyed before it runs.
            Close(protegeId);
            Connect(request);
        },
        Qt::QueuedConnection);
}

// Gives each head of the pair its own protege and sub-facade, and selects the first. Maps and
// registry are touched only once both halves exist, so a failure leaves no half pair behind.
void Veduru::_ConnectMultiFWD(const std::shared_ptr<ConnectionRequest>& request)
{
#if ZELK_FACADE_HAS_FWD
    if (!request)
        return;
    std::shared_ptr<GUIProtege> first = m_registry.NewProtege();
    // No second id is asked for when the first could not be had.
    std::shared_ptr<GUIProtege> second = first ? m_registry.NewProtege() : nullptr;
    if (!first || !second) {
        VeduruLog().error("Connect: no proteges left for the forward-looking pair; nothing connected");
        return;
    }
    const FWDPair pair = ConnectFWDPair(first, second, request);
    if (!pair.primary || !pair.secondary)
        return;
    m_fwd[first->id] = pair.primary;
    m_fwd[second->id] = pair.secondary;
    _WatchFWD(pair.primary);
    _WatchFWD(pair.secondary);
    m_registry.proteges.push_back(first);
    m_registry.proteges.push_back(second);
    Select(first->id);
#else
    (void)request;
    VeduruLog().error("Connect: this build has no forward-looking sub-facade");
#endif
}

// Same filter as for the bathymetric sub-facades: a hint is passed on when the protege list
// differs from the last announced one or the connection changed.
void Veduru::_WatchFWD(const std::shared_ptr<FWDVeduru>& veduru)
{
#if ZELK_FACADE_HAS_FWD
    connect(veduru.get(), &IVeduruSignals::FWDChanged, this, [this](FWDHint hint) {
        if (hint.Has(3))
            _RelayIfProtegesDiffer(hint.Has(FWDHint::ConnectionChanged));
    });
#else
    (void)veduru;
#endif
}

// Opens a session folder in a new protege and selects it. Returns false when no protege is left,
// the sub-facade cannot open the path or the build has no playback; exceptions pass through to the
// caller.
bool Veduru::OpenRecording(QString path)
{
    std::shared_ptr<GUIProtege> protege = m_registry.NewProtege();
    if (!protege) {
        VeduruLog().error("OpenRecording: no protege left for %s", path.toStdString().c_str());
        return false;
    }
#if ZELK_FACADE_HAS_PLAYBACK
    IBranchProvider* provider = nullptr;
#if ZELK_FACADE_HAS_WEBSERVICE
    // Playback gets the web service itself, not the proxy that live heads use; the pointer is null
    // when the service did not start.
    provider = m_webService.get();
#endif
    auto veduru = std::make_shared<PlaybackVeduru>(protege, provider);
    // Leaves before the map and the registry are touched, so a recording that fails to open
    // changes neither the list nor the selection.
    if (!veduru->OpenRecording(path))
        return false;
    m_playback[protege->id] = veduru;
    // Unlike the live kinds, this relay announces without comparing snapshots.
    connect(veduru.get(), &IVeduruSignals::PlaybackChanged, this, [this](PlaybackHint hint) {
        if (hint.Has(1))
            _ProtegesChanged();
    });
    m_registry.proteges.push_back(protege);
    Select(protege->id);
    return true;
#else
    VeduruLog().error("OpenRecording: this build has no playback sub-facade (%s)", path.toStdString().c_str());
    return false;
#endif
}

namespace {
// True when the folder name reads as an unsigned decimal number: "3" passes, "survey" and "-1" do
// not.
bool IsRunFolder(const QDir& folder)
{
    bool run = false;
    folder.dirName().toUInt(&run);
    return run;
}
}  // namespace

// Turns what the user picked into a session folder, opens it and returns an empty string on
// success, otherwise a sentence for the user. Exceptions of the opening end here as such a
// sentence.
QString Veduru::OpenRecordingOrSayWhy(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        return tr("The recording %1 does not exist.").arg(path);
    if (info.isDir() && QDir(path).isEmpty())
        return tr("The recording %1 is empty.").arg(path);
    // A recording is its session folder; a run folder (<session>/<run>) and a run's recording
    // (<session>/<run>/sonarFile.zqm) name it as well.
    QString session = path;
    if (!info.isDir()) {
        // Both /data/S1/3/sonarFile.zqm and /data/S1/3/log.txt lead up to /data/S1. The first is
        // opened as that session; the second is refused, with that folder named as the one to
        // open.
        QDir folder = info.absoluteDir();
        const bool run = IsRunFolder(folder);
        if (run)
            folder.cdUp();
        if (!run || !info.isFile() || info.suffix().compare(QLatin1String("zqm"), Qt::CaseInsensitive) != 0)
            return tr("The recording %1 is a file, not a session folder: open %2.")
                .arg(path, QDir::toNativeSeparators(folder.absolutePath()));
        session = folder.absolutePath();
    } else {
        QDir folder(info.absoluteFilePath());
        // A number as a name is not enough, since a session folder may be called "2024": only with
        // .zqm files directly inside does it count as a run. cdUp stands last because it changes
        // the folder, and if it fails the path is used as given.
        if (IsRunFolder(folder) && !folder.entryList({QStringLiteral("*.zqm")}, QDir::Files).isEmpty() && folder.cdUp())
            session = folder.absolutePath();
    }
    try {
        if (!OpenRecording(session))
            return tr("The recording %1 could not be opened: it is incomplete or damaged (the system log has "
                      "the details).")
                .arg(path);
    } catch (const std::exception& e) {
        return tr("The recording %1 could not be opened: %2").arg(path, QString::fromLocal8Bit(e.what()));
    }
    return QString();
}

// Makes a protege current and announces it, even when it already is. An unknown id leaves the
// selection alone but still sends ProtegesChanged. Only the forwarder of the matching kind is
// re-aimed; the others keep their target.
void Veduru::Select(int protegeId)
{
    // Point the forwarders first, announce the selection, then let them send their bursts: a bar
    // or view made or bound in answer to ProtegesChanged already hears the selection's state.
    if (m_registry.Find(protegeId))
        m_registry.currentId = protegeId;
    // Flags, not iterators: a listener of the announcement may close a protege.
    const auto bathy = m_bathy.find(protegeId);
    const bool hasBathy = bathy != m_bathy.end();
    if (hasBathy)
        m_selectedBathy->PointAt(bathy->second);
#if ZELK_FACADE_HAS_PLAYBACK
    const auto playback = m_playback.find(protegeId);
    const bool hasPlayback = playback != m_playback.end();
    if (hasPlayback)
        m_selectedPlayback->PointAt(playback->second);
#endif
#if ZELK_FACADE_HAS_FWD
    const auto fwd = m_fwd.find(protegeId);
    const bool hasFWD = fwd != m_fwd.end();
    if (hasFWD)
        m_selectedFWD->PointAt(fwd->second);
#endif
    // From here on the maps may have changed under a listener's hands, so only the flags taken
    // above are used.
    _ProtegesChanged();
    if (hasBathy)
        m_selectedBathy->Announce();
#if ZELK_FACADE_HAS_PLAYBACK
    if (hasPlayback)
        m_selectedPlayback->Announce();
#endif
#if ZELK_FACADE_HAS_FWD
    if (hasFWD)
        m_selectedFWD->Announce();
#endif
}

// The live entry is removed before the sub-facade disconnects, so the web service's list does not
// name a head that is going away.
void Veduru::_CloseBathy(const std::shared_ptr<BathyVeduru>& veduru)
{
    if (!veduru)
        return;
#if ZELK_FACADE_HAS_WEBSERVICE
    m_liveEntries->Remove(veduru->GetProtegeId());
#endif
    veduru->Disconnect();
}

void Veduru::_CloseFWD(const std::shared_ptr<FWDVeduru>& veduru)
{
#if ZELK_FACADE_HAS_FWD
    if (veduru)
        veduru->Disconnect();
#else
    (void)veduru;
#endif
}

void Veduru::_ClosePlayback(const std::shared_ptr<PlaybackVeduru>& veduru)
{
#if ZELK_FACADE_HAS_PLAYBACK
    if (veduru)
        veduru->Close();
#else
    (void)veduru;
#endif
}

// Closes one protege of whichever kind and lets _SelectRemaining settle the selection and tell the
// listeners. An id found in no map closes nothing, yet the listeners are still told.
void Veduru::Close(int protegeId)
{
    if (const auto it = m_bathy.find(protegeId); it != m_bathy.end()) {
        const auto veduru = it->second;  // kept alive across the close
        _CloseBathy(veduru);
        // Erased by id, not by the iterator: code that runs during the close may have changed the
        // map, and erasing a missing key does no harm. The same holds for the two maps below.
        m_bathy.erase(protegeId);
    }
    if (const auto it = m_playback.find(protegeId); it != m_playback.end()) {
        const auto veduru = it->second;  // kept alive across the close
        _ClosePlayback(veduru);
        m_playback.erase(protegeId);
    }
    if (const auto it = m_fwd.find(protegeId); it != m_fwd.end()) {
        const auto veduru = it->second;  // kept alive across the close
        _CloseFWD(veduru);
        m_fwd.erase(protegeId);
    }
    m_registry.Remove(protegeId);
    _SelectRemaining();
}

// Keeps a current protege that still exists. With recording 1, live heads 2 and 3, and 3 just
// closed, it picks 2: the live ones are searched first, and the recording is taken only when none
// is left.
void Veduru::_SelectRemaining()
{
    // The current protege gone, a remaining live one takes the keys and the bars at once (the
    // first opened), else any remaining one.
    if (m_registry.currentId < 0 || !m_registry.Find(m_registry.currentId)) {
        std::shared_ptr<GUIProtege> next;
        for (const auto& p : m_registry.GetLiveProteges())
            if (p && !next)
                next = p;
        for (const auto& p : m_registry.proteges)
            if (p && !next)
                next = p;
        // Select announces the change itself, so the call at the end is for an unchanged selection
        // or an empty list.
        if (next)
            return Select(next->id);
    }
    _ProtegesChanged();
}

// Closes all live sub-facades, and the recordings too if asked, without announcing anything; the
// callers do that afterwards.
void Veduru::_CloseMaps(bool playbackToo)
{
    // The map is moved out and emptied first, so code that reacts to a close finds no entry of
    // this kind and cannot disturb the loop. Each protege leaves the registry before its
    // sub-facade is closed.
    auto bathy = std::move(m_bathy);
    m_bathy.clear();
    for (const auto& [id, veduru] : bathy) {
        m_registry.Remove(id);
        _CloseBathy(veduru);
    }
    bathy.clear();
    if (playbackToo) {
        auto playback = std::move(m_playback);
        m_playback.clear();
        for (const auto& [id, veduru] : playback) {
            m_registry.Remove(id);
            _ClosePlayback(veduru);
        }
    }
    auto fwd = std::move(m_fwd);
    m_fwd.clear();
    for (const auto& [id, veduru] : fwd) {
        m_registry.Remove(id);
        _CloseFWD(veduru);
    }
}

void Veduru::CloseAll()
{
    _CloseMaps(true);
    _ProtegesChanged();
}

// Open recordings stay; if a live head was current, one of them takes over the selection.
void Veduru::CloseLive()
{
    _CloseMaps(false);
    _SelectRemaining();
}

// With nothing open this gets the id of the fallback protege, which is in no map, so nothing is
// closed.
void Veduru::CloseCurrent() { Close(GetCurrentProtege().id); }

// Covers the live heads only; recordings are not asked.
void Veduru::RetrieveLogs()
{
    for (const auto& entry : m_bathy)
        if (entry.second)
            entry.second->RetrieveLogs();
#if ZELK_FACADE_HAS_FWD
    for (const auto& entry : m_fwd)
        if (entry.second)
            entry.second->RetrieveLogs();
#endif
}

void Veduru::RequestConnectionDialog() { emit VeduruChanged(VeduruHint::ConnectionDialogRequested); }

void Veduru::RequestOpenRecording() { emit VeduruChanged(VeduruHint::OpenRecordingRequested); }

void Veduru::ShowConnectionDialog() { emit VeduruChanged(VeduruHint::ConnectionDialogRequested); }

// The snapshot is taken before the emit, so a relay set off by a listener is compared with the
// state being announced and does not repeat it.
void Veduru::_ProtegesChanged()
{
    m_relayed = _RelayedRecord();
    m_relayedCurrent = m_registry.currentId;
    emit VeduruChanged(VeduruHint::ProtegesChanged);
}

// Spares the listeners hints that change nothing in the protege list. A protege that gets popped
// out differs from the snapshot and is announced; a second hint with the same state is not. A
// changed connection is announced in any case, as the snapshot does not hold it.
void Veduru::_RelayIfProtegesDiffer(bool connectionChanged)
{
    if (!connectionChanged && m_registry.currentId == m_relayedCurrent && _RelayedRecord() == m_relayed)
        return;
    _ProtegesChanged();
}

// Copies the protege fields whose change listeners must hear of. A field left out here can change
// without an announcement, unless the connection changed as well.
std::vector<Veduru::RelayedProtege> Veduru::_RelayedRecord() const
{
    std::vector<RelayedProtege> out;
    out.reserve(m_registry.proteges.size());
    for (const auto& protege : m_registry.proteges) {
        if (!protege)
            continue;
        RelayedProtege r;
        r.id = protege->id;
        r.mode = int(protege->mode);
        r.showSettingsDock = protege->showSettingsDock;
        r.showTimeTraceDock = protege->showTimeTraceDock;
        r.systemStateFlag = protege->systemStateFlag;
        r.poppedOut = protege->poppedOut;
        // Two pointers per entry, null ones included, so the positions stay comparable: two
        // entries give four. They serve for comparison only and are not followed.
        for (const auto& entry : protege->sonars) {
            r.sonars.push_back(entry.first.get());
            r.sonars.push_back(entry.second.get());
        }
        out.push_back(std::move(r));
    }
    return out;
}

void Veduru::_SaveLastUsedSonars() const
{
    if (m_remembersLastUsed)
        m_registry.SaveLastUsedSonars();
}

// Returns null for an id of another kind, which callers use to tell the kinds apart. It compares
// the id the sub-facade reports, not the map key.
std::shared_ptr<BathyVeduru> Veduru::GetBathyVeduru(int protegeId) const
{
    for (const auto& entry : m_bathy)
        if (entry.second && entry.second->GetProtegeId() == protegeId)
            return entry.second;
    return nullptr;
}

std::shared_ptr<FWDVeduru> Veduru::GetFWDVeduru(int protegeId) const
{
#if ZELK_FACADE_HAS_FWD
    for (const auto& entry : m_fwd)
        if (entry.second && entry.second->GetProtegeId() == protegeId)
            return entry.second;
#else
    (void)protegeId;
#endif
    return nullptr;
}

std::shared_ptr<PlaybackVeduru> Veduru::GetPlaybackVeduru(int protegeId) const
{
#if ZELK_FACADE_HAS_PLAYBACK
    for (const auto& entry : m_playback)
        if (entry.second && entry.second->GetProtegeId() == protegeId)
            return entry.second;
#else
    (void)protegeId;
#endif
    return nullptr;
}

// Returns copies, so callers can go through the list while the registry changes.
std::vector<GUIProtege> Veduru::GetProteges() const
{
    std::vector<GUIProtege> out;
    for (const auto& protege : m_registry.proteges)
        if (protege)
            out.push_back(*protege);
    return out;
}

// Sums up all live heads: the flags are true if one head sets them, and the time is the longest
// one left, so heads with 12 and 30 seconds give 30. Recordings match neither lookup and add
// nothing.
LiveRecordingActivity Veduru::GetLiveRecordingActivity()
{
    LiveRecordingActivity activity;
    for (const GUIProtege& protege : GetProteges()) {
        double left = 0.0;
        if (const auto bathy = GetBathyVeduru(protege.id)) {
            activity.recording = activity.recording || bathy->GetBathyState().recording;
            activity.insLogging = activity.insLogging || bathy->GetStatusInfo().logging;
            left = bathy->GetRecordingTimeRemaining();
        } else if (const auto fwd = GetFWDVeduru(protege.id)) {
            activity.recording = activity.recording || fwd->GetFWDState().recording;
            // A sub-facade without a machine counts with 0 seconds left.
            if (const auto machine = fwd->GetMachine())
                left = machine->GetRecordingTimeRemaining();
        }
        if (left > activity.delayedHeaveSecondsLeft)
            activity.delayedHeaveSecondsLeft = left;
    }
    return activity;
}

// Goes through a copy of the list, so a protege change set off by a stop does not upset the loop.
// Heads that are not recording are left alone.
void Veduru::StopAllRecordings()
{
    for (const GUIProtege& protege : GetProteges()) {
        if (const auto bathy = GetBathyVeduru(protege.id)) {
            if (bathy->GetBathyState().recording)
                bathy->SetRecording(false, RecordingInfo());
        } else if (const auto fwd = GetFWDVeduru(protege.id)) {
            if (fwd->GetFWDState().recording)
                fwd->SetRecording(false);
        }
    }
}

// Hands out a copy: setting a flag on it does not reach the registry. Empty for an unknown id.
std::optional<GUIProtege> Veduru::GetProtege(int protegeId) const
{
    if (const auto protege = m_registry.Find(protegeId))
        return *protege;
    return std::nullopt;
}

GUIProtege Veduru::GetCurrentProtege() const
{
    if (const auto protege = m_registry.Find(m_registry.currentId))
        return *protege;
    GUIProtege fallback;
    fallback.id = m_registry.currentId;
    fallback.showSettingsDock = true;
    fallback.mode = Bathy;
    return fallback;
}

// ---- feature interfaces: the first map that holds the current id decides.

std::shared_ptr<SelectedBathyVeduru> Veduru::GetBathy() { return m_selectedBathy; }
std::shared_ptr<SelectedFWDVeduru> Veduru::GetFWD() { return m_selectedFWD; }
std::shared_ptr<SelectedPlaybackVeduru> Veduru::GetPlayback() { return m_selectedPlayback; }

// Returns a forwarder, not the sub-facade, so the caller's pointer follows later selections of the
// same kind. After a switch to another kind it has to be asked for again.
std::shared_ptr<TVGVeduru> Veduru::GetTVG()
{
    const int id = GetCurrentProtege().id;
    if (_HasBathy(id))
        return m_selectedBathy;
#if ZELK_FACADE_HAS_PLAYBACK
    if (_HasPlayback(id))
        return m_selectedPlayback;
#endif
#if ZELK_FACADE_HAS_FWD
    if (_HasFWD(id))
        return m_selectedFWD;
#endif
    // With nothing selected the bathymetric forwarder is returned, so callers get an object and
    // not null.
    return m_selectedBathy;
}

// Recordings are not looked up here: with one selected, the answer is the bathymetric forwarder.
// GetDeveloper and GetPredefined do the same.
std::shared_ptr<TXVeduru> Veduru::GetTX()
{
    const int id = GetCurrentProtege().id;
    if (_HasBathy(id))
        return m_selectedBathy;
#if ZELK_FACADE_HAS_FWD
    if (_HasFWD(id))
        return m_selectedFWD;
#endif
    return m_selectedBathy;
}

std::shared_ptr<DeveloperVeduru> Veduru::GetDeveloper()
{
    const int id = GetCurrentProtege().id;
    if (_HasBathy(id))
        return m_selectedBathy;
#if ZELK_FACADE_HAS_FWD
    if (_HasFWD(id))
        return m_selectedFWD;
#endif
    return m_selectedBathy;
}

std::shared_ptr<PredefinedVeduru> Veduru::GetPredefined()
{
    const int id = GetCurrentProtege().id;
    if (_HasBathy(id))
        return m_selectedBathy;
#if ZELK_FACADE_HAS_FWD
    if (_HasFWD(id))
        return m_selectedFWD;
#endif
    return m_selectedBathy;
}

std::shared_ptr<TimeTraceVeduru> Veduru::GetTimeTrace()
{
    const int id = GetCurrentProtege().id;
    if (_HasBathy(id))
        return m_selectedBathy;
#if ZELK_FACADE_HAS_PLAYBACK
    if (_HasPlayback(id))
        return m_selectedPlayback;
#endif
#if ZELK_FACADE_HAS_FWD
    if (_HasFWD(id))
        return m_selectedFWD;
#endif
    return m_selectedBathy;
}

// Only recordings and forward-looking heads have this feature. There is no bathymetric fallback,
// so callers must be ready for null.
std::shared_ptr<SideLobeVeduru> Veduru::GetSideLobe()
{
    const int id = GetCurrentProtege().id;
#if ZELK_FACADE_HAS_PLAYBACK
    if (_HasPlayback(id))
        return m_selectedPlayback;
#endif
#if ZELK_FACADE_HAS_FWD
    if (_HasFWD(id))
        return m_selectedFWD;
#endif
    (void)id;
    return nullptr;
}

// Null for a bathymetric head or an empty selection, like GetSideLobe.
std::shared_ptr<DetectionVeduru> Veduru::GetDetection()
{
    const int id = GetCurrentProtege().id;
#if ZELK_FACADE_HAS_PLAYBACK
    if (_HasPlayback(id))
        return m_selectedPlayback;
#endif
#if ZELK_FACADE_HAS_FWD
    if (_HasFWD(id))
        return m_selectedFWD;
#endif
    (void)id;
    return nullptr;
}

// Returns the sub-facade of that protege itself, whatever is selected. The pointer stays with this
// protege when the selection moves, and it keeps the sub-facade alive for as long as it is held.
std::shared_ptr<DetectionVeduru> Veduru::GetDetection(int protegeId)
{
#if ZELK_FACADE_HAS_PLAYBACK
    if (const auto it = m_playback.find(protegeId); it != m_playback.end())
        return it->second;
#endif
#if ZELK_FACADE_HAS_FWD
    if (const auto it = m_fwd.find(protegeId); it != m_fwd.end())
        return it->second;
#endif
    (void)protegeId;
    return nullptr;
}

}  // namespace zelk_gui_facade

#include "moc_Veduru.cpp"
