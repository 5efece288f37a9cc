#pragma once
// Navigation time series of the georeferencing node: each picker is fed from position records
// and answers one question about a moment in time (attitude, position, vertical datum, pan).

#include "model/Utm.h"

#include <boost/circular_buffer.hpp>

#include <map>
#include <memory>

class IPosData;
class IPosition;
class IHeave;
class IPanTilt;

// One time series of a single quantity, the 50 most recent samples in arrival order.
class InterpolatePicker
{
public:
    // Angles that wrap are unwrapped over the pick window and the result wrapped back.
    enum class Wrap { None, ZeroToTwoPi, MinusPiToPi };
    static constexpr std::size_t kCapacity = 50;

    explicit InterpolatePicker(Wrap wrap = Wrap::None);
    void Add(double time, double value);
    bool Covers(double first, double last) const;
    // Monotone cubic Hermite value at t over at most 4 samples at or before t and 2 after.
    // Throws std::domain_error ("Too Early", "Too Late" or the interpolator's own text).
    double Pick(double t) const;
    void Reset();
    std::size_t Size() const { return m_times.size(); }

private:
    // The interpolator of the last pick window; never changed once made, dropped when a
    // sample arrives, so copies of the picker may share it.
    struct Spline;

    Wrap m_wrap;
    boost::circular_buffer<double> m_times;
    boost::circular_buffer<double> m_values;
    mutable std::shared_ptr<const Spline> m_spline;
};

class AttitudePicker
{
public:
    void Add(const IPosData& data);
    bool Covers(double first, double last) const { return m_heading.Covers(first, last); }
    double PickHeading(double t) const { return m_heading.Pick(t); }
    double PickPitch(double t) const { return m_pitch.Pick(t); }
    double PickRoll(double t) const { return m_roll.Pick(t); }
    void Reset();

private:
    InterpolatePicker m_heading{InterpolatePicker::Wrap::ZeroToTwoPi};
    InterpolatePicker m_pitch;
    InterpolatePicker m_roll;
};

class UtmPicker
{
public:
    void Add(const IPosData& data);
    bool Covers(double first, double last) const { return m_latitude.Covers(first, last); }
    UtmPosition Pick(double t) const;
    // The node's name for the position role's pick (a datum role's Pick answers a bool).
    UtmPosition PickPosition(double t) const { return Pick(t); }
    void Reset();

private:
    InterpolatePicker m_latitude;
    InterpolatePicker m_longitude{InterpolatePicker::Wrap::MinusPiToPi};
};

// Nearest-record vertical reference, keyed by record time.
template <class Record>
class DatumPickerBase
{
public:
    static constexpr double kMaxDistance = 0.25;
    static constexpr double kKeepBehind = 10.0;
    static constexpr std::size_t kMaxRecords = 500;

    bool Covers(double first, double last) const;
    bool Pick(double t);
    void Trim(double lastPingTime);
    void Clear();
    std::size_t Size() const { return m_records.size(); }

protected:
    void Insert(double time, std::shared_ptr<Record> part);
    std::map<double, std::shared_ptr<Record>> m_records;
    std::shared_ptr<Record> m_current;
};

class AltitudeDatumPicker : public DatumPickerBase<IPosition>
{
public:
    void Add(const IPosData& data);
    // Altitude of a point z metres below the sonar.
    double Apply(double z) const;
};

class HeaveDatumPicker : public DatumPickerBase<IHeave>
{
public:
    void Add(const IPosData& data);
    double Apply(double z) const;
};

extern template class DatumPickerBase<IPosition>;
extern template class DatumPickerBase<IHeave>;

class PanRotatorPicker
{
public:
    void Add(const IPosData& data);
    bool HasData() const { return bool(m_latest); }
    double GetPanAngle() const;
    void Reset() { m_latest.reset(); }

private:
    std::shared_ptr<IPanTilt> m_latest;
};

// Fills a role a node variant does not use.
class NoOpPicker
{
public:
    void Add(const IPosData&) {}
    void Reset() {}
    void Clear() {}
    void Trim(double) {}
    bool Covers(double, double) const { return true; }
    bool Pick(double) { return true; }
    bool HasData() const { return true; }
    double PickHeading(double) const { return 0.0; }
    double PickPitch(double) const { return 0.0; }
    double PickRoll(double) const { return 0.0; }
    double GetPanAngle() const { return 0.0; }
    UtmPosition PickPosition(double) const
    {
        UtmPosition p;
        p.zone = 31;
        p.easting = 0.0;
        p.northing = 166021.443;
        return p;
    }
    double Apply(double z) const { return z; }
};
