#pragma once
// Position, velocity, attitude, heave and pan samples of every navigation source.
// A record is immutable once built and always held by std::shared_ptr; the aspect
// getters hand out sub-objects that share the record's ownership.

#include <cstdint>
#include <memory>

class IPosition;
class IVelocity;
class IAttitude;
class IHeave;
class IPanTilt;

class IPosData {
public:
    // Kind of record; the recording file keeps one stream per kind.
    enum class PosDataType : std::uint8_t {
        SpanInsPva = 1,
        Tss1 = 2,
        ApplanixVessel = 3,
        ApplanixSensor1 = 4,
        ApplanixSensor2 = 5,
        ApplanixHeave = 6,
        PanRotation = 7,
    };
    // Source device family.
    enum class PosDataProvider : int {
        Applanix = 0,
        Novatel = 1,
        Tss1 = 2,
        Rotator = 3,
    };

    virtual ~IPosData() = default;
    virtual PosDataType GetDataType() const = 0;
    virtual PosDataProvider GetProvider() const = 0;
    // Fresh copy of the same concrete class, owned by a shared pointer.
    virtual std::shared_ptr<IPosData> Clone() const = 0;
    // Time of validity and receive time, UTC seconds since 1970.
    virtual double GetTime() const = 0;
    virtual double GetTime2() const = 0;
    // Raw record as the recording file stores it; null and 0 when the record has none.
    virtual const std::uint8_t* GetRawData() const = 0;
    virtual int GetRawSize() const = 0;
    // Aspects; empty when the record does not carry (or does not expose) them.
    // They need the record to be owned by a shared pointer (std::bad_weak_ptr otherwise).
    virtual std::shared_ptr<IPosition> GetPosition() const = 0;
    virtual std::shared_ptr<IVelocity> GetVelocity() const = 0;
    virtual std::shared_ptr<IAttitude> GetAttitude() const = 0;
    virtual std::shared_ptr<IHeave> GetHeave() const = 0;
    virtual std::shared_ptr<IPanTilt> GetPanTilt() const = 0;
};

class IPosition {
public:
    virtual ~IPosition() = default;
    virtual double GetTime() const = 0;
    virtual double GetTime2() const = 0;
    virtual double GetLatitude() const = 0;   // radians
    virtual double GetLongitude() const = 0;  // radians
    virtual double GetAltitude() const = 0;   // metres
};

class IVelocity {
public:
    virtual ~IVelocity() = default;
    virtual double GetTime() const = 0;
    virtual double GetTime2() const = 0;
    virtual float GetSpeed() const = 0;       // m/s
    virtual float GetTrackAngle() const = 0;  // radians
};

class IAttitude {
public:
    virtual ~IAttitude() = default;
    virtual double GetTime() const = 0;
    virtual double GetTime2() const = 0;
    virtual double GetRoll() const = 0;  // radians, sign as the source gives it
    virtual double GetNegatedRoll() const = 0;
    virtual double GetPitch() const = 0;    // radians
    virtual double GetHeading() const = 0;  // radians
};

class IHeave {
public:
    virtual ~IHeave() = default;
    virtual double GetTime() const = 0;
    virtual double GetTime2() const = 0;
    virtual float GetHeave() const = 0;  // metres, the source's heave with its sign reversed
};

// Rotator pan (and tilt) angles; the rotator's record implements it.
class IPanTilt {
public:
    virtual ~IPanTilt() = default;
    virtual double GetPanAngle() const = 0;  // radians
};

// IPosData::GetHeave (the aspect) and IHeave::GetHeave (the value) share a name and differ only
// in their result, so a record that is both cannot declare either. Such a record derives from
// these two instead and implements GetHeaveAspect and GetHeaveValue.
class PosDataWithHeave : public IPosData {
public:
    std::shared_ptr<IHeave> GetHeave() const final { return GetHeaveAspect(); }

protected:
    virtual std::shared_ptr<IHeave> GetHeaveAspect() const = 0;
};

class HeaveValue : public IHeave {
public:
    float GetHeave() const final { return GetHeaveValue(); }

protected:
    virtual float GetHeaveValue() const = 0;
};
