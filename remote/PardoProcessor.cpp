/*
 * Replays a recording ping by ping through a processing trunk into a grid branch, then waits for
 * the answers to the grids sent. Process makes the branch, attaches it, feeds in sonar setups,
 * positions and bathymetry, flushes, frees the branch and counts the chunks that were not written.
 * The file, ping range and grid parameters have to be set before it starts. It turns the calling
 * thread's event loop, so Cancel can arrive in the middle of a replay.
 */
#include "remote/PardoProcessor.h"

#include "RecordedSession/IZelkFile.h"
#include "machines/Branches.h"
#include "machines/Trunk.h"
#include "model/NodePackets.h"
#include "navigation/PositionCompensationNode.h"
#include "nodes/BathymetryFilterNodes.h"
#include "remote/nodes/IBranchProvider.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>

namespace {
log4cpp::Category& PardoProcessorLog() { return log4cpp::Category::getInstance("PardoProcessor"); }

// Each position window ends this long after the last detection of its ping.
constexpr double kPositionWindowTail = 0.045;
// The characters of a writer's failure text that go into the error shown.
constexpr int kShownCause = 300;
}  // namespace

PardoProcessor::PardoProcessor(IBranchProvider* provider)
    : m_provider(provider), m_trunk(std::make_unique<Trunk>(false)) {
    m_trunk->GetPositionCompensationNode()->FollowRecordingTime();
}

// The branch goes first because _FreeBranch still needs the trunk to detach it; plain member
// destruction would drop the branch while the trunk still refers to it.
PardoProcessor::~PardoProcessor() {
    _FreeBranch();
    m_trunk.reset();
    m_file.reset();
}

void PardoProcessor::SetFile(std::unique_ptr<IZelkFile> file) { m_file = std::move(file); }

void PardoProcessor::SetBinSize(double binSize) { m_params.bin_size = binSize; }

void PardoProcessor::SetGridLineName(const std::string& name) { m_params.name = name; }

// A negative first becomes 0. A last of -1 wraps to 4294967295, so the comparison in Process shuts
// out no ping at the upper end.
void PardoProcessor::SetPingRange(int first, int last) {
    m_firstPing = first < 0 ? 0u : uint32_t(first);
    m_lastPing = uint32_t(last);  // -1: 0xFFFFFFFF, no upper limit
}

void PardoProcessor::Cancel() { m_cancel = true; }

// Does nothing without a branch. Process also relies on it to take away a branch left by a run
// that returned early for want of a segment.
void PardoProcessor::_FreeBranch() {
    if (!m_branch)
        return;
    // The trunk lets go of the branch first; freeing it then sends its last grid.
    m_trunk->GetMultidetectPointsMappingNode()->RemoveOutput(m_branch->GetAttachment().node);
    m_branch.reset();
}

bool PardoProcessor::Process() {
    if (m_running)
        return false;
    m_processed = 0;
    m_failedChunks = 0;
    m_error.clear();
    m_note.clear();
    if (!m_file) {
        m_error = QStringLiteral("No recording to grid");
        return false;
    }
    m_cancel = false;
    _FreeBranch();
    try {
        m_branch = m_provider ? m_provider->GetGridGeneratorBranch(m_params) : nullptr;
    } catch (const std::exception& e) {
        PardoProcessorLog().error(std::string("No grid generator branch: ") + e.what());
        m_branch.reset();
    }
    if (!m_branch) {
        m_error = QStringLiteral("No grid line could be made in the grid database (is it reachable?)");
        return false;
    }
    m_trunk->AttachBranch(m_branch.get());
    IProcessPacketNode* input = m_trunk->GetAttachment().node;
    PositionCompensationNode* compensation = m_trunk->GetPositionCompensationNode();
    compensation->ResetUncompensatedCount();

    const std::vector<SegmentInfo> segments = m_file->ReadSegments(false);
    if (segments.empty()) {
        m_error = QStringLiteral("The recording holds no segment");
        return false;
    }

    // Events handled in the loop can call Process again, which this flag refuses. Running clears
    // it on each way out, an exception included.
    m_running = true;
    struct Running {
        bool& flag;
        ~Running() { flag = false; }
    } running{m_running};
    QElapsedTimer clock;
    clock.start();
    int64_t processed = 0;
    double windowEnd = 0.0;
    int lastProgress = 0;
    const int64_t bathyCount = m_file->GetBathyCount(false);
    for (size_t si = 0; si < segments.size() && !m_cancel; ++si) {
        const SegmentInfo& segment = segments[si];
        if (std::unique_ptr<SonarSetup> setup = m_file->ReadSonarSetup(unsigned(si), false))
            input->ProcessPacket(std::make_shared<SonarSetupPacket>(std::shared_ptr<ISonarSetup>(std::move(setup)),
                                                                    SonarSetupPacket::kAllChanged));
        // The stop index is the segment's last record; -1 (0xFFFFFFFF) stands for none. Indices
        // beyond the file's records are not read.
        if (segment.absoluteStartBathy < 0 || segment.absoluteStopBathy < 0)
            continue;
        // With 400 records a stop index of 500 becomes 399. Without records it becomes -1 and the
        // loop does not run.
        const int64_t stop = std::min<int64_t>(segment.absoluteStopBathy, bathyCount - 1);
        for (int64_t index = segment.absoluteStartBathy; index <= stop && !m_cancel; ++index) {
            std::unique_ptr<BathyPoints> record;
            try {
                record = m_file->ReadBathy(int(index), false);
            } catch (const std::exception& e) {
                PardoProcessorLog().warn("Bathymetry record " + std::to_string(index) + " skipped: " + e.what());
            }
            if (!record)
                continue;
            const uint32_t ping = uint32_t(record->GetPingNumber());
            if (ping < m_firstPing || ping > m_lastPing)
                continue;
            double lastDetection = record->GetTimeSpan().last;
            if (!std::isfinite(lastDetection))
                lastDetection = record->GetTime();
            // The windows join: each starts where the one before ended, the first at 0. The max
            // keeps the end from going back: with windowEnd at 100.045 and a last detection at
            // 99.900, the candidate 99.945 loses and the end stays.
            const double end = std::max(windowEnd, lastDetection + kPositionWindowTail);
            for (const std::shared_ptr<IPosData>& position : m_file->ReadPositionData(windowEnd, end))
                input->ProcessPacket(std::make_shared<PosDataPacket>(position));
            windowEnd = end;
            compensation->RecordingReadTo(end);
            // The positions up to the window's end go in before their ping. The ping number and
            // times were read earlier because the record is moved away here.
            input->ProcessPacket(std::make_shared<BathyPointsPacket>(std::shared_ptr<BathyPoints>(std::move(record))));
            QCoreApplication::processEvents();
            ++processed;
            const double span = double(m_lastPing) - double(m_firstPing);
            // For pings 100 to 300, ping 151 gives 51 / 200 * 100 = 25.5, rounded up to 26. A
            // range of one ping has no span and reports 100.
            const int progress =
                span > 0.0 ? int(std::ceil((double(ping) - double(m_firstPing)) / span * 100.0)) : 100;
            if (progress != lastProgress) {
                lastProgress = progress;
                emit UpdateProgress(progress);
            }
        }
    }
    m_processed = processed;
    // The pings still waiting for attitude are gridded too.
    compensation->Flush();
    m_note = QString::fromStdString(PositionCompensationNode::UncompensatedText(compensation->GetUncompensatedCount()));
    if (!m_note.isEmpty())
        PardoProcessorLog().warn(m_note.toStdString());
    GridGeneratorNode* node = m_branch->GetGridGeneratorNode();
    // The tally is fetched before the branch is freed and shared, so it outlives the node.
    const std::shared_ptr<GridWriteTally> tally = node ? node->GetWriteTally() : nullptr;
    // Without a node or receivers no answer will come, so the run neither waits nor counts lost
    // chunks.
    const bool answered = !node || !node->HasGridReceivers();
    _FreeBranch();  // sends the line's last chunk
    if (tally && !answered &&
        !tally->WaitForAnswers(m_writeTimeout, [] { QCoreApplication::processEvents(); }))
        PardoProcessorLog().error("The grid database did not answer every chunk within " +
                    std::to_string(m_writeTimeout.count()) + " ms");
    PardoProcessorLog().info("Processing time: " + std::to_string(clock.elapsed()) +
               " Number of bathy packets processed: " + std::to_string(processed));
    if (tally && !answered) {
        const GridWriteTally::Counts counts = tally->Get();
        // Chunks still unanswered after the timeout count as lost too: 12 sent and 10 written give
        // 2.
        m_failedChunks = counts.sent - counts.written;
        if (m_failedChunks > 0) {
            m_error = QStringLiteral("%1 of %2 grid chunks were not written to the grid database")
                          .arg(m_failedChunks)
                          .arg(counts.sent);
            if (!counts.firstError.empty()) {
                // The database's own words stand at the end of the writer's text.
                QString cause = QString::fromStdString(counts.firstError);
                if (cause.size() > kShownCause)
                    cause = QStringLiteral("...") + cause.right(kShownCause);
                m_error += QStringLiteral(": ") + cause;
            }
            PardoProcessorLog().error(m_error.toStdString());
        }
    }
    // Cleared before the signals, so that a slot connected to them finds the run ended. A
    // cancelled run without lost chunks sends neither Done nor ExportFailed, though it returns
    // true as well.
    m_running = false;
    emit ExportStatus(false);
    if (!m_error.isEmpty())
        emit ExportFailed(m_error);
    else if (!m_cancel)
        emit Done();
    return true;
}

#include "moc_PardoProcessor.cpp"
