/*
 * Stands in for a position record: a bit mask picks which aspects exist and one Values struct
 * supplies their numbers. Position, attitude, heave and pan are handed out through Part, which
 * gives null when the bit is off and otherwise the same object seen through that interface. The
 * value getters ignore the mask.
 */
#pragma once
// A navigation record with chosen parts, for feeding pickers and nodes.

#include "navigation/records/IPosData.h"

#include <memory>

// Must be owned by a shared_ptr, as Make arranges, because Part calls shared_from_this.
class FakePosData : public std::enable_shared_from_this<FakePosData>,
                    public PosDataWithHeave,
                    public IPosition,
                    public IAttitude,
                    public HeaveValue,
                    public IPanTilt {
public:
    // Bits to be combined: kPosition | kHeave is 5, which leaves attitude and pan null.
    enum Parts { kPosition = 1, kAttitude = 2, kHeave = 4, kPan = 8 };
    struct Values {
        double time = 0.0;
        double latitude = 0.0, longitude = 0.0, altitude = 0.0;
        double roll = 0.0, pitch = 0.0, heading = 0.0;
        double heave = 0.0;
        double pan = 0.0;
    };
    static std::shared_ptr<FakePosData> Make(int parts, const Values& v)
    {
        return std::make_shared<FakePosData>(parts, v);
    }
    FakePosData(int parts, const Values& v) : m_parts(parts), m_v(v) {}

    PosDataType GetDataType() const override { return PosDataType::ApplanixVessel; }
    PosDataProvider GetProvider() const override { return PosDataProvider::Applanix; }
    // The copy gets its own ownership count, so aspects taken from it keep the clone alive, not
    // the source.
    std::shared_ptr<IPosData> Clone() const override { return std::make_shared<FakePosData>(*this); }
    double GetTime() const override { return m_v.time; }
    double GetTime2() const override { return m_v.time; }
    const std::uint8_t* GetRawData() const override { return nullptr; }
    int GetRawSize() const override { return 0; }
    std::shared_ptr<IPosition> GetPosition() const override { return Part<IPosition>(kPosition); }
    std::shared_ptr<IVelocity> GetVelocity() const override { return {}; }
    std::shared_ptr<IAttitude> GetAttitude() const override { return Part<IAttitude>(kAttitude); }
    std::shared_ptr<IPanTilt> GetPanTilt() const override { return Part<IPanTilt>(kPan); }

    double GetLatitude() const override { return m_v.latitude; }
    double GetLongitude() const override { return m_v.longitude; }
    double GetAltitude() const override { return m_v.altitude; }
    double GetRoll() const override { return m_v.roll; }
    double GetNegatedRoll() const override { return -m_v.roll; }
    double GetPitch() const override { return m_v.pitch; }
    double GetHeading() const override { return m_v.heading; }
    double GetPanAngle() const override { return m_v.pan; }

protected:
    std::shared_ptr<IHeave> GetHeaveAspect() const override { return Part<IHeave>(kHeave); }
    float GetHeaveValue() const override { return float(m_v.heave); }

private:
    template <class T>
    std::shared_ptr<T> Part(int bit) const
    {
        if (!(m_parts & bit))
            return {};
        // This method is const but the interfaces are handed out non-const, hence the cast.
        auto self = std::const_pointer_cast<FakePosData>(shared_from_this());
        // Shares ownership with the whole record while pointing at one base, so an aspect stays
        // valid after the caller drops the record.
        return std::shared_ptr<T>(self, static_cast<T*>(self.get()));
    }
    int m_parts;
    Values m_v;
};
