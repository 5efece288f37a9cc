/*
 * Buffers navigation records by time and answers what held at a given moment. Attitude and
 * position go through InterpolatePicker, which fits a curve to a few samples around the requested
 * time and throws when it cannot. The datum pickers instead choose the nearest stored record: Pick
 * selects it and Apply then uses that selection, so Pick has to run first for each time. The pan
 * angle is simply the latest one received.
 */
#include "navigation/Pickers.h"

#include "navigation/records/IPosData.h"

// pchip.hpp calls isnan unqualified.
#include <cmath>
using std::isnan;
#include <boost/math/interpolators/pchip.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

namespace {
constexpr double kTwoPi = 2.0 * M_PI;

double WrapValue(double v, InterpolatePicker::Wrap wrap)
{
    switch (wrap) {
    case InterpolatePicker::Wrap::None:
        return v;
    case InterpolatePicker::Wrap::ZeroToTwoPi: {
        // fmod keeps the sign of its input: -0.1 stays -0.1 and becomes 6.183 by the added turn.
        double r = std::fmod(v, kTwoPi);
        if (r < 0.0)
            r += kTwoPi;
        // A tiny negative remainder plus a full turn can round to exactly two pi, which lies
        // outside the half-open range.
        return r >= kTwoPi ? 0.0 : r;
    }
    case InterpolatePicker::Wrap::MinusPiToPi: {
        // Shifting by pi before the modulo and back after it maps 3.5 to -2.783; pi itself becomes
        // -pi.
        double r = std::fmod(v + M_PI, kTwoPi);
        if (r < 0.0)
            r += kTwoPi;
        return r - M_PI;
    }
    }
    return v;
}
}  // namespace

struct InterpolatePicker::Spline {
    std::size_t begin, end;  // the window of samples it was made from
    boost::math::interpolators::pchip<std::vector<double>> curve;
};

InterpolatePicker::InterpolatePicker(Wrap wrap) : m_wrap(wrap), m_times(kCapacity), m_values(kCapacity) {}

void InterpolatePicker::Add(double time, double value)
{
    m_times.push_back(time);
    m_values.push_back(value);
    // A full buffer drops its oldest sample on push_back, which shifts the indexes the cached
    // window is known by.
    m_spline.reset();
}

bool InterpolatePicker::Covers(double first, double last) const
{
    return !m_times.empty() && m_times.front() <= first && last <= m_times.back();
}

// Needs times added in ascending order for the binary search, and a sample strictly later than t:
// a t equal to the newest time is "Too Late". Although const, it replaces the cached m_spline.
double InterpolatePicker::Pick(double t) const
{
    const auto it = std::upper_bound(m_times.begin(), m_times.end(), t);
    if (it == m_times.begin())
        throw std::domain_error("InterpolatePicker::Pick: Too Early");
    if (it == m_times.end())
        throw std::domain_error("InterpolatePicker::Pick: Too Late");
    const std::size_t after = std::size_t(it - m_times.begin());
    // Up to four samples at or before t and two after it: with 20 samples and after = 10 the
    // window is 6 to 11. Boost's pchip throws std::domain_error for fewer than four points.
    const std::size_t begin = after - std::min<std::size_t>(after, 4);
    const std::size_t end = after + std::min<std::size_t>(m_times.size() - after, 2);
    // The detections of one ping mostly fall in one window: its interpolator is made once.
    if (m_spline && m_spline->begin == begin && m_spline->end == end)
        return WrapValue(m_spline->curve(t), m_wrap);
    std::vector<double> x(m_times.begin() + long(begin), m_times.begin() + long(end));
    std::vector<double> y(m_values.begin() + long(begin), m_values.begin() + long(end));
    if (m_wrap != Wrap::None) {
        // Each step is taken the short way round.
        for (std::size_t i = 1; i < y.size(); ++i) {
            // Without this, a heading going from 6.2 to 0.1 would be interpolated backwards
            // through pi. The step of -6.1 becomes 0.183, giving 6.383, and WrapValue brings the
            // result back into range.
            const double step = std::remainder(y[i] - y[i - 1], kTwoPi);
            y[i] = y[i - 1] + step;
        }
    }
    // NaN as end slopes makes pchip estimate them from the data.
    const double nan = std::numeric_limits<double>::quiet_NaN();
    auto spline = std::make_shared<const Spline>(
        Spline{begin, end, boost::math::interpolators::pchip<std::vector<double>>(std::move(x), std::move(y), nan, nan)});
    m_spline = spline;
    return WrapValue(spline->curve(t), m_wrap);
}

void InterpolatePicker::Reset()
{
    m_times = boost::circular_buffer<double>(kCapacity);
    m_values = boost::circular_buffer<double>(kCapacity);
    m_spline.reset();
}

void AttitudePicker::Add(const IPosData& data)
{
    const auto attitude = data.GetAttitude();
    if (!attitude)
        return;
    const double t = attitude->GetTime();
    // One time stamps all three, so the angles cover the same span.
    m_heading.Add(t, attitude->GetHeading());
    m_pitch.Add(t, attitude->GetPitch());
    m_roll.Add(t, attitude->GetRoll());
}

void AttitudePicker::Reset()
{
    m_heading.Reset();
    m_pitch.Reset();
    m_roll.Reset();
}

void UtmPicker::Add(const IPosData& data)
{
    const auto position = data.GetPosition();
    if (!position)
        return;
    const double t = position->GetTime();
    m_latitude.Add(t, position->GetLatitude());
    m_longitude.Add(t, position->GetLongitude());
}

UtmPosition UtmPicker::Pick(double t) const
{
    // Interpolation runs on geographic coordinates and only its result is projected. Exceptions
    // from either Pick pass through to the caller.
    const double latitude = m_latitude.Pick(t);
    const double longitude = m_longitude.Pick(t);
    return UtmProjection(latitude, longitude, 0, true);
}

void UtmPicker::Reset()
{
    m_latitude.Reset();
    m_longitude.Reset();
}

template <class Record>
bool DatumPickerBase<Record>::Covers(double first, double last) const
{
    // Looks only at the oldest and newest keys; with a gap between them Pick can still return
    // false.
    return !m_records.empty() && m_records.begin()->first <= first && last <= m_records.rbegin()->first;
}

template <class Record>
bool DatumPickerBase<Record>::Pick(double t)
{
    // Dropped first, so that after a failed pick Apply falls back instead of using the previous
    // record.
    m_current.reset();
    if (m_records.empty())
        return false;
    auto next = m_records.upper_bound(t);
    typename std::map<double, std::shared_ptr<Record>>::const_iterator candidate;
    if (next == m_records.begin()) {
        candidate = next;
    } else if (next == m_records.end()) {
        candidate = std::prev(next);
    } else {
        const auto before = std::prev(next);
        // On a tie the earlier record wins. With records at 10.0 and 10.4, t = 10.3 selects 10.4.
        candidate = std::abs(next->first - t) < std::abs(before->first - t) ? next : before;
    }
    if (std::abs(candidate->second->GetTime() - t) < kMaxDistance) {
        m_current = candidate->second;
        return true;
    }
    return false;
}

template <class Record>
void DatumPickerBase<Record>::Trim(double lastPingTime)
{
    if (m_records.empty())
        return;
    // A lastPingTime of 0 skips the removal by age; the cap on the count below still applies,
    // oldest first.
    if (lastPingTime != 0.0)
        m_records.erase(m_records.begin(), m_records.lower_bound(lastPingTime - kKeepBehind));
    while (m_records.size() > kMaxRecords)
        m_records.erase(m_records.begin());
}

template <class Record>
void DatumPickerBase<Record>::Clear()
{
    m_records.clear();
    m_current.reset();
}

template <class Record>
void DatumPickerBase<Record>::Insert(double time, std::shared_ptr<Record> part)
{
    // emplace leaves an existing entry alone, so the first record for a given time stays.
    m_records.emplace(time, std::move(part));
}

// The member bodies are in this source file, so other units can link only against the types
// instantiated here.
template class DatumPickerBase<IPosition>;
template class DatumPickerBase<IHeave>;

void AltitudeDatumPicker::Add(const IPosData& data)
{
    if (auto position = data.GetPosition())
        Insert(data.GetTime(), std::move(position));
}

double AltitudeDatumPicker::Apply(double z) const
{
    // Altitude 50 and z 12 give 38; without a selected record the result is -12.
    return m_current ? m_current->GetAltitude() - z : -z;
}

void HeaveDatumPicker::Add(const IPosData& data)
{
    if (auto heave = data.GetHeave())
        Insert(data.GetTime(), std::move(heave));
}

double HeaveDatumPicker::Apply(double z) const
{
    // z 12 and heave 0.5 give 11.5; without a selected record z passes unchanged.
    return m_current ? z - double(m_current->GetHeave()) : z;
}

void PanRotatorPicker::Add(const IPosData& data)
{
    if (auto panTilt = data.GetPanTilt())
        m_latest = std::move(panTilt);
}

double PanRotatorPicker::GetPanAngle() const
{
    return m_latest ? m_latest->GetPanAngle() : 0.0;
}
