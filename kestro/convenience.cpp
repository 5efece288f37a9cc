/*
 * Converts counter readings from the FPGA registers to seconds since 1970, and holds small
 * calendar, parsing and attitude helpers. Estimators for the OS clock, OS plus PPS, ZDA and IRIG-B
 * each keep an epoch, the time at which the counter stood at zero. update_epoch refreshes the one
 * behind a source, and tx_fpgaregs_to_gm and snap_irigbregs_to_gm add a counter value to what is
 * stored, without refreshing it. set_zda_correction feeds the ZDA estimate, and check_pps_sync
 * keeps the PPS flag that the status functions read.
 */
#include "kestro/convenience.h"

#include <pthread.h>
#include <sys/time.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kestro/logging.h"
#include "kestro/ntp.h"
#include "kestro/zelk_io.h"

// The index is the source number that epoch_of, update_epoch, time_status and get_drift decide on,
// so the order must not change.
const char* const time_source_name[NUM_TIME_SOURCES] = {
    "IRIG-B pos", "NTP", "IRIG-B neg", "NTP+PPS pos", "NTP+PPS neg",
    "ZDA+PPS pos", "ZDA+PPS neg", "ZDA", "Free run", "None"};

const char* get_time_source_name(int source) {
    if (source < 0 || source >= NUM_TIME_SOURCES) return "Unknown";
    return time_source_name[source];
}

const char* get_irigb_status_name(int status) {
    // Takes the bit sum of get_irigb_status. A missing PPS (2) or NMEA (4) hides the IRIG-B sync
    // bit (8), so 2 and 10 read the same; sums not listed, such as 18, read as no signal.
    switch (status) {
        case 0: return "OK";
        case 2:
        case 10: return "No PPS";
        case 4:
        case 12: return "No NMEA/ZDA";
        case 6:
        case 14: return "No PPS or NMEA/ZDA";
        case 8: return "IRIG-B Out-of-sync";
        case 16: return "PPS Out-of-sync";
        case 24: return "IRIG-B and PPS Out-of-sync";
        default: return "No signal";
    }
}

namespace {
double real_os_time() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return double(tv.tv_sec) + double(tv.tv_usec) * 1e-6;
}
double (*os_time_fn)() = real_os_time;

// drift_mutex and good_irigb_mutex are taken while an estimator lock is held, so code holding one
// of these two must not go on to take an estimator lock.
pthread_mutex_t os_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t pps_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t zda_est_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t irigb_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t zda_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t drift_mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_mutex_t good_irigb_mutex = PTHREAD_MUTEX_INITIALIZER;

struct OsEstimator {
    double epoch = 0;
    double last_update = 0;
    double offset = 0;  // OS-to-PPS fraction offset
};
OsEstimator est_os, est_pps, est_zda;

// last_computed follows every evaluated frame, while accepted, last_t and last_pps_low change only
// when a frame is taken over.
struct IrigbState {
    int last_second = -1;
    double last_computed = 0;
    double accepted = 0;
    double last_t = 0;
    uint32_t last_pps_low = 0;
} irigb;

double drift_os = 0, drift_irigb = 0;
double last_good_irigb = 0;
double zda_correction = 0;
double last_zda_time = 0;
bool irigb_synced_to_pps = false;
bool pps_synced = false;
int pps_bad_count = 0;
uint32_t pps_last_low = 0;

// A counter is four 16-bit registers in a row, least significant first. Registers 0x5678 and
// 0x1234 give the low word 0x12345678.
uint32_t counter_low(const uint16_t* r, int first) { return uint32_t(r[first]) | (uint32_t(r[first + 1]) << 16); }
uint32_t counter_high(const uint16_t* r, int first) { return uint32_t(r[first + 2]) | (uint32_t(r[first + 3]) << 16); }
double counter_time(const uint16_t* r, int first) {
    return counter_high(r, first) * HIGH_UNIT_SECONDS + counter_low(r, first) * TICK_SECONDS;
}

// Reads the registers itself when no snapshot is given.
const uint16_t* regs_or_live(const uint16_t* snapshot, uint16_t* buf) {
    if (snapshot) return snapshot;
    // A failed read gives all-zero registers, so every counter reads 0. The result may point into
    // buf, which must outlive its use.
    if (!read_mapped_fpgaregs(buf)) memset(buf, 0, sizeof(uint16_t) * NUM_FPGA_REGS);
    return buf;
}

int bcd(int v) { return (v >> 4) * 10 + (v & 0xf); }

void filter_drift(double* drift, double value) {
    pthread_mutex_lock(&drift_mutex);
    *drift = 0.1 * value + 0.9 * *drift;
    pthread_mutex_unlock(&drift_mutex);
}

// The second test lets an estimator go on at once after the clock was set back, instead of waiting
// until the old time is reached again.
bool due(const OsEstimator& e, double now) { return now - e.last_update > 1.0 || now < e.last_update; }

double os_pps_estimate(OsEstimator& e, pthread_mutex_t* m, int update, double now_shift) {
    pthread_mutex_lock(m);
    const double now = os_time() + now_shift;
    if (update && due(e, now)) {
        uint16_t buf[NUM_FPGA_REGS];
        const uint16_t* r = regs_or_live(nullptr, buf);
        const uint32_t slo = counter_low(r, SNAP_REFCNT_0), shi = counter_high(r, SNAP_REFCNT_0);
        const uint32_t plo = counter_low(r, PPS_REFCOUNT_0), phi = counter_high(r, PPS_REFCOUNT_0);
        // Unsigned subtraction stays right across a wrap of the low word: 0x10 - 0xFFFFFFF0 is
        // 0x20 ticks. same_edge makes sure that the high words differ by no more than that wrap.
        // Without a recent edge the previous offset stays in use.
        const uint32_t ticks = slo - plo;
        const bool same_edge = (shi == phi) || (shi == phi + 1 && slo < plo);
        if (same_edge && ticks < 120000000u) {
            const double f_os = now - floor(now);
            const double f_pps = ticks * TICK_SECONDS;
            double d = f_os - f_pps;
            // Brings the difference into the range from -0.5 to 0.5. OS 0.98 against PPS 0.01 is
            // 0.97, which becomes -0.03: the OS clock is slightly late, not nearly a second early.
            // The full second still comes from the OS clock, which must be right to half a second.
            d -= floor(d + 0.5);
            e.offset = d;
            debug("Disciplining OS clock, OS fract = %f PPS fract = %f\n", f_os, f_pps);
        }
        const double epoch = now - e.offset - counter_time(r, SNAP_REFCNT_0);
        debug("OS     EPOCH : %20.6f\n", epoch);
        const double dt = now - e.last_update;
        // due has passed, so dt is above 1.0 or negative, and this test leaves 1.0 to 1.1. The
        // first run and long gaps give no drift value, because their epoch change does not belong
        // to one second.
        if (dt > 0.9 && dt < 1.1) filter_drift(&drift_os, epoch - e.epoch);
        e.epoch = epoch;
        e.last_update = now;
    }
    const double epoch = e.epoch;
    pthread_mutex_unlock(m);
    return epoch;
}

double epoch_of(int source) {
    switch (source) {
        case 1:
        case 8: return est_os.epoch;
        case 3:
        case 4: return est_pps.epoch;
        case 5:
        case 6:
        case 7: return est_zda.epoch;
        case 9: return 0.0;
        default: return irigb.accepted + 1.008;  // 0, 2 and above 9
    }
}
}  // namespace

double os_time() { return os_time_fn(); }
void set_os_time_func(double (*fn)()) { os_time_fn = fn ? fn : real_os_time; }

void reset_time_sources() {
    est_os = est_pps = est_zda = OsEstimator();
    irigb = IrigbState();
    drift_os = drift_irigb = 0;
    last_good_irigb = 0;
    zda_correction = 0;
    last_zda_time = 0;
    irigb_synced_to_pps = false;
    pps_synced = false;
    pps_bad_count = 0;
    pps_last_low = 0;
}

double get_epoch_from_os_clock(int update) {
    pthread_mutex_lock(&os_mutex);
    const double now = os_time();
    if (update && due(est_os, now)) {
        uint16_t buf[NUM_FPGA_REGS];
        const uint16_t* r = regs_or_live(nullptr, buf);
        const double epoch = now - counter_time(r, SNAP_REFCNT_0);
        const double dt = now - est_os.last_update;
        if (dt > 0.9 && dt < 1.1) filter_drift(&drift_os, epoch - est_os.epoch);
        est_os.epoch = epoch;
        est_os.last_update = now;
    }
    const double e = est_os.epoch;
    pthread_mutex_unlock(&os_mutex);
    return e;
}

double get_epoch_from_os_clock_and_pps(int update) { return os_pps_estimate(est_pps, &pps_mutex, update, 0.0); }

double get_epoch_from_zda_and_pps(int update) {
    // The correction is copied and this lock released before os_pps_estimate takes its own, so the
    // two are not held together.
    pthread_mutex_lock(&zda_mutex);
    const double corr = zda_correction;
    pthread_mutex_unlock(&zda_mutex);
    return os_pps_estimate(est_zda, &zda_est_mutex, update, corr);
}

double get_epoch_from_irigb(const uint16_t* snapshot) {
    uint16_t buf[NUM_FPGA_REGS];
    const uint16_t* r = regs_or_live(snapshot, buf);
    pthread_mutex_lock(&irigb_mutex);
    const int sec_byte = r[IRIGB_MIN_SEC] & 0xff;
    const int hour_byte = r[IRIGB_HOUR] & 0xff;
    // 0x66 and 0x33 are the marks get_irigb_status reports in bits 2 and 4. A second that was
    // already handled also ends here, so frequent calls evaluate each frame once.
    if (sec_byte == 0x66 || hour_byte == 0x33 || bcd(sec_byte) == irigb.last_second) {
        const double e = irigb.accepted;
        pthread_mutex_unlock(&irigb_mutex);
        return e;
    }
    irigb.last_second = bcd(sec_byte);
    const int minute = bcd(r[IRIGB_MIN_SEC] >> 8);
    const int hour = bcd(hour_byte);
    // The hundreds sit in the high byte: 0x0365 gives 3 * 100 + 65 = 365.
    const int doy = ((r[IRIGB_DOY] >> 8) & 0xf) * 100 + bcd(r[IRIGB_DOY] & 0xff);
    const int year = bcd(r[IRIGB_YEAR] & 0xff) + 2000;
    const double t = irigb_to_gm(year, doy, hour, minute, irigb.last_second);
    // The frame time is paired with the counter value of the PPS edge; their difference is the
    // time at counter zero.
    const double epoch = t - counter_time(r, PPS_REFCOUNT_0);
    if (fabs(epoch - irigb.last_computed) > 0.1) info("IRIG-B time leap %f sec", epoch - irigb.last_computed);
    irigb.last_computed = epoch;
    const uint32_t pps_low = counter_low(r, PPS_REFCOUNT_0);
    if (fabs(epoch - irigb.accepted) <= 0.25) {
        irigb_synced_to_pps = true;
    } else {
        irigb_synced_to_pps = false;
        // A jump of more than 0.25 s is not taken over at once. The old epoch is held until the
        // counter is over 1.2 billion ticks past the last accepted frame; then the new value is
        // accepted, and the next frame that agrees with it sets the sync flag.
        if (uint32_t(pps_low - irigb.last_pps_low) <= 1200000000u) {
            const double e = irigb.accepted;
            pthread_mutex_unlock(&irigb_mutex);
            return e;
        }
    }
    // Only closely following frames give a drift, and t > last_t keeps the divisor positive.
    // Dividing by the interval makes this value a change per second.
    if (t - irigb.last_t < 1.1 && t > irigb.last_t) {
        pthread_mutex_lock(&drift_mutex);
        drift_irigb = 0.1 * (epoch - irigb.accepted) / (t - irigb.last_t) + 0.9 * drift_irigb;
        pthread_mutex_unlock(&drift_mutex);
    }
    irigb.accepted = epoch;
    irigb.last_t = t;
    irigb.last_pps_low = pps_low;
    pthread_mutex_lock(&good_irigb_mutex);
    last_good_irigb = t;
    pthread_mutex_unlock(&good_irigb_mutex);
    const double e = irigb.accepted;
    pthread_mutex_unlock(&irigb_mutex);
    return e;
}

void update_epoch(const uint16_t* snapshot, int source) {
    switch (source) {
        case 0:
        case 2: get_epoch_from_irigb(snapshot); break;
        case 1:
        case 8: get_epoch_from_os_clock(1); break;
        case 3:
        case 4: get_epoch_from_os_clock_and_pps(1); break;
        case 5:
        case 6:
        case 7: get_epoch_from_zda_and_pps(1); break;
        case 255:
            get_epoch_from_irigb(snapshot);
            get_epoch_from_os_clock(1);
            get_epoch_from_os_clock_and_pps(1);
            get_epoch_from_zda_and_pps(1);
            break;
        default: break;
    }
}

double tx_fpgaregs_to_gm(const uint16_t* snapshot, int source) {
    uint16_t buf[NUM_FPGA_REGS];
    const uint16_t* r = regs_or_live(snapshot, buf);
    // Uses the epoch as last stored; unless update_epoch has run for this source, the sum is no
    // calendar time.
    return epoch_of(source) + counter_time(r, TX_TRIG_REFCNT_0);
}

double snap_irigbregs_to_gm(const uint16_t* snapshot, int source) {
    uint16_t buf[NUM_FPGA_REGS];
    const uint16_t* r = regs_or_live(snapshot, buf);
    return epoch_of(source) + counter_time(r, SNAP_REFCNT_0);
}

int get_pps_status() { return pps_synced ? 0 : 1; }

int get_zda_status() {
    pthread_mutex_lock(&zda_mutex);
    // os_time() + zda_correction is the present ZDA time. The source counts as lost once its last
    // message is over 60 s old, and also after a reset, when last_zda_time is 0.
    const bool old = os_time() + zda_correction - 60.0 > last_zda_time;
    pthread_mutex_unlock(&zda_mutex);
    return old ? 1 : 0;
}

int get_irigb_status(const uint16_t* snapshot) {
    uint16_t buf[NUM_FPGA_REGS];
    const uint16_t* r = regs_or_live(snapshot, buf);
    int s = 0;
    if (r[IRIGB_DOY] == 0) s |= 1;
    if ((r[IRIGB_MIN_SEC] & 0xff) == 0x66) s |= 2;
    if ((r[IRIGB_HOUR] & 0xff) == 0x33) s |= 4;
    if (!irigb_synced_to_pps) s |= 8;
    if (!pps_synced) s |= 16;
    return s;
}

int get_ntp_status() {
    double sync_time = 0;
    int s = ntp_status(&sync_time, nullptr);
    const double now = os_time();
    // An OK is replaced by 5 when the last synchronisation is over 300 s old or more than 1 s in
    // the future.
    if (s == 0 && (now - sync_time > 300.0 || sync_time - now > 1.0)) s = 5;
    return s;
}

int time_status(const uint16_t* snapshot, int source) {
    switch (source) {
        case 1: return get_ntp_status();
        case 3:
        case 4: return get_ntp_status() + (pps_synced ? 0 : 32);
        case 5:
        // 32 is added for a missing PPS on top of the source's own code: an old ZDA without PPS
        // gives 1 + 32 = 33.
        case 6: return get_zda_status() + (pps_synced ? 0 : 32);
        case 7: return get_zda_status();
        case 8:
        case 9: return 0;
        default: return get_irigb_status(snapshot);
    }
}

void check_pps_sync() {
    uint16_t buf[NUM_FPGA_REGS];
    const uint16_t* r = regs_or_live(nullptr, buf);
    const uint32_t low = counter_low(r, PPS_REFCOUNT_0);
    // Compares with the previous call, so this has to run once per pulse; two calls between the
    // same pulses give 0 and count as a miss.
    const uint32_t d = low - pps_last_low;
    pps_last_low = low;
    // Accepts one percent either side of 120 million ticks. One good interval clears the count,
    // while the flag drops only at the sixteenth miss in a row.
    if (d >= 118800000u && d <= 121200000u)
        pps_bad_count = 0;
    else if (pps_bad_count < 1000)
        ++pps_bad_count;
    pps_synced = pps_bad_count <= 15;
}

void set_zda_correction(double zda_time) {
    pthread_mutex_lock(&zda_mutex);
    zda_correction = zda_time - os_time();
    last_zda_time = zda_time;
    pthread_mutex_unlock(&zda_mutex);
}

double get_last_good_zda_ts() {
    pthread_mutex_lock(&zda_mutex);
    const double t = last_zda_time;
    pthread_mutex_unlock(&zda_mutex);
    return t;
}

double get_last_good_irigb_ts() {
    pthread_mutex_lock(&good_irigb_mutex);
    const double t = last_good_irigb;
    pthread_mutex_unlock(&good_irigb_mutex);
    return t;
}

double get_drift(int source) {
    pthread_mutex_lock(&drift_mutex);
    const bool irig = source == 0 || source == 2 || source > 9;
    const double d = irig ? drift_irigb : drift_os;
    pthread_mutex_unlock(&drift_mutex);
    return d;
}

uint64_t get_snap(const uint16_t* snapshot, uint32_t* low, uint32_t* high) {
    uint16_t buf[NUM_FPGA_REGS];
    const uint16_t* r = regs_or_live(snapshot, buf);
    const uint32_t lo = counter_low(r, SNAP_REFCNT_0), hi = counter_high(r, SNAP_REFCNT_0);
    if (low) *low = lo;
    if (high) *high = hi;
    return (uint64_t(hi) << 32) | lo;
}

void get_snap_time(uint32_t* out) {
    if (!out) return;
    get_snap(nullptr, &out[0], &out[1]);
}

double irigb_to_gm(int year, int doy, int hour, int minute, double second) {
    // Leap days since 1970 without the year itself, whose leap day is already in doy. There are
    // two formulas because integer division cuts towards zero. For 2000 the first gives 7, and
    // with doy 1 days becomes 10957.
    long leap;
    if (year >= 1970)
        leap = (year - 1969) / 4 - (year - 1901) / 100 + (year - 1601) / 400;
    else
        leap = (year - 1972) / 4 - (year - 2000) / 100 + (year - 2300) / 400;
    const long days = 365L * year + leap - 719051L + doy;
    return ((double(days) * 24 + hour) * 60 + minute) * 60 + second;
}

static bool is_leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int valid_clock_time(double t) { return t >= 0.0 && t < MAX_CLOCK_TIME ? 1 : 0; }

namespace {
// Days from 1970-01-01 to the first of January of year y (proleptic Gregorian calendar).
int64_t days_to_new_year(int64_t y) {
    y -= 1;  // January counts in the previous March-based year
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // Counted from 1 March, 1 January is day 306. For 1970, y is 1969, era 4, yoe 369 and doe
    // 135080, so the result is 584388 + 135080 - 719468 = 0.
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + 306;  // day of the era of 1 January
    return era * 146097 + doe - 719468;
}
}  // namespace

// Closed-form calendar arithmetic, so any time (also one far outside the clock's range) converts
// at once; non-finite and huge times are limited first.
void gm_to_irigb(double time, int* year, int* doy, int* hour, int* minute, float* seconds) {
    constexpr double kLimit = 1e15;  // about 31 million years either way
    if (!(time == time)) time = 0.0;
    if (time > kLimit) time = kLimit;
    if (time < -kLimit) time = -kLimit;
    // floor, not truncation, puts times before 1970 in the right day: -1 gives day -1 and 86399 s.
    const double days_f = floor(time / 86400.0);
    double rest = time - days_f * 86400.0;
    if (rest < 0) rest = 0;
    if (rest >= 86400.0) rest = 86399.999;
    const int64_t days = int64_t(days_f);
    // Civil year of the day (days since 1970 shifted to an era starting 0000-03-01).
    const int64_t z = days + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // 2000-02-29 is day 11016: doe is 146096, yoe 399 and doy_march 365, so y is 399 + 1600 + 1 =
    // 2000 and d is 11016 - 10957 = 59, day 60 of the year.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy_march = doe - (365 * yoe + yoe / 4 - yoe / 100);
    int64_t y = yoe + era * 400 + (doy_march >= 306 ? 1 : 0);  // January and February: next year
    const int64_t d = days - days_to_new_year(y);
    const int h = int(rest / 3600.0);
    rest -= h * 3600.0;
    const int m = int(rest / 60.0);
    rest -= m * 60.0;
    if (year) *year = int(y);
    if (doy) *doy = int(d) + 1;
    if (hour) *hour = h;
    if (minute) *minute = m;
    if (seconds) *seconds = float(rest);
}

double zda_to_gm(const char* text) {
    static const int doy_normal[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    static const int doy_leap[13] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366};
    if (!text) return -1.0;
    const char* p = text;
    for (;;) {
        // Only an empty text ends here. -1 means no usable '$', -2 too few characters behind one;
        // valid_clock_time refuses all three.
        if (*p == 0) return -3.0;
        const char* d = strchr(p, '$');
        if (!d || d[1] == 0) return -1.0;
        const char* s = d + 1;
        const size_t avail = strnlen(s, 64);
        // The last digit read is s[31], so with 35 characters every fixed position lies within the
        // text.
        if (avail < 35) return -2.0;
        // "$ttZDA,hhmmss.ss,dd,mm,yyyy,zh,zm"
        if (strncmp(s + 2, "ZDA,", 4) != 0) {
            p = s;
            continue;
        }
        const char* f = s + 6;
        auto num = [](const char* q, int n) {
            int v = 0;
            for (int i = 0; i < n; ++i) {
                if (!isdigit((unsigned char)q[i])) return -1;
                v = v * 10 + (q[i] - '0');
            }
            return v;
        };
        const int hh = num(f, 2), mm = num(f + 2, 2), ss = num(f + 4, 2), hs = num(f + 7, 2);
        const int day = num(f + 10, 2), mon = num(f + 13, 2), yr = num(f + 16, 4);
        const int zh = num(f + 21, 2), zm = num(f + 24, 2);
        // A sentence that fails is skipped and the search goes on behind its '$'. num gives -1 for
        // a non-digit, so a signed zone is refused too. The month must be 1 to 12 because it
        // indexes the table; second 60 leaves room for a leap second.
        if (hh < 0 || mm < 0 || ss < 0 || hs < 0 || day < 0 || mon < 1 || yr < 0 || zh < 0 || zm < 0 ||
            hh > 24 || zh > 24 || mm > 59 || zm > 59 || ss > 60 || day > 31 || mon > 12) {
            p = s;
            continue;
        }
        const int* tab = is_leap(yr) ? doy_leap : doy_normal;
        const int doy = tab[mon - 1] + day;
        return irigb_to_gm(yr, doy, hh, mm, ss) + hs * 0.01 - (zh * 60 + zm) * 60.0;
    }
}

void snap_irigbregs_to_timestring(const uint16_t* snapshot, char* text, int size) {
    if (!text || size <= 0) return;
    uint16_t buf[NUM_FPGA_REGS];
    const uint16_t* r = regs_or_live(snapshot, buf);
    // The mask keeps the difference from going negative, also after a wrap of the low word.
    const int32_t diff = int32_t((counter_low(r, SNAP_REFCNT_0) - counter_low(r, PPS_REFCOUNT_0)) & 0x7fffffffu);
    const double fract = diff * TICK_SECONDS + 1.008;
    const int doy = ((r[IRIGB_DOY] >> 8) & 0xf) * 100 + bcd(r[IRIGB_DOY] & 0xff);
    snprintf(text, size_t(size), "Year:%4d DOY:%3d %02d:%02d:%02d fract=%f\n", bcd(r[IRIGB_YEAR] & 0xff) + 2000,
             doy, bcd(r[IRIGB_HOUR] & 0xff), bcd(r[IRIGB_MIN_SEC] >> 8),
             int(fract + bcd(r[IRIGB_MIN_SEC] & 0xff)), fract);
}

int atoi2(const char* text, int* value) {
    if (!text) return 0;
    const char* p = text;
    bool neg = false;
    if (*p == '-') {
        neg = true;
        ++p;
    }
    int base = 10, kind = 1;
    // The prefixes work with or without the leading 0. A text starting with b is thus binary: b101
    // gives 5, while b9 is refused.
    if ((p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) || p[0] == 'x' || p[0] == 'X') {
        p += (p[0] == '0') ? 2 : 1;
        base = 16;
        kind = 2;
    } else if ((p[0] == '0' && (p[1] == 'b' || p[1] == 'B')) || p[0] == 'b' || p[0] == 'B') {
        p += (p[0] == '0') ? 2 : 1;
        base = 2;
        kind = 3;
    }
    if (*p == 0) return 0;
    long long v = 0;
    for (; *p; ++p) {
        int d;
        if (isdigit((unsigned char)*p))
            d = *p - '0';
        else if (isxdigit((unsigned char)*p))
            d = 10 + (tolower((unsigned char)*p) - 'a');
        else
            return 0;
        if (d >= base) return 0;
        v = v * base + d;
        // Checked after each digit, so v cannot overflow. Values up to 0xffffffff pass and wrap
        // when stored as int: 0xffffffff becomes -1.
        if (v > 0xffffffffLL) return 0;
    }
    if (value) *value = int(neg ? -v : v);
    return kind;
}

int valid_hostname(const char* text) {
    if (!text) return -1;
    const size_t n = strnlen(text, 256);
    if (n < 1 || n > 255) return -1;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char c = (unsigned char)text[i];
        if (!isalnum(c) && c != '-' && c != '.') return -1;
    }
    return 0;
}

int ip_addr_from_string(const char* text, uint8_t* bytes) {
    if (!text) return -1;
    int v[4];
    char tail;
    // tail catches anything behind the fourth number; five converted fields mean extra text, and
    // the address is refused.
    if (sscanf(text, "%d.%d.%d.%d%c", &v[0], &v[1], &v[2], &v[3], &tail) != 4) return -1;
    for (int i = 0; i < 4; ++i)
        if (v[i] < 0 || v[i] > 255) return -1;
    if (bytes)
        for (int i = 0; i < 4; ++i) bytes[i] = uint8_t(v[i]);
    return 0;
}

// Swaps the 16-bit halves and keeps the bytes within them: 0x11223344 becomes 0x33441122.
uint32_t htofl(uint32_t x) { return (x << 16) | (x >> 16); }

void itoa8(uint32_t value, char* text) {
    if (!text) return;
    // Fills exactly eight characters from the right and adds no terminator: 42 gives 00000042.
    // Digits beyond the eighth are dropped.
    for (int i = 7; i >= 0; --i) {
        text[i] = char('0' + value % 10);
        value /= 10;
    }
}

void acc_to_attitude(const int16_t* acc, float* pitch, float* roll) {
    if (!acc) return;
    // Only the direction counts, so the scale of the raw values does not matter. A zero vector has
    // no direction and leaves the outputs as they were.
    const double a = sqrt(double(acc[0]) * acc[0] + double(acc[1]) * acc[1] + double(acc[2]) * acc[2]);
    if (a <= 0) return;
    const double x = acc[0] / a, y = acc[1] / a;
    if (pitch) *pitch = float(asin(x));
    if (roll) {
        // q is the cosine of the pitch, and dividing by it takes the pitch out of y. With x
        // straight up or down, roll is undefined and set to 0. Readings 0, -1000, 1000 give a roll
        // of pi/4.
        const double q = sqrt(1 - x * x);
        *roll = q > 0 ? float(asin(-y / q)) : 0.0f;
    }
}

void acc_to_roll(const int16_t* acc, float* roll) { acc_to_attitude(acc, nullptr, roll); }
