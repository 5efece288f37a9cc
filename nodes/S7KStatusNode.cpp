/*
 * Checks the float samples of passing records against a threshold and publishes a change of state
 * to the state manager. The three packet handlers get a verdict from _IsSaturated and give it to
 * _Check, which compares it with the stream's stored flag and calls _UpdateS7kState only on a
 * difference. For deferred water column records the check avoids building the floats where it can,
 * and may leave the rendered integers in the record for later use.
 */
#include "nodes/S7KStatusNode.h"

#include "Engine/StateManager.h"
#include "model/SideScan.h"
#include "model/SonarScan.h"

#include <log4cpp/Category.hh>

#include <QMetaObject>

#include "nodes/NodeSupport.h"
#include "nodes/SampleKernels.h"

#include <algorithm>
#include <cmath>

// The state lines go to the sonar status category, where the other stream states are logged.
log4cpp::Category& S7KStatusNode::s_log = log4cpp::Category::getInstance("SonarStatusNode");

S7KStatusNode::S7KStatusNode() = default;

// Strictly above the threshold counts, so a sample of exactly 65535 is normal, and a NaN never
// counts. Of 600 samples, two runs of 256 are tested as blocks and the last 88 one by one.
bool S7KStatusNode::_IsSaturated(const std::vector<float>& samples) const {
    const float t = m_threshold;
    // In runs without an early exit inside, which the compiler turns into vector compares.
    constexpr size_t kRun = 256;
    const float* p = samples.data();
    const size_t n = samples.size();
    size_t i = 0;
    for (; i + kRun <= n; i += kRun) {
        bool above = false;
        for (size_t k = 0; k < kRun; ++k) above |= p[i + k] > t;
        if (above) return true;
    }
    return std::any_of(p + i, p + n, [t](float v) { return v > t; });
}

bool S7KStatusNode::_IsSaturated(SonarScan32f& record) {
    if (!record.IsDeferred()) return _IsSaturated(record.GetSamples());
    const size_t stageCount = size_t(record.StagesEnd() - record.StagesBegin());
    // The steps array has room for four stages, so the count must be tested before it is filled.
    if (record.SourceBytesPerSample() == 2 && record.GetScan()->StoredBytesPerSample() != 1 && stageCount <= 4) {
        kernels::RowStep steps[4];
        for (size_t k = 0; k < stageCount; ++k)
            steps[k] = kernels::RowStep{record.StagesBegin()[k].divide, record.StagesBegin()[k].values.data()};
        // The integers are written into the record's own buffer, which is why this overload takes
        // a non-const record.
        std::vector<uint8_t>& integers = record.IntegerForm();
        // Every byte is written below: a buffer of the right size spares the zero fill of a resize.
        const size_t bytes = record.SampleCount() * 2;
        // The swap leaves the record's old buffer as the spare. If pings alternate between two
        // sizes, each buffer can find its size again without a new allocation.
        if (integers.size() != bytes) integers.swap(m_spareIntegers);
        integers.resize(bytes);
        // The threshold is applied to the values before they are clamped to 65535; the stored
        // integers alone could no longer show that one was exceeded.
        const bool above = kernels::U16ThroughRowsToU16(reinterpret_cast<const uint16_t*>(record.DeferredSource()),
                                                        record.Rows(), record.Columns(), steps, stageCount,
                                                        reinterpret_cast<uint16_t*>(integers.data()), m_threshold);
        // Set only after the kernel has filled the buffer, so the flag never announces integers
        // that are not there yet.
        record.SetIntegerFormMade(true);
        return above;
    }
    // Division and multiplication by a finite positive factor never put two values out of order
    // (rounding included), so the largest float of a row is its largest source sample put
    // through the stages.
    for (const SonarScan32f::RowStage* s = record.StagesBegin(); s != record.StagesEnd(); ++s)
        for (size_t r = 0; r < record.Rows(); ++r)
            if (!(s->values[r] > 0.0f && std::isfinite(s->values[r]))) return _IsSaturated(record.GetSamples());
    // From here on each factor is known to be finite and above 0, so one value per row is enough
    // to judge the record.
    const size_t rows = record.Rows(), columns = record.Columns();
    if (columns == 0) return false;
    m_rowMaxima.resize(rows);
    const uint8_t* src = record.DeferredSource();
    if (record.SourceBytesPerSample() == 1)
        kernels::RowMaxima(src, rows, columns, m_rowMaxima.data());
    else
        kernels::RowMaxima(reinterpret_cast<const uint16_t*>(src), rows, columns, m_rowMaxima.data());
    const float t = m_threshold;
    for (size_t r = 0; r < rows; ++r) {
        // The stages must run in their stored order, as for the samples themselves. A row maximum
        // of 200 divided by 0.5 and then multiplied by 200 gives 80000, which is above 65535, so
        // the record is saturated.
        float v = float(m_rowMaxima[r]);
        for (const SonarScan32f::RowStage* s = record.StagesBegin(); s != record.StagesEnd(); ++s)
            v = s->divide ? v / s->values[r] : v * s->values[r];
        if (v > t) return true;
    }
    return false;
}

void S7KStatusNode::_Check(bool& flag, bool saturated) {
    if (flag == saturated) return;
    // The flag is stored first because _UpdateS7kState reads the members, not the argument. A long
    // run of saturated pings thus publishes once, at its start, and once more when it ends.
    flag = saturated;
    _UpdateS7kState();
}

void S7KStatusNode::_ProcessScan32f(const SCAN32F_PACKET& packet) {
    if (packet && packet->GetData()) {
        bool saturated = m_wcSaturated;
        // The result reaches the flag only if RunGuarded returns true; the packet is sent on after
        // either answer.
        if (node_support::RunGuarded(s_log, "S7KStatusNode::_ProcessScan32f",
                                     [&] { saturated = _IsSaturated(*packet->GetData()); }))
            _Check(m_wcSaturated, saturated);
    }
    SendToOutputs(packet);
}

void S7KStatusNode::_ProcessSideScan32f(const SIDESCAN32F_PACKET& packet) {
    if (packet && packet->GetData()) _Check(m_ssSaturated, _IsSaturated(packet->GetData()->GetSamples()));
    SendToOutputs(packet);
}

void S7KStatusNode::_ProcessSnippet32f(const SNIPPET32F_PACKET& packet) {
    if (packet && packet->GetData()) _Check(m_snippetSaturated, _IsSaturated(packet->GetData()->GetSamples()));
    SendToOutputs(packet);
}

void S7KStatusNode::_UpdateS7kState() {
    StateManager* manager = m_stateManager.data();
    if (!manager) {
        // Warned once per node, since every later change would repeat the same line.
        if (!m_missingWarned) s_log.warn("S7KStatusNode: no state manager installed; saturation state not published");
        m_missingWarned = true;
        return;
    }
    // In the settings 1 stands for normal and 2 for saturated. The values are copied now, so the
    // call below needs neither this node nor its flags when it runs later on another thread.
    const int32_t states[4] = {m_bathySaturated ? 2 : 1, m_wcSaturated ? 2 : 1, m_ssSaturated ? 2 : 1,
                               m_snippetSaturated ? 2 : 1};
    // A queued call can run after the manager has been destroyed; the QPointer is null by then and
    // the call does nothing.
    QPointer<StateManager> guard(manager);
    // The manager's records belong to its thread; a direct call when this is that thread.
    QMetaObject::invokeMethod(manager, [guard, states0 = states[0], states1 = states[1], states2 = states[2],
                                        states3 = states[3]] {
        if (!guard) return;
        // The settings are read afresh inside the call and only entries 6 to 9 are replaced, so
        // the other entries keep the values they have at that moment.
        S7kSettings s = guard->GetS7kSettings();
        s.values[6] = states0;
        s.values[7] = states1;
        s.values[8] = states2;
        s.values[9] = states3;
        guard->SetS7kSettings(s);
    });
    const auto word = [](bool saturated) { return saturated ? "saturated" : "normal"; };
    s_log.info("S7KStatusNode - S7kState changed:\n\tBathy : %s\n\tWC    : %s\n\tSS    : %s\n\tSN    : %s",
               word(m_bathySaturated), word(m_wcSaturated), word(m_ssSaturated), word(m_snippetSaturated));
}
