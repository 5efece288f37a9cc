/*
 * Bathymetry records drive a small state machine that smooths a target stop range and passes it to
 * the heads one side at a time. State 1 evaluates and commands; a rise then runs 2, 5, 1 (primary,
 * read-back, secondaries) and a fall runs 4, 3, 1 (secondaries, read-back, primary). Waits are
 * counted in records of the head concerned, so a head that sends none holds its step up. Nothing
 * moves until the node is enabled, a setup with privilege 0 is stored and ping mode 3 has been
 * seen.
 */
#include "nodes/AdaptRangeNode.h"

#include "Engine/SonarCommunication.h"
#include "model/BathyPoints.h"
#include "model/ISonarSetup.h"
#include "model/SonarSetupData.h"
#include "model/SystemState.h"
#include "nodes/NodeSupport.h"

#include <QStringList>

#include <log4cpp/Category.hh>

#include <algorithm>
#include <cmath>
#include <sstream>

namespace zelk_gui_facade {

log4cpp::Category &AdaptRangeNode::s_log =
    log4cpp::Category::getInstance("AdaptRangeNode");

void AdaptRangeNode::Toolbox::Update(const BathyPoints &bathy) {
  double c = bathy.header.sound_velocity;
  // A zero or NaN sound velocity would make every range zero or NaN, so 1500 m/s stands in.
  if (c == 0.0 || std::isnan(c))
    c = 1500.0;
  const double fs = bathy.header.sample_rate;
  // Echoes travel out and back, hence the 2: at 1500 m/s and 30000 samples per second a sample is
  // 0.025 m, and sample 4000 lies at 100 m.
  const double m = fs > 0.0 ? c / (2.0 * fs) : 0.0;
  // The results describe the latest record alone; -1 means that it held no point of quality above
  // 1.
  farthestAcceptableRange = -1.0;
  validPoints = nonGoodPoints = 0;
  for (const BathyPoint &p : bathy.points[0]) {
    if (p.quality > 1)
      farthestAcceptableRange =
          std::max(farthestAcceptableRange, double(p.sample) * m);
    // The range above takes any point of sufficient quality, while the two counters take
    // detections only.
    if (!p.IsDetection())
      continue;
    ++validPoints;
    if (p.quality < 2)
      ++nonGoodPoints;
  }
}

// An empty clock falls back to the system one. m_clock is declared before m_nextEvaluation, so it
// can already be called here, and the first evaluation is due at once.
AdaptRangeNode::AdaptRangeNode(TickClock clock)
    : m_clock(clock ? std::move(clock) : TickClock(SystemClockTicks)),
      m_nextEvaluation(m_clock()) {}

void AdaptRangeNode::SetPrimaryToolbox(SonarCommunication *communicator,
                                       int deviceId) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  m_primary.communicator = communicator;
  m_primary.deviceId = deviceId;
}

void AdaptRangeNode::AddToolbox(SonarCommunication *communicator,
                                int deviceId) {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  Toolbox t;
  t.communicator = communicator;
  t.deviceId = deviceId;
  m_secondaries.push_back(t);
}

AdaptRangeNode::Toolbox AdaptRangeNode::GetPrimary() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_primary;
}

std::vector<AdaptRangeNode::Toolbox> AdaptRangeNode::GetSecondaries() const {
  std::lock_guard<std::recursive_mutex> lock(m_lock);
  return m_secondaries;
}

// Cuts the comment off and accepts the word "range" plus two or four numbers: "range 5 120 # m"
// gives 120. On any failure stop is left untouched.
bool AdaptRangeNode::StopRangeOfReply(const QString &reply, double &stop) {
  // The head may end its reply with a "# ..." comment.
  const QStringList words = reply.section(QLatin1Char('#'), 0, 0)
                                .simplified()
                                .split(QLatin1Char(' '), Qt::SkipEmptyParts);
  if (words.isEmpty() || words[0] != QLatin1String("range") ||
      (words.size() != 3 && words.size() != 5))
    return false;
  bool ok = false;
  const double v = words[2].toDouble(&ok);
  if (!ok)
    return false;
  // One unreadable number rejects the whole reply, even when the stop range itself was readable.
  for (int i = 1; i < words.size(); ++i) {
    words[i].toDouble(&ok);
    if (!ok)
      return false;
  }
  stop = v;
  return true;
}

void AdaptRangeNode::_ProcessSystemState(const STATE_PACKET &packet) {
  if (!packet || !packet->GetData())
    return;
  const int mode = packet->GetData()->GetPingMode();
  // Mode 4 falls through both branches and leaves the flag as it was.
  if (mode == 3)
    m_adaptivePingMode = true;
  else if (mode != 4)
    m_adaptivePingMode = false;
}

void AdaptRangeNode::_ProcessSonarSetup(const SETUP_PACKET &packet) {
  if (!m_enabled || !packet || !packet->GetData())
    return;
  // Only the primary head's setup drives the pair.
  if (packet->GetData()->GetSetupData().privilege != 0)
    return;
  // Stored whatever the hint says, because _Command takes the start range and both depths from
  // here.
  m_setup = packet->GetData();
  // A new stop range or stop depth abandons any sequence under way and restarts from the new
  // value, due for evaluation at once. m_previousR is kept, so the next rise or fall is judged
  // against the last evaluated R.
  if (packet->GetHint() & (0x10 | 0x10000000)) {
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    m_R = m_setup->GetStopRange();
    m_nextEvaluation = m_clock();
    m_state = 1;
  }
}

// The caller holds m_lock. An unknown device gets a new secondary entry without communicator: its
// points count towards the target range, but it is never commanded. The reference lasts until the
// next insertion into m_secondaries.
AdaptRangeNode::Toolbox &AdaptRangeNode::_FindToolbox(int deviceId) {
  if (m_primary.deviceId == deviceId)
    return m_primary;
  for (Toolbox &t : m_secondaries)
    if (t.deviceId == deviceId)
      return t;
  s_log.errorStream() << "Looking for AdaptRangeNode::Toolbox with device ID \""
                      << deviceId << "\" but found none!";
  Toolbox t;
  t.deviceId = deviceId;
  m_secondaries.push_back(t);
  return m_secondaries.back();
}

double AdaptRangeNode::_ComputeTargetRange() {
  double m = m_primary.farthestAcceptableRange;
  uint64_t nonGood = m_primary.nonGoodPoints, valid = m_primary.validPoints;
  for (const Toolbox &t : m_secondaries) {
    m = std::max(m, t.farthestAcceptableRange);
    nonGood += t.nonGoodPoints;
    valid += t.validPoints;
  }
  // Without any detection the ratio is 1, which opens the range instead of freezing it.
  const double ratio = valid ? double(nonGood) / double(valid) : 1.0;
  const double S = m_setup->GetStopRange();
  double candidate;
  // With 95 of 100 detections non-good, R = 40 gives a candidate of 80; with 50 of 100 and a
  // farthest range of 50 m it is 55. The setup's stop range caps both.
  if (ratio > 0.9) {
    const double X = m_R > 0 ? 2.0 * m_R : S;
    s_log.infoStream() << "DH: Too many non-good DPs. Changing range from "
                       << m_R << " to " << X << " limited by " << S;
    candidate = X;
  } else {
    candidate = 1.1 * m;
  }
  return std::min(S, candidate);
}

// Changes nothing but the stop range. Callers check that the communicator is set.
void AdaptRangeNode::_Command(Toolbox &head, double stopRange) {
  double startRange = m_setup->GetStartRange(),
         startDepth = m_setup->GetStartDepth(),
         stopDepth = m_setup->GetStopDepth();
  head.communicator->SetRange(startRange, stopRange, startDepth, stopDepth);
}

// An unreadable reply and a deviation of 0.1 or more both give false, and the caller then asks
// again two pings later.
bool AdaptRangeNode::_ReadBack(Toolbox &head, double expected) {
  // A bare "range" answers two values in gate modes 0 and 1 and four in mode 2;
  // the stop range is taken from either form.
  const QString reply = head.communicator->SendCommand(QStringLiteral("range"));
  double stop = 0.0;
  if (!StopRangeOfReply(reply, stop)) {
    s_log.errorStream() << "AdaptRangeNode: incorrect range reply: "
                        << reply.trimmed().toStdString();
    return false;
  }
  return std::abs(stop - expected) < 0.1;
}

void AdaptRangeNode::_ProcessBathy(const BATHY_PACKET &packet) {
  if (!m_enabled)
    return;
  if (!m_setup) {
    s_log.error("No setup has reached this node yet");
    return;
  }
  node_support::RunGuarded(s_log, "AdaptRangeNode::_ProcessBathy", [&] {
    const BathyPoints &bathy = node_support::RecordOf(packet);
    std::lock_guard<std::recursive_mutex> lock(m_lock);
    // Outside adaptive mode the ping counters stand still too, so pending waits resume where they
    // stopped.
    if (!m_adaptivePingMode)
      return;
    Toolbox &head = _FindToolbox(bathy.header.sonar_id_number);
    ++head.pings;
    head.Update(bathy);
    const double cutoff = m_setup->GetSetupData().secondary_range_cutoff;

    switch (m_state) {
    case 1: {
      const int64_t now = m_clock();
      if (now < m_nextEvaluation)
        break;
      m_nextEvaluation = now + kEvaluationTicks;
      const double T = _ComputeTargetRange();
      // Closes 5 % of the gap per evaluation: R = 100 with a target of 60 becomes 98.
      m_R = 0.95 * m_R + 0.05 * T;
      const bool anySecondary = std::any_of(
          m_secondaries.begin(), m_secondaries.end(),
          [](const Toolbox &t) { return t.communicator != nullptr; });
      if (m_R > m_previousR && m_primary.communicator) {
        _Command(m_primary, m_R);
        // Two more primary records must arrive before the read-back: commanded at ping 10, checked
        // at ping 12.
        m_primary.checkAt = m_primary.pings + 2;
        m_state = 2;
      } else if (m_R < m_previousR && anySecondary) {
        for (Toolbox &t : m_secondaries)
          if (t.communicator) {
            // With R = 98 and a cutoff of 10 the secondaries get 88.
            _Command(t, m_R - cutoff);
            t.checkAt = t.pings + 2;
          }
        m_state = 4;
      }
      // Updated even when no head could be commanded, so the next comparison is with this
      // evaluation.
      m_previousR = m_R;
      break;
    }
    case 2:
      // The counter grows by one per record and is tested on each record, so equality cannot be
      // stepped over.
      if (m_primary.pings == m_primary.checkAt && m_primary.communicator) {
        if (_ReadBack(m_primary, m_R)) {
          m_primary.confirmedAt = m_primary.pings + 2;
          m_state = 5;
        } else {
          m_primary.checkAt = m_primary.pings + 2;
        }
      }
      break;
    case 5:
      // On a rise the secondaries follow two primary pings after the confirmation, and their new
      // range is not read back.
      if (m_primary.pings == m_primary.confirmedAt) {
        for (Toolbox &t : m_secondaries)
          if (t.communicator)
            _Command(t, m_R - cutoff);
        m_state = 1;
      }
      break;
    case 4: {
      bool failed = false;
      for (Toolbox &t : m_secondaries) {
        if (t.pings != t.checkAt || !t.communicator)
          continue;
        if (_ReadBack(t, m_R - cutoff)) {
          t.confirmedAt = t.pings + 2;
        } else {
          t.checkAt = t.pings + 2;
          failed = true;
        }
      }
      // The primary follows only once every commandable secondary confirmed its
      // new range (a confirmation puts confirmed-at beyond check-at), not
      // merely when no read-back of this record failed.
      const bool allConfirmed = std::all_of(
          m_secondaries.begin(), m_secondaries.end(), [](const Toolbox &t) {
            // The strict comparison keeps out a confirmation from an earlier round: that one was
            // set to an older ping count plus 2, so it can at most equal the new checkAt.
            return !t.communicator || t.checkAt == 0 ||
                   t.confirmedAt > t.checkAt;
          });
      if (!failed && allConfirmed)
        m_state = 3;
      break;
    }
    case 3:
      // Entries that were never confirmed hold 0 in confirmedAt and do not delay the primary.
      if (std::all_of(
              m_secondaries.begin(), m_secondaries.end(),
              [](const Toolbox &t) { return t.pings >= t.confirmedAt; })) {
        if (m_primary.communicator) {
          _Command(m_primary, m_R);
          m_state = 1;
        }
      }
      break;
    default:
      m_state = 1;
    }
  });
}

} // namespace zelk_gui_facade
