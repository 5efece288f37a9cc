/*
 * Stores a motion sample in its 81-byte recorded layout and reads each value back from those
 * bytes. Both constructors fill the same buffer, so a record built from decoded values and one
 * loaded from a recording answer alike. Angles stay in degrees in the buffer and become radians in
 * GetRoll and GetPitch.
 */
#include "navigation/records/Tss1Position.h"

#include "navigation/records/RecordBytes.h"

#include <cmath>
#include <cstring>
#include <stdexcept>

Tss1Position::Tss1Position(const std::uint8_t* raw, std::size_t size)
{
    if (!raw || size < std::size_t(kRawSize))
        throw std::invalid_argument("Tss1Position: a stored record holds 81 bytes, got " + std::to_string(size));
    std::memcpy(m_raw.data(), raw, kRawSize);
}

Tss1Position::Tss1Position(double roll, double pitch, double horizontalAcceleration, double verticalAcceleration,
                           double heave, char status, double time, double receiveTime)
{
    RecordBytes::Write(m_raw.data(), 0, roll);
    RecordBytes::Write(m_raw.data(), 8, pitch);
    RecordBytes::Write(m_raw.data(), 16, horizontalAcceleration);
    RecordBytes::Write(m_raw.data(), 24, verticalAcceleration);
    RecordBytes::Write(m_raw.data(), 32, heave);
    // The single status byte pushes both times to odd offsets, 41 and 49, so they have to go
    // through byte copies.
    m_raw[kStatusOffset] = std::uint8_t(status);
    RecordBytes::Write(m_raw.data(), kTimeOffset, time);
    RecordBytes::Write(m_raw.data(), kReceiveTimeOffset, receiveTime);
}

double Tss1Position::Field(std::size_t offset) const { return RecordBytes::Read<double>(m_raw.data(), offset); }

std::shared_ptr<IPosData> Tss1Position::Clone() const { return std::make_shared<Tss1Position>(*this); }

double Tss1Position::GetTime() const { return Field(kTimeOffset); }
double Tss1Position::GetRawRoll() const { return Field(0); }
double Tss1Position::GetRawPitch() const { return Field(8); }
double Tss1Position::GetHorizontalAcceleration() const { return Field(16); }
double Tss1Position::GetVerticalAcceleration() const { return Field(24); }
double Tss1Position::GetRawHeave() const { return Field(32); }

// Undoes the stored inversion: a raw roll of -2 degrees returns +2 degrees, about 0.0349 rad.
double Tss1Position::GetRoll() const { return -GetRawRoll() * M_PI / 180.0; }
double Tss1Position::GetPitch() const { return GetRawPitch() * M_PI / 180.0; }

std::shared_ptr<IAttitude> Tss1Position::GetAttitude() const
{
    return std::shared_ptr<IAttitude>(shared_from_this(), const_cast<Tss1Position*>(this));
}

// PosDataWithHeave::GetHeave ends here. The pointer shares the record's ownership, and its own
// GetHeave returns the raw heave narrowed to float.
std::shared_ptr<IHeave> Tss1Position::GetHeaveAspect() const
{
    return std::shared_ptr<IHeave>(shared_from_this(), const_cast<Tss1Position*>(this));
}
