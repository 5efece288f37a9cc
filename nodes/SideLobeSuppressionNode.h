#pragma once
// Paints side-lobe arcs (ranges bright across most beams) out of water-column images, working on
// the approximation band of a one-level wavelet decomposition and keeping strong returns.

#include "model/ProcessPacketNodeBase.h"
#include "model/SystemStateRecords.h"
#include "nodes/SideLobeSuppressionMachine.h"

#include <atomic>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace log4cpp {
class Category;
}

class IppWorkspace;
class VectorOperations;

class SideLobeSuppressor {
public:
    // First band row and number of rows.
    using Run = std::pair<int32_t, int32_t>;
    using RunList = std::vector<Run>;

    SideLobeSuppressor();
    ~SideLobeSuppressor();

    void SetParameters(const SLSParameters& p);
    // Suppresses arcs in a W×H image (H rows of W samples); W and H must be even and non-zero.
    // Returns false (dst untouched) when the band is too small to judge (window length 0).
    bool Process(const float* src, int width, int height, float* dst);
    bool ProcessInteger(const uint8_t* src, int width, int height, int bytesPerSample, uint8_t* dst);

    size_t HistorySize();
    // The runs of the last processed ping after refinement (the current list of the history).
    RunList LastRuns();

private:
    bool _Run(const float* src, int width, int height, float* dst);
    void _Refine(const uint8_t* a8, int w, RunList& runs);

    std::mutex m_mutex;
    double m_angular = 0.77, m_pixel = 0.62, m_window = 0.068, m_rejection = 1.25, m_step = 0.47;
    std::atomic<int32_t> m_memorized{11};

    std::vector<float> m_full, m_bands[4], m_strong;
    std::vector<uint8_t> m_mask, m_a8, m_rowA, m_rowB;
    std::vector<float> m_rowSums;
    std::vector<uint8_t> m_candidates, m_rowFlags;
    int m_kernelWidth = 0;
    std::list<RunList> m_history;
    std::unique_ptr<IppWorkspace> m_ipp;
    std::unique_ptr<VectorOperations> m_vec;
};

class SideLobeSuppressionNode : public ProcessPacketNodeNoChange, public SideLobeSuppressionMachine {
public:
    SideLobeSuppressionNode();
    ~SideLobeSuppressionNode() override;

    void EnableSLS(bool on) override { m_enabled.store(on); }
    void SetSLSParameters(SLSParameters parameters) override;
    bool IsEnabled() const { return m_enabled.load(); }
    SideLobeSuppressor& Suppressor() { return *m_suppressor; }

    static log4cpp::Category& s_log;

protected:
    void _ProcessScan(const SCAN_PACKET& packet) override;
    void _ProcessScan32f(const SCAN32F_PACKET& packet) override;

private:
    std::atomic<bool> m_enabled{false};
    std::unique_ptr<SideLobeSuppressor> m_suppressor;
    SCAN_PACKET m_outScan;
    SCAN32F_PACKET m_outScan32f;
    std::vector<uint8_t> m_copy;
    std::vector<float> m_copy32f;
};
