/*
 * Reads, writes and cuts out NMEA GGA sentences. Parsing goes through SplitNmeaFields, which keeps
 * empty fields so that every value stays at its fixed index; composing and normalising both end in
 * AppendNmeaChecksum, which closes the sentence. NmeaStreamSplitter takes raw text from its buffer
 * and hands complete $GPGGA sentences to its callback.
 */
#include "navigation/NmeaGGA.h"

#include <log4cpp/Category.hh>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <stdexcept>

namespace {

log4cpp::Category& s_nmeaGGALog = log4cpp::Category::getInstance("NmeaGGA");

const char kStartMarker[] = "$GP";
const char kSentenceEnd[] = "\r\n";
const char kGpgga[] = "$GPGGA";
const char kIngga[] = "$INGGA";

// Value field and hemisphere field of one coordinate, with the two letters that give its sign.
double ParseCoordinate(const NmeaGGA& gga, std::size_t valueField, char positive, char negative, const char* what) {
    const std::vector<std::string> fields = SplitNmeaFields(gga);
    if (fields.size() <= valueField + 1) return 0.0;
    try {
        const double value = std::stod(fields[valueField]);
        // std::stod accepts texts such as "nan" and "inf", which must not pass as coordinates.
        if (!std::isfinite(value)) throw std::out_of_range("not a finite number");
        const std::string& hemisphere = fields[valueField + 1];
        double sign = 0.0;
        if (!hemisphere.empty() && hemisphere[0] == positive) {
            sign = 1.0;
        } else if (!hemisphere.empty() && hemisphere[0] == negative) {
            sign = -1.0;
        } else {
            throw std::invalid_argument(std::string("hemisphere is neither ") + positive + " nor " + negative);
        }
        // The last two digits before the point are whole minutes. 4807.038 splits into 7.038
        // minutes and 48 degrees, and 48 + 7.038 / 60 gives 48.1173.
        const double minutes = std::fmod(value, 100.0);
        const double degrees = (value - minutes) / 100.0 + minutes / 60.0;
        return degrees * sign;
    } catch (const std::exception& e) {
        s_nmeaGGALog.error("Parsing of NMEA GGA %s failed: %s\n%s", what, e.what(), gga.GetSentence().c_str());
    } catch (...) {
        s_nmeaGGALog.error("Parsing of NMEA GGA %s failed: Unknown exception\n%s", what, gga.GetSentence().c_str());
    }
    return 0.0;
}

// ddmm.mmmmm (or dddmm.mmmmm) of |value|, minutes rounded to five decimals and carried into
// the degrees when they round to 60.
void WriteCoordinate(std::ostringstream& out, double value, int width) {
    const double d = std::fabs(value);
    double degrees = std::floor(d);
    // Rounding comes before the carry test because it can itself produce 60: 47.9999999999 has
    // 59.999999994 minutes, which round to 60.00000 and must be written as 4800.00000, not
    // 4760.00000.
    double minutes = std::round((d - degrees) * 60.0 * 1e5) / 1e5;
    if (minutes >= 60.0) {
        degrees += 1.0;
        minutes -= 60.0;
    }
    out << std::fixed << std::setprecision(5) << std::setw(width) << degrees * 100.0 + minutes;
}

}  // namespace

// The checksum is left out by stopping at the star. At least one field is returned, even for an
// empty sentence.
std::vector<std::string> SplitNmeaFields(const NmeaGGA& gga) {
    const std::string& s = gga.GetSentence();
    const std::size_t star = s.find('*');
    const std::size_t end = star == std::string::npos ? s.size() : star;
    std::vector<std::string> fields;
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = s.find(',', begin);
        if (comma == std::string::npos || comma >= end) {
            fields.push_back(s.substr(begin, end - begin));
            break;
        }
        fields.push_back(s.substr(begin, comma - begin));
        begin = comma + 1;
    }
    return fields;
}

double ParseGgaLatitude(const NmeaGGA& gga) { return ParseCoordinate(gga, 2, 'N', 'S', "Latitude"); }

double ParseGgaLongitude(const NmeaGGA& gga) { return ParseCoordinate(gga, 4, 'E', 'W', "Longitude"); }

// Checks the name and the count of 15 fields, name included; neither the checksum nor the field
// contents are examined.
bool IsValidGga(const NmeaGGA& gga) {
    const std::vector<std::string> fields = SplitNmeaFields(gga);
    return fields.size() == 15 && (fields[0] == kGpgga || fields[0] == kIngga);
}

// Drops the fraction of the time field and renews the checksum: "123519.00" becomes "123519".
// Sentences that are not valid GGA, or have no fraction, come back unchanged.
std::string NormalizeGga(const NmeaGGA& gga) {
    const std::string copy = gga.GetSentence();
    if (!IsValidGga(gga)) return copy;
    const std::size_t t = copy.find(',') + 1;
    const std::size_t c = copy.find(',', t);
    // The first point after the time's start may belong to the latitude, so it counts only if it
    // lies before the comma that ends the time.
    const std::size_t d = copy.find('.', t);
    if (d != std::string::npos && c != std::string::npos && d < c) {
        return AppendNmeaChecksum(copy.substr(0, d) + copy.substr(c));
    }
    return copy;
}

std::string ComposeGga(double lat, double lon) {
    return ComposeGga(lat, lon, std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()));
}

std::string ComposeGga(double lat, double lon, std::time_t utcTime) {
    std::tm tm{};
    gmtime_r(&utcTime, &tm);
    std::ostringstream out;
    // The fill character stays set for the whole stream, while setw covers one output only and is
    // therefore repeated.
    out.fill('0');
    out << "$GPGGA," << std::setw(2) << tm.tm_hour << std::setw(2) << tm.tm_min << std::setw(2) << tm.tm_sec << ",";
    WriteCoordinate(out, lat, 10);
    out << (lat < 0 ? ",S," : ",N,");
    WriteCoordinate(out, lon, 11);
    out << (lon < 0 ? ",W," : ",E,");
    // Fixed values, not measurements. The two trailing commas leave two empty fields, which bring
    // the total to the 15 that IsValidGga expects.
    out << "1," << "10,1.0,000.0,M,00.0,M,,";
    return AppendNmeaChecksum(out.str());
}

// XORs the characters between "$" and "*", replacing an existing checksum and adding a missing
// "$": "A" becomes "$A*41" plus the line end. Empty text stays empty.
std::string AppendNmeaChecksum(const std::string& text) {
    if (text.empty()) return text;
    const std::size_t begin = text[0] == '$' ? 1 : 0;
    const std::size_t star = text.find('*');
    const std::size_t end = star == std::string::npos ? text.size() : std::max(star, begin);
    const std::string body = text.substr(begin, end - begin);
    unsigned char sum = 0;
    for (unsigned char ch : body) sum ^= ch;
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(sum));
    return "$" + body + "*" + digits + kSentenceEnd;
}

// Call after appending received text to the buffer. It loops until no complete sentence is left
// and keeps an unfinished tail for the next call.
void NmeaStreamSplitter::Feed() {
    for (;;) {
        const std::size_t p = buffer.find(kStartMarker);
        if (p == std::string::npos) {
            // Keep a start marker that the next read completes ("$" or "$G" at the very end).
            std::size_t keep = 0;
            if (!buffer.empty() && buffer.back() == '$') keep = 1;
            if (buffer.size() >= 2 && buffer.compare(buffer.size() - 2, 2, "$G") == 0) keep = 2;
            buffer.erase(0, buffer.size() - keep);
            return;
        }
        const std::size_t e = buffer.find(kSentenceEnd, p);
        if (e == std::string::npos) {
            if (buffer.size() - p <= kMaxSentenceLength) {
                buffer.erase(0, p);  // the sentence is not complete yet
                return;
            }
            // Too long to be a sentence: resume at the next start marker.
            buffer.erase(0, p + 1);
            continue;
        }
        const std::string sentence = buffer.substr(p, e + 2 - p);
        // The sentence leaves the buffer before the callback runs, so it is not delivered again if
        // the callback throws.
        buffer.erase(0, e + 2);
        if (callback && sentence.substr(0, sentence.find(',')) == kGpgga) callback(NmeaGGA(sentence));
    }
}
