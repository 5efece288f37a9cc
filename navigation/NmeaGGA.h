#pragma once
// NMEA 0183 GGA sentences: the sentence value, field splitting and parsing, the composer and
// checksum writer used for caster uploads, and a cutter of GGA sentences out of a byte stream.
// All texts are 8-bit; nothing here throws to its caller.

#include <ctime>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QMetaType>

class NmeaGGA {
public:
    NmeaGGA() = default;
    explicit NmeaGGA(std::string sentence) : m_sentence(std::move(sentence)) {}

    // The sentence exactly as received or composed.
    const std::string& GetSentence() const { return m_sentence; }

private:
    std::string m_sentence;
};

// Fields cut at every ','; the text is cut at its first '*' first, so the checksum and the
// line end are not part of the last field.
std::vector<std::string> SplitNmeaFields(const NmeaGGA& gga);
// Degrees, north (east) positive; 0.0 with an ERROR line when the value or hemisphere cannot be read.
double ParseGgaLatitude(const NmeaGGA& gga);
double ParseGgaLongitude(const NmeaGGA& gga);
// 15 fields and the identifier "$GPGGA" or "$INGGA".
bool IsValidGga(const NmeaGGA& gga);
// The sentence with the fraction of its UTC time removed and a fresh checksum (for NTRIP casters).
std::string NormalizeGga(const NmeaGGA& gga);
// A GPS-fix GGA sentence for (lat, lon) in degrees at the current UTC time, or at utcTime.
std::string ComposeGga(double lat, double lon);
std::string ComposeGga(double lat, double lon, std::time_t utcTime);
// "$" + body + "*" + two upper-case hex digits + CR LF; the body ends before the first '*'.
std::string AppendNmeaChecksum(const std::string& text);

// Cuts complete sentences out of raw NMEA bytes and hands every "$GPGGA" sentence to the callback.
class NmeaStreamSplitter {
public:
    // NMEA's limit on one sentence, "$" through CR LF.
    static constexpr std::size_t kMaxSentenceLength = 82;

    std::string buffer;
    std::function<void(const NmeaGGA&)> callback;

    // Incomplete sentences stay in the buffer; a run of more than kMaxSentenceLength bytes
    // without CR LF is dropped up to the next "$GP", so the buffer stays bounded.
    void Feed();
};

Q_DECLARE_METATYPE(std::shared_ptr<NmeaGGA>)
