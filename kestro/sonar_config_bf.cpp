// Beams, beamformers, corrections, weighting and the receive filters of the head.

#include <unistd.h>

#include <cmath>
#include <cstring>

#include "kestro/calib_file.h"
#include "kestro/kestro.h"
#include "kestro/logging.h"
#include "kestro/sonar_config.h"
#include "kestro/vert_filter_table.h"
#include "kestro/zelk_io.h"

// Turns the sonar settings and an optional transducer calibration into element positions, beam
// angles, delay and weight tables, correction tables and filter taps. The calc_ functions compute
// into shared globals or caller buffers; the set_ functions pass finished blocks to the
// write_mapped_ calls, and those for the beamformer and the filters also record the resulting gain
// in sonar_config_gain. Later steps read the globals of earlier ones, so order matters: element
// geometry and beam directions first, then calc_subarrays, calc_subarray_steering, and after these
// the split beamformer, calc_BCF and calc_BPM. The scratch tables are static and unlocked, so the
// calculations must not run concurrently.
int16_t sonar_config_d_sub[128];
int16_t sonar_config_D_sub[128];
// One spacing for the whole fan, needed because calc_BPM builds a single matrix that serves all
// 128 beam groups.
int16_t sonar_config_d_sub_mean = 0;
// Aperture centre in half-element steps, so that a centre between two elements stays an integer:
// 127 lies midway between elements 63 and 64.
int16_t sonar_config_2x_cel_sub[128];
// Steering left over per beam after the aperture has been moved along the arc: beam angle minus
// the angle of the aperture centre.
float sonar_config_phase_steer[512];
float sonar_config_phase_steer_sub[128];
float sonar_config_max_mech_steer = 0;
float sonar_config_teta_corr0[512];
float sonar_config_teta_corr1[512];
int16_t sonar_config_delay_corr[512];

int16_t rc_bf_apz[512][128];
int16_t rc_bf_delay[512][128];
beamformer_config_t rc_beamformer_config;
int16_t rc_BCF[128];
uint32_t rc_BPM[16];
// Two halves of 512 entries: amplitude weights per beam first, then phase weights per beam.
uint16_t rc_weighted_sum_params[1024];
int16_t rc_bpfir[80];
int16_t rc_mfir[256];
uint8_t rc_vert_filter_params[40];
phase_bottom_params_t fpga_mirror_phase_bottom_detection_params;
uint32_t fpga_mirror_subarray_beamformer[16];
// Written by calc_beamformer only when it runs with centring; otherwise it keeps the values of the
// last such run.
float bf_sens[512][128];

namespace {
constexpr double kBeamformerPi = M_PI;
constexpr double kDeg = M_PI / 180.0;
constexpr double kRadius0 = 0.154915;
// Largest delay in steps of the 5 MHz delay clock: 507 steps are 101.4 us, or about 0.152 m of
// path at 1500 m/s.
constexpr int kMaxDelay = 507;

// Scratch of the beamformers.
float cb_tof[128];
float csb_tof[128];
int16_t csb_apz_table[4][128];
int32_t csb_bf_apz_sum[128];

template <typename T>
T clampt(T v, T lo, T hi) {
    return v < lo ? lo : (v > hi ? hi : v);
}

// Saturates before the cast, so a large value ends at the int16 limit and does not wrap; the
// fraction is cut towards zero.
int16_t sat16(double v) { return int16_t(clampt(v, -32768.0, 32767.0)); }
// Truncates towards zero, not down: 5.0 gives 2 and 0.3 (log2 about -1.74) gives -1. Zero and
// negative gains give 0 and never reach the logarithm.
int32_t trunc_log2(double v) { return v > 0 ? int32_t(std::log2(v)) : 0; }
}  // namespace

// Fills in the nominal arc first and then replaces it with whatever the calibration file provides,
// so a missing file or record still leaves usable geometry. Must run before the beamformers, which
// read the element tables.
void calc_element_geometry(sonar_config_t* c) {
    c->array_radius = float(kRadius0);
    c->element_angle_pitch = 0.011896893f;
    c->elements_per_radian = 84.05556f;
    c->element_pitch = 0.0018430073f;
    for (int i = -64; i < 64; ++i) {
        // The half-element offset puts the array symmetrically around zero: the outer elements sit
        // at -63.5 and +63.5 pitches, about -0.755 and +0.755 rad.
        const double t = (i + 0.5) * 0.011896893;
        sonar_config_teta_el[i + 64] = float(t);
        sonar_config_x_el[i + 64] = float(kRadius0 * std::sin(t));
        sonar_config_z_el[i + 64] = float(kRadius0 * std::cos(t));
        sonar_config_y_el[i + 64] = 0;
    }
    // Old corrections and their valid flags are cleared before the early return, so values from a
    // previously loaded calibration cannot survive a call without a file.
    memset(sonar_config_teta_by_beam_corr_calib, 0, sizeof(sonar_config_teta_by_beam_corr_calib));
    memset(sonar_config_teta_by_angle_corr_calib, 0, sizeof(sonar_config_teta_by_angle_corr_calib));
    sonar_config_teta_by_beam_corr_calib_valid = 0;
    sonar_config_teta_by_angle_corr_calib_valid = 0;
    if (!calib_fp) return;
    const float f = c->tx_freq;
    memset(sonar_config_y_el, 0, sizeof(sonar_config_y_el));
    if (read_rx_el_pos_from_calib_file(calib_fp, sonar_config_x_el, sonar_config_y_el, sonar_config_z_el,
                                       sonar_config_teta_el, 128, c->flip, f) == 0) {
        // The scalar geometry is derived again from the loaded positions: radius as the mean
        // distance from the centre of curvature in the x-z plane, pitch from the outermost
        // elements. 128 elements have 127 gaps, hence the different divisors.
        double r = 0;
        for (int i = 0; i < 128; ++i)
            r += std::sqrt(double(sonar_config_x_el[i]) * sonar_config_x_el[i] +
                           double(sonar_config_z_el[i]) * sonar_config_z_el[i]);
        c->array_radius = float(r / 128.0);
        c->element_angle_pitch = (sonar_config_teta_el[127] - sonar_config_teta_el[0]) / 127.0f;
        // A zero pitch keeps the nominal elements_per_radian and avoids a division by zero.
        if (c->element_angle_pitch != 0) c->elements_per_radian = 1.0f / c->element_angle_pitch;
        c->element_pitch = c->element_angle_pitch * c->array_radius;
        debug("Reading transducer calib from file: Rx element pos\n");
    }
    read_rx_el_mute_from_calib_file(calib_fp, sonar_config_bad_elements, sonar_config_inverted_elements, 128, f);
    debug("Reading transducer calib from file: Rx element mute / invert\n");
    if (read_beam_angle_corr_from_calib_file(calib_fp, sonar_config_teta_by_beam_corr_calib, 512, c->flip, f) == 0) {
        sonar_config_teta_by_beam_corr_calib_valid = 1;
        debug("Reading transducer calib from file: Beam-Angle corr\n");
    }
    if (read_angle_angle_corr_from_calib_file(calib_fp, sonar_config_teta_by_angle_corr_calib, 256, c->flip, f) == 0) {
        sonar_config_teta_by_angle_corr_calib_valid = 1;
        debug("Reading transducer calib from file: Angle-Angle corr\n");
    }
}

// Splits the opening angle into 512 equal sectors and points each beam at the middle of its
// sector. With direction 0 and an opening of 1.024 rad the spacing is 0.002 rad, beam 0 lies at
// -0.511 and beam 511 at +0.511. Sine and cosine are stored with 32767 as 1.0.
void calc_beam_directions(const sonar_config_t* c) {
    for (int b = 0; b < 512; ++b) {
        const double t = double(c->direction) - c->opening_angle / 2.0 + (2.0 * b + 1.0) * c->opening_angle / 1024.0;
        sonar_config_teta[b] = float(t);
        sonar_config_sin_teta[b] = int16_t(32767.0 * std::sin(t));
        sonar_config_cos_teta[b] = int16_t(32767.0 * std::cos(t));
    }
    // Each group of four neighbouring beams shares one subarray setup, aimed at the mean of the
    // four angles.
    for (int s = 0; s < 128; ++s)
        sonar_config_teta_sub[s] = (sonar_config_teta[4 * s] + sonar_config_teta[4 * s + 1] +
                                    sonar_config_teta[4 * s + 2] + sonar_config_teta[4 * s + 3]) / 4.0f;
    debug("Recalculating beam directions\n");
}

// For each angle finds the pair teta[j], teta[j+1] around it and stores j with the interpolation
// weight of the lower beam. teta must ascend. The search resumes from the previous j, which makes
// ascending angles cheap, while the second loop still permits steps back. With fewer than two
// beams the outputs are left untouched.
void calc_resample_table(const float* teta, int n, const float* angles, int count, int16_t* ch, uint8_t* weight) {
    if (n < 2) return;
    int j = 0;
    for (int k = 0; k < count; ++k) {
        const float a = angles[k];
        while (j < n - 2 && a >= teta[j + 1]) ++j;
        while (j > 0 && a < teta[j]) --j;
        int w;
        // Angles outside the fan are not extrapolated. Above the last beam j is n-2 and weight 0
        // puts everything on the upper neighbour, the last beam; below the first beam 255 puts it
        // on beam 0.
        if (a > teta[n - 1])
            w = 0;
        else if (a < teta[0])
            w = 255;
        else
            w = int(256.0 + (double(a) - teta[j]) * 256.0 / (double(teta[j]) - teta[j + 1]));
        // The weight is 256 times the remaining distance share: between 0.25 and 0.5 the angle
        // 0.3125 lies a quarter of the way up and gives 256 - 64 = 192. An exact hit gives 256,
        // which the clamp brings down to 255 to fit a byte.
        ch[k] = int16_t(j);
        weight[k] = uint8_t(clampt(w, 0, 255));
    }
}

// Needs the current fan from calc_beam_directions. Equal steps in the tangent are equal steps
// across a flat bottom; the limit of 80 degrees keeps the tangent finite for wide or tilted fans.
void calc_resampled_beam_directions() {
    const double lim = 80.0 * kDeg;
    const double t0 = std::tan(clampt(double(sonar_config_teta[0]), -lim, lim));
    const double t1 = std::tan(clampt(double(sonar_config_teta[511]), -lim, lim));
    for (int k = 0; k < 256; ++k) sonar_config_teta_resampled[k] = float(std::atan(t0 + k * (t1 - t0) / 255.0));
    calc_resample_table(sonar_config_teta, 512, sonar_config_teta_resampled, 256, sonar_config_resample_ch,
                        sonar_config_resample_weight);
    // The further distributions across the same sector: equidistant on a flat bottom (within
    // +-80 degrees), equiangular, and mixed (equiangular within 50 degrees of the centre).
    static float ed[1024], ea[1024], mixed[RESAMPLE_TABLE_MAX];
    const auto fill = [](resample_table_t& t, const float* angles, int count) {
        t.count = count;
        calc_resample_table(sonar_config_teta, 512, angles, count, t.ch, t.weight);
    };
    for (int k = 0; k < 512; ++k) ed[k] = float(std::atan(t0 + k * (t1 - t0) / 511.0));
    fill(sonar_config_resample_tables[RESAMPLE_ED_512], ed, 512);
    const double a0 = sonar_config_teta[0], a1 = sonar_config_teta[511];
    // Overwrites ed with the finer 1024-point grid, so the 512-point table has to be filled before
    // this loop.
    for (int k = 0; k < 1024; ++k) {
        ed[k] = float(std::atan(t0 + k * (t1 - t0) / 1023.0));
        ea[k] = float(a0 + k * (a1 - a0) / 1023.0);
    }
    fill(sonar_config_resample_tables[RESAMPLE_ED_1024], ed, 1024);
    fill(sonar_config_resample_tables[RESAMPLE_EA_1024], ea, 1024);
    const double mid = (a0 + a1) / 2.0, lo = mid - 50.0 * kDeg, hi = mid + 50.0 * kDeg;
    int m = 0;
    // The three pieces are appended in ascending angle: equidistant below lo, equiangular from lo
    // to hi, equidistant above hi. The count m therefore depends on the sector; a fan from -45 to
    // +45 degrees lies wholly inside the middle piece and gives 1024 equiangular entries.
    for (int k = 0; k < 1024 && ed[k] < lo; ++k) mixed[m++] = ed[k];
    for (int k = 0; k < 1024; ++k)
        if (ea[k] >= lo && ea[k] <= hi) mixed[m++] = ea[k];
    for (int k = 0; k < 1024; ++k)
        if (ed[k] > hi) mixed[m++] = ed[k];
    fill(sonar_config_resample_tables[RESAMPLE_MIXED_1024], mixed, m);
    debug("Recalculating resampled beam directions\n");
}

// A valid angle table replaces the per-beam corrections, including those calc_element_geometry
// loaded from the file. Without one the array stays as it is. Depends on the beam angles, so it
// has to run again after they change.
void calc_calib_beam_corrections() {
    if (sonar_config_teta_by_angle_corr_calib_valid) {
        for (int b = 0; b < 512; ++b) {
            // The 256 table entries span -90 to +90 degrees: -pi/2 maps to 0, +pi/2 to 255, and
            // 0.5 rad to round(336.17 / 2) = 168. Steeper angles use the end entries.
            const int k = clampt(int(std::round((sonar_config_teta[b] * 162.33804 + 255.0) / 2.0)), 0, 255);
            sonar_config_teta_by_beam_corr_calib[b] = sonar_config_teta_by_angle_corr_calib[k];
        }
    }
    debug("Recalculating calib beam corections\n");
}

void calc_aoi_tables(const sonar_config_t* c) {
    const double lim = 85.0 * kDeg;
    for (int b = 0; b < 512; ++b) {
        if (c->gate_mode == 0) {
            // With gating off the tables are neutral: angle zero, cosine 1.0 and a divisor factor
            // of exactly 256.
            sonar_config_aoi[b] = 0;
            sonar_config_cos_aoi[b] = 32767;
            sonar_config_256_div_cos_aoi[b] = 256;
            continue;
        }
        const double a = double(sonar_config_teta[b]) - c->gate_tilt;
        // Angle relative to the tilted gate, scaled so that pi corresponds to 32768; the
        // saturation keeps +pi from wrapping to a negative number.
        sonar_config_aoi[b] = sat16(std::trunc(a * 32768.0 / kBeamformerPi));
        const int cv = int(32767.0 * std::cos(clampt(a, -lim, lim)));
        sonar_config_cos_aoi[b] = int16_t(cv);
        const int q = cv / 256;
        sonar_config_256_div_cos_aoi[b] = int16_t(q == 0 ? 32767 : 32767 / q);
    }
    debug("Recalculating cos(aoi) tables\n");
}

// Sets subarray length D and spacing d per beam group. With scaling on, both shrink towards the
// outer beams by cos(0.8 * angle), but never below 0.4 of the configured size: at 1 rad the factor
// is about 0.697 and a length of 20 becomes 13. calc_subarray_steering reads these to keep the
// aperture on the array.
void calc_subarrays(const sonar_config_t* c) {
    if (c->D_scale == 1) {
        for (int s = 0; s < 128; ++s) {
            const double f = std::fmax(std::cos(0.8 * sonar_config_teta_sub[s]), 0.4);
            sonar_config_D_sub[s] = int16_t(c->subarray_D * f);
            sonar_config_d_sub[s] = int16_t(c->subarray_d * f);
        }
        sonar_config_d_sub_mean = int16_t(c->subarray_d * 0.85);
    } else {
        for (int s = 0; s < 128; ++s) {
            sonar_config_D_sub[s] = int16_t(c->subarray_D);
            sonar_config_d_sub[s] = int16_t(c->subarray_d);
        }
        sonar_config_d_sub_mean = int16_t(c->subarray_d);
    }
}

// Splits the steering of each group into a shift of the aperture along the curved array and a
// remaining phase steer. Requires calc_beam_directions and, in bf_mode 1, calc_subarrays.
void calc_subarray_steering(const sonar_config_t* c) {
    const int A = c->aperture > 1 ? c->aperture : 1;
    for (int s = 0; s < 128; ++s) {
        int cel = int(std::round(2.0 * c->elements_per_radian * sonar_config_teta_sub[s])) + 127;
        double o;
        if (c->bf_mode == 1) {
            // Four subarrays of length D, each offset by d, cover 3d + D elements. The limits keep
            // that span on the array: with d = 10 and D = 20 the span is 50 and the centre stays
            // within 49 to 205, which puts the first element between 0 and 78 and the last between
            // 49 and 127.
            const int span = 3 * sonar_config_d_sub[s] + sonar_config_D_sub[s];
            const int lo = span - 1, hi = 255 - span;
            cel = cel < lo ? lo : (cel > hi ? hi : cel);
            o = (cel - 127) * c->element_angle_pitch / 2.0;
        } else if (A < 128) {
            cel = clampt(cel, A - 1, 255 - A);
            o = (cel - 127) * c->element_angle_pitch / 2.0;
        } else {
            // A full aperture has no room to move, so its centre stays in the middle and the whole
            // beam angle is left to the phase steer.
            cel = 127;
            o = 0;
        }
        sonar_config_2x_cel_sub[s] = int16_t(clampt(cel, 0, 255));
        for (int r = 0; r < 4; ++r) sonar_config_phase_steer[4 * s + r] = float(sonar_config_teta[4 * s + r] - o);
        sonar_config_phase_steer_sub[s] = float(sonar_config_teta_sub[s] - o);
    }
    if (c->bf_mode == 1)
        sonar_config_max_mech_steer = float((128 - (3 * c->subarray_d + c->subarray_D)) * 0.0059484467);
    else
        sonar_config_max_mech_steer = 0.3926991f;
}

// Builds one weighted and focused aperture per beam, centred on the element nearest the beam
// direction as far as the array allows. The centre of curvature is the origin. Elements whose
// delay does not fit the range are switched off by zero weight and zero delay.
void calc_beamformer(int A, float focus, float c, float epr, int centring, int16_t apz[512][128],
                     int16_t delay[512][128]) {
    if (A < 1) A = 1;
    if (c <= 0) c = 1500;
    // Room for moving the aperture centre: A = 64 gives h = 32, so the centre element runs from 32
    // to 95. Even a full aperture keeps h = 1.
    const int h = clampt((128 - A) / 2, 1, 63);
    for (int b = 0; b < 512; ++b) {
        const double th = sonar_config_teta[b];
        const double F = centring ? focus - kRadius0 : focus;
        double px = std::sin(th) * F, py = 0, pz = std::cos(th) * F;
        const int k = clampt(int(epr * th), -h, h - 1);
        const double thc = sonar_config_teta_el[k + 64];
        int32_t w[128];
        // Starts at 1 so that the division for g is defined even when the window is empty.
        int32_t s = 1;
        for (int e = 0; e < 128; ++e) {
            const double u = (sonar_config_teta_el[e] - thc) * 1.6666666 / (A / 128.0);
            // Cosine window whose width follows A. Weights end at a quarter period, not at A
            // elements: for A = 64 they reach about 39 elements to each side of the centre.
            w[e] = std::fabs(u) >= kBeamformerPi / 2 ? 0 : int32_t(127.0 * std::cos(u));
            s += w[e];
        }
        // Normalises the weights to a sum near 4096, so beams cut off by the array edge keep a
        // similar gain. A sum of 2048 gives g = 512 and doubles each weight, but the cap at 127
        // holds the peak and can leave the sum lower.
        const int32_t g = clampt(int32_t(1048576 / s), 16, 16384);
        for (int e = 0; e < 128; ++e) w[e] = std::min((w[e] * g) / 256, 127);
        if (centring) {
            double sw = 0, cx = 0, cy = 0, cz = 0;
            for (int e = 0; e < 128; ++e) {
                const double u = 1.6666666 * (sonar_config_teta_el[e] - th);
                const double sens = std::fabs(u) < kBeamformerPi / 2 ? std::cos(u) : 0.0;
                bf_sens[b][e] = float(sens);
                const double wt = w[e] * sens;
                sw += wt;
                cx += wt * sonar_config_x_el[e];
                cy += wt * sonar_config_y_el[e];
                cz += wt * sonar_config_z_el[e];
            }
            // Moves the focal point by the centroid of the aperture, weighted with window and
            // element sensitivity, so that the focus distance counts from the active part of the
            // array and not from the centre of curvature. F was shortened by the radius above for
            // this.
            if (sw > 0) {
                px += cx / sw;
                pz += cz / sw;
                py = cy / sw;
            }
        }
        double maxtof = 0;
        for (int e = 0; e < 128; ++e) {
            const double dx = px - sonar_config_x_el[e], dy = py - sonar_config_y_el[e], dz = pz - sonar_config_z_el[e];
            cb_tof[e] = float(std::sqrt(dx * dx + dy * dy + dz * dz) / c);
            if (cb_tof[e] > maxtof) maxtof = cb_tof[e];
        }
        int dmax = -1000000;
        int32_t d[128];
        for (int e = 0; e < 128; ++e) {
            d[e] = int32_t(std::round((maxtof - cb_tof[e]) * 5000000.0));
            if (d[e] > dmax) dmax = d[e];
        }
        for (int e = 0; e < 128; ++e) {
            // Shifts the delays of the beam so that the nearest element gets exactly kMaxDelay and
            // farther ones less. An element more than 507 steps farther away than the nearest
            // would go negative and is dropped.
            const int32_t v = d[e] + (kMaxDelay - dmax);
            if (v < 0 || v > kMaxDelay || w[e] < 0) {
                apz[b][e] = 0;
                delay[b][e] = 0;
            } else {
                apz[b][e] = int16_t(w[e]);
                delay[b][e] = int16_t(v);
            }
        }
    }
}

// Builds four overlapping subarrays per beam group, one per row 4s to 4s+3. The four rows share
// focus, element delays and time reference and differ only in their weights, so the phase
// differences between them are kept. The centres come from sonar_config_2x_cel_sub, so
// calc_subarray_steering must have run with the same d_sub and D_sub.
void calc_split_beamformer(const int16_t* d_sub, const int16_t* D_sub, float focus, float c, float radius,
                           int16_t apz[512][128], int16_t delay[512][128]) {
    if (c <= 0) c = 1500;
    debug("Configuring split beamformer, using c = %7.2f\n", double(c));
    for (int s = 0; s < 128; ++s) {
        const int d = d_sub[s], D = D_sub[s], span = 3 * d + D;
        const int c2 = sonar_config_2x_cel_sub[s];
        // First element of the span. For c2 = 127 and span 50 it is 79 / 2 = 39, so elements 39 to
        // 88 lie evenly around the middle. When c2 and span do not match in parity, the two
        // roundings pull the span towards the array middle on either side.
        const int f = c2 < 128 ? ((c2 - span) + 2) / 2 : ((c2 - span) + 1) / 2;
        const int last = f + span - 1;
        memset(csb_apz_table, 0, sizeof(csb_apz_table));
        for (int r = 0; r < 4; ++r)
            for (int i = 0; i < D; ++i) {
                const int e = f + r * d + i;
                if (e < 0 || e > 127) continue;
                // Hamming window centred on the subarray: for D = 20 the weights rise from 10 at
                // the ends to 126 in the middle.
                csb_apz_table[r][e] =
                    int16_t((0.46 * std::cos(2.0 * kBeamformerPi * (i + 0.5 - D / 2.0) / D) + 0.54) * 127.0);
            }
        const double ts = sonar_config_teta_sub[s];
        double sw = 0, cx = 0, cy = 0, cz = 0;
        for (int e = 0; e < 128; ++e) {
            // The sum over the four windows gives the centroid of the whole span. Using this one
            // centre, and not one per subarray, is what gives the four rows a common focus.
            csb_bf_apz_sum[e] = csb_apz_table[0][e] + csb_apz_table[1][e] + csb_apz_table[2][e] + csb_apz_table[3][e];
            if (e < f || e > last) continue;
            const double u = 1.6666666 * (sonar_config_teta_el[e] - ts);
            const double sens = std::fabs(u) < kBeamformerPi / 2 ? 0.95 * std::cos(u) + 0.05 : 0.05;
            const double wt = csb_bf_apz_sum[e] * sens;
            sw += wt;
            cx += wt * sonar_config_x_el[e];
            cy += wt * sonar_config_y_el[e];
            cz += wt * sonar_config_z_el[e];
        }
        if (sw > 0) {
            cx /= sw;
            cy /= sw;
            cz /= sw;
        }
        const double px = cx + std::sin(ts) * (focus - kRadius0), py = cy, pz = cz + std::cos(ts) * (focus - kRadius0);
        const double pn = std::sqrt(px * px + py * py + pz * pz);
        for (int e = 0; e < 128; ++e) {
            const double dx = px - sonar_config_x_el[e], dy = py - sonar_config_y_el[e], dz = pz - sonar_config_z_el[e];
            csb_tof[e] = float(std::sqrt(dx * dx + dy * dy + dz * dz) / c);
        }
        for (int r = 0; r < 4; ++r) {
            const int b = 4 * s + r;
            for (int e = 0; e < 128; ++e) {
                // Delay against a fixed reference, the focus distance minus the radius, and not
                // against the nearest element as in calc_beamformer. An element at exactly that
                // distance gets 507; nearer ones get more and are not cut at kMaxDelay here.
                const int32_t v = int32_t(std::round(((pn - radius) / c - csb_tof[e]) * 5000000.0 + kMaxDelay));
                const int16_t a = csb_apz_table[r][e];
                if (v < 0 || a <= 0 || e < f || e > last) {
                    apz[b][e] = 0;
                    delay[b][e] = 0;
                } else {
                    apz[b][e] = a;
                    delay[b][e] = sat16(v);
                }
            }
        }
    }
}

// Fills the tables with simple patterns in place of real beams; a, b and c change meaning with the
// type. An unknown type leaves the tables at zero.
void calc_test_beamformer(int type, int a, int b, int c, int16_t apz[512][128], int16_t delay[512][128]) {
    // The size is spelled out because an array parameter is a pointer, and sizeof on it would
    // clear only a few bytes.
    memset(apz, 0, sizeof(int16_t) * 512 * 128);
    memset(delay, 0, sizeof(int16_t) * 512 * 128);
    // Wraps element numbers into 0 to 127, negative ones too, where % alone would stay negative:
    // -1 becomes 127 and 130 becomes 2.
    auto el = [](long v) { return int(((v % 128) + 128) % 128); };
    switch (type) {
        case 0:
            for (int k = 0; k < 512; ++k) {
                apz[k][el(long(a) + k)] = sat16(b);
                delay[k][el(long(a) + k)] = sat16(c);
            }
            break;
        case 1:
            // A beam number outside the fan selects no beam.
            if (a >= 0 && a < 512) apz[a][el(b)] = sat16(c);
            break;
        case 2:
            for (int k = 0; k < 512; ++k) {
                apz[k][el(a)] = 127;
                // Delay ramp over the beams with c in hundredths of a step per beam: b = 10 and c
                // = 50 give 60 at beam 100.
                delay[k][el(a)] = int16_t(clampt(long(b) + (long(k) * c) / 100, 0L, long(kMaxDelay)));
            }
            break;
        case 3:
            for (int k = 0; k < 512; ++k) {
                delay[k][el(a)] = 0;
                apz[k][el(a)] = int16_t(clampt(long(b) + (long(k) * c) / 100, 0L, 127L));
            }
            break;
        case 4:
            for (int k = 0; k < 512; ++k) {
                const long m = long(a) + k / 4;
                apz[k][el(m - 1)] = sat16(c);
                apz[k][el(m + 1)] = sat16(c);
                apz[k][el(m)] = sat16(b);
            }
            break;
        default: break;
    }
}

// Converts the logical tables to the order of the hardware channels. With flip the weights and
// delays are read mirrored, while the bad and inverted flags are looked up by output channel e and
// are not mirrored. Inverted elements get a negative weight.
void calc_beamformer_config(int16_t apz[512][128], int16_t delay[512][128], int flip, beamformer_config_t* blk) {
    int64_t sum = 0;
    for (int b = 0; b < 512; ++b)
        for (int e = 0; e < 128; ++e) {
            const int src = flip ? 127 - e : e;
            int16_t a = apz[b][src];
            if (sonar_config_bad_elements[e]) a = 0;
            if (sonar_config_inverted_elements[e]) a = int16_t(-a);
            blk->apz[b][e] = a;
            blk->delay[b][e] = delay[b][src];
            sum += a;
        }
    // The shift by 9 divides by the 512 beams, giving the mean weight sum per beam. Muted and
    // inverted elements lower it.
    blk->gain = float((sum < 0 ? -sum : sum) >> 9);
}

void set_beamformer_config(const beamformer_config_t* blk) {
    write_mapped_dly_apz(blk);
    // Gain relative to the reference power of two: a block gain of 4096 with gain_ref_bf 12 is
    // recorded as 1.0 and log2 0.
    sonar_config_gain.bf_gain_value = float(blk->gain * std::ldexp(1.0, -sonar_config_gain.gain_ref_bf));
    sonar_config_gain.bf_gain_log2 = trunc_log2(sonar_config_gain.bf_gain_value);
    debug("calc_beamformer_config gain=%f (%d)\n", double(sonar_config_gain.bf_gain_value),
          sonar_config_gain.bf_gain_log2);
}

// Factor per beam group of 4096 times wavelength over the effective subarray spacing and the
// opening angle. For c = 1500, 400 kHz, d = 10, pitch 1.843 mm, opening 2 rad and no steering its
// size is 417. A zero denominator, as with d = 0, gives 0.
void calc_BCF(const sonar_config_t* cfg, float c, float tweak, int16_t* out) {
    // The parity tells which half-band of the beamformer sample rate the receive frequency falls
    // into, since odd bands come out mirrored and turn the phase. For the same parity calc_BPM
    // uses the opposite sign together with a negative spacing, so both must change together.
    const int sign = (int(2.0f * cfg->rx_freq / cfg->bf_sample_rate) & 1) ? 1 : -1;
    for (int s = 0; s < 128; ++s) {
        const double den = std::cos(sonar_config_phase_steer_sub[s]) * cfg->opening_angle * sonar_config_d_sub[s] *
                           cfg->element_pitch * cfg->rx_freq;
        out[s] = den == 0 ? 0 : sat16(std::round(sign * (4096.0 * c * tweak) / den));
    }
}

// Computes a 4x4 complex rotation matrix that steers the four subarrays to the four beams of a
// group. Row i stands for a subarray at 1.5 - i spacings from the middle, column m for a beam at
// sigma[m] beam widths from the group centre.
void calc_BPM(const sonar_config_t* cfg, float c, float tweak, uint32_t* out) {
    const double a = cfg->opening_angle / 512.0;
    const double sign = (int(2.0f * cfg->rx_freq / cfg->bf_sample_rate) & 1) ? -1.0 : 1.0;
    const double sigma[4] = {-1.5, -0.5, 0.5, 1.5};
    for (int i = 0; i < 4; ++i) {
        const double w = (1.5 - i) * cfg->rx_freq * cfg->element_pitch * (-double(sonar_config_d_sub_mean)) * 2.0 *
                         kBeamformerPi / c;
        int16_t re[4], im[4];
        for (int m = 0; m < 4; ++m) {
            const double phi = sign * std::sin(sigma[m] * a) * w * tweak;
            re[m] = int16_t(32767.0 * std::cos(phi));
            im[m] = int16_t(32767.0 * std::sin(phi));
        }
        // Two columns share a word, the even one in the low half; words 0 to 7 hold real parts and
        // 8 to 15 imaginary parts. The cast through uint16_t stops a negative low half from
        // sign-extending into its neighbour.
        out[2 * i] = uint16_t(re[0]) | uint32_t(uint16_t(re[1])) << 16;
        out[2 * i + 1] = uint16_t(re[2]) | uint32_t(uint16_t(re[3])) << 16;
        out[8 + 2 * i] = uint16_t(im[0]) | uint32_t(uint16_t(im[1])) << 16;
        out[9 + 2 * i] = uint16_t(im[2]) | uint32_t(uint16_t(im[3])) << 16;
    }
}

// Uses the packing of calc_BPM with two words per row, so row 2, column 2 is the low half of word
// 5. Each output beam then takes just one subarray.
void calc_BPM_identity(uint32_t* out) {
    memset(out, 0, 16 * sizeof(uint32_t));
    // Row i, column i: 32767 on the real diagonal.
    out[0] = 32767;
    out[2] = uint32_t(32767) << 16;
    out[5] = 32767;
    out[7] = uint32_t(32767) << 16;
}

// Works from the global sonar_config_fpga, not from a passed configuration. The four beams of a
// group get identical values.
void calc_corrections(float c, const float* teta_sub, const float* phase_steer_sub, float* corr0, float* corr1,
                      int16_t* delay_corr) {
    const sonar_config_t* cfg = &sonar_config_fpga;
    if (c <= 0) c = 1500;
    const double fs = cfg->sample_rate, k = fs / c;
    const int aacor = sonar_config_teta_by_angle_corr_calib_valid;
    debug("Calculating angle corrections, calib file version %f, aacor=%d\n", double(calib_version), aacor);
    const bool cal = aacor && calib_version >= 1.0f && calib_version < 2.0f;
    for (int s = 0; s < 128; ++s) {
        const double t = teta_sub[s], p = phase_steer_sub[s];
        // Delay in whole samples, truncated twice: with fs / c = 50, fs = 75000 and t = 0 the
        // inner term 14.94 becomes 14, less 0.75 gives 13.25 and so 13.
        const int16_t dc = sat16(std::trunc(fs * -0.00001 + std::trunc((0.1015 * std::cos(t) + 0.197315) * k)));
        const double c1 = p * 2.0 * k * (0.02 * p * p - 0.15);
        double c0 = 0;
        // Extra term for calibration versions 1.x beyond 30 degrees. Using only the excess over 30
        // degrees makes it start from zero there, so the correction has no jump.
        if (cal && std::fabs(t) >= 30.0 * kDeg) {
            const double x = std::copysign(std::fabs(t) - 30.0 * kDeg, t);
            c0 = (0.15 * x - 0.02 * x * x * x) / 30.0;
        }
        for (int r = 0; r < 4; ++r) {
            const int b = 4 * s + r;
            delay_corr[b] = dc;
            // geom_cor 1 suppresses both angle corrections, but the delay correction above is
            // still written.
            corr0[b] = cfg->geom_cor == 1 ? 0.0f : float(c0);
            corr1[b] = cfg->geom_cor == 1 ? 0.0f : float(c1);
        }
    }
}

// Correction from sonar angle to corrected angle for each beam and each of up to n transmit
// directions. For direction 0 and angles within 90 degrees, r becomes cos(p), v reduces to sin(t)
// and the correction is zero. Columns from n on are left unchanged.
void calc_sonar_to_cp_corrections(const float* teta, const float* dirs, int n, const float* ps, float out[512][32]) {
    n = clampt(n, 0, 32);
    for (int j = 0; j < n; ++j) {
        const double sd = std::sin(dirs[j]), cd = std::cos(dirs[j]);
        for (int i = 0; i < 512; ++i) {
            const double p = ps[i], t = teta[i], sp = std::sin(p);
            // Rounding or steep angle pairs can push the radicand below zero or v beyond 1; the
            // limits here and in the asin keep NaN out of the table.
            const double r = std::sqrt(std::fmax(0.0, 1.0 - sd * sd - sp * sp));
            const double v = (r * std::sin(t - p) + std::cos(t - p) * sp) / cd;
            out[i][j] = float(std::asin(clampt(v, -1.0, 1.0)) - t);
        }
    }
}

// Polynomial counterpart of calc_sonar_to_cp_corrections without trigonometry. It depends on the
// square of the direction, so fore and aft give the same value, and it vanishes for direction 0 or
// zero phase steer.
void calc_approx_sonar_to_cp_corrections(const float* teta, const float* dirs, int n, const float* ps,
                                         float out[512][32]) {
    n = clampt(n, 0, 32);
    for (int j = 0; j < n; ++j) {
        const double s = double(dirs[j]) * dirs[j], q = s * s;
        const double a = -1.355733 * q - 0.207348 * s, b = 1.756686 * q + 0.422986 * s;
        for (int i = 0; i < 512; ++i) {
            const double p = ps[i];
            // The linear term changes sign with the side of the fan, so mirroring both beam angle
            // and phase steer just negates the correction.
            const double y = teta[i] >= 0 ? (b * p + a) * p : b * p * p - a * p;
            out[i][j] = float((y + 0.500503 * q + 0.539285 * s) * p);
        }
    }
}

// Corrects only beams outside the band from -z to z. The value grows with the distance from the
// band edge, starting at zero, and is mirrored between the two sides.
void calc_approx_sonar_to_cp_corrections_old(const float* angles, const float* dirs, int n, float z,
                                             float out[512][32]) {
    n = clampt(n, 0, 32);
    for (int j = 0; j < n; ++j) {
        const double s = double(dirs[j]) * dirs[j];
        const double d = 0.427 * s + 0.046 * s * s, c = 0.254 * s + 0.539 * s * s;
        for (int i = 0; i < 512; ++i) {
            const double b = angles[i];
            double v = 0;
            if (b < -z)
                v = (b + z) * (d - c * (b + z));
            else if (b >= z)
                v = (b - z) * (d + c * (b - z));
            out[i][j] = float(v);
        }
    }
}

namespace {
// With phase detection in use, the outer 16 beams at each end ramp down to zero: amp 1600 gives
// steps of 100, from 0 at beams 0 and 511 to 1500 at beams 15 and 496. The shift comes first, so
// an amp below 16 zeroes the edges.
void amp_weights_with_edge(uint16_t phase, uint16_t amp, uint16_t* out) {
    for (int b = 0; b < 512; ++b) out[b] = amp;
    if (phase != 0)
        for (int k = 0; k < 16; ++k) out[k] = out[511 - k] = uint16_t(k * (amp >> 4));
}
}  // namespace

void calc_weighted_sum_params(int mode, uint16_t phase, uint16_t amp, uint16_t* out) {
    if (mode != 1) {
        for (int b = 0; b < 512; ++b) {
            out[b] = 0xffff;
            out[512 + b] = 0;
        }
        return;
    }
    amp_weights_with_edge(phase, amp, out);
    for (int b = 0; b < 512; ++b) out[512 + b] = phase;
    // Cuts a V-shaped dip into the phase weights around beam 256, where amplitude takes over; with
    // amp 0 the phase stays flat. For phase 3200 the centre and its direct neighbours get 100,
    // beams 31 away 3100, and beams farther out 3200.
    if (amp != 0) {
        out[512 + 256] = uint16_t(phase >> 5);
        for (int n = 1; n < 32; ++n) out[512 + 256 + n] = out[512 + 256 - n] = uint16_t(n * (phase >> 5));
    }
}

// Phase weight grows with the angle of incidence. Phase is halved to 15 bits for the fixed-point
// product: aoi 8192, factor 2 and phase 40000 give 16384 * 20000 >> 15 = 10000.
void calc_weighted_sum_params_from_aoi(const int16_t* aoi, uint16_t phase, uint16_t amp, int factor, uint16_t* out) {
    amp_weights_with_edge(phase, amp, out);
    const int32_t pg = (phase >> 1) & 0x7fff;
    for (int b = 0; b < 512; ++b) {
        const int32_t v = clampt(int32_t(std::abs(int32_t(aoi[b])) * factor), -32767, 32767);
        out[512 + b] = uint16_t((v * pg) >> 15);
    }
}

// The amplitude argument is ignored; the gain comes from the applied configuration.
void proto_calc_weighted_sum_params_from_aoi(const int16_t* aoi, uint16_t phase, uint16_t, int factor,
                                             uint16_t* out) {
    calc_weighted_sum_params_from_aoi(aoi, phase, sonar_config_fpga_applied.amp_gain, factor, out);
}

// Lowers the phase weight where a beam is stronger than the mean intensity. Up to about the mean
// the full phase weight holds, above it the weight falls linearly, and shift sets how far the fall
// extends.
void calc_weighted_sum_params_from_intensity(const uint16_t* intensity, uint16_t phase, uint16_t amp, int shift,
                                             uint16_t* out) {
    shift = clampt(shift, 0, 15);
    amp_weights_with_edge(phase, amp, out);
    uint64_t sum = 0;
    for (int b = 0; b < 512; ++b) sum += intensity[b];
    // Scales by the mean so that an average beam gives v near 32. With mean 1023, n is 2048:
    // intensity 1023 keeps the full phase, while 2046 gives v = 63, u = 31, t = 15 and, at shift
    // 4, one sixteenth of it. The +1 covers a mean of zero.
    const uint32_t n = uint32_t(std::min<uint64_t>(2097152 / (sum / 512 + 1), 32767));
    const uint32_t top = 1u << shift;
    for (int b = 0; b < 512; ++b) {
        const uint32_t v = (uint32_t(intensity[b]) * n) >> 16;
        // The floor of 16 keeps the unsigned subtraction in the next step from wrapping below
        // zero.
        const uint32_t u = std::max(v >> 1, 16u);
        const uint32_t t = u > top + 15 ? top : u - 16;
        out[512 + b] = uint16_t((int64_t(top - t) * phase) >> shift);
    }
}

void set_weighted_sum_params(const uint16_t* out) { write_mapped_weighted_sum(out); }

// Sums one cosine per frequency bin in the pass band and applies a Hamming window. At 1.25 MHz 80
// taps give bins of 15.625 kHz: 400 kHz with 100 kHz bandwidth uses bins 22 to 29, so scale is 127
// / 8 = 15. Sweep type 2 adds a band of twice the width around the doubled frequency. f0 = 0 gives
// a single tap that passes the signal through.
void calc_bandpass_filter(float f0, float bw, int sweep_type, int16_t* taps) {
    if (f0 == 0) {
        memset(taps, 0, 80 * sizeof(int16_t));
        taps[40] = 127;
        debug("Setting bandpass dirac filter");
        return;
    }
    bw = std::fmin(std::fabs(bw), 312500.0f);
    const double q = 80 * 0.0000008;
    const int lo = int(std::round((f0 - bw / 2.0) * q)), hi = int(std::round((f0 + bw / 2.0) * q));
    // This empty range makes the second cosine loop do nothing unless sweep type 2 sets it.
    int lo2 = 0, hi2 = -1;
    int bins = hi + 1 - lo;
    if (sweep_type == 2) {
        lo2 = int(std::round((2.0 * f0 - bw) * q));
        hi2 = int(std::round((2.0 * f0 + bw) * q));
        bins = hi + 1 - lo + hi2 - lo2;
    }
    const int scale = bins > 0 ? 127 / bins : 0;
    double mean = 0;
    for (int i = 0; i < 80; ++i) {
        double h = 0;
        for (int k = lo; k <= hi; ++k) h += std::cos((i - 39.5) * k * 2.0 * kBeamformerPi / 80.0);
        for (int k = lo2; k <= hi2; ++k) h += std::cos((i - 39.5) * k * 2.0 * kBeamformerPi / 80.0);
        h *= 0.54 + 0.46 * std::cos((i + 0.5) * 2.0 * kBeamformerPi / 80.0 - kBeamformerPi);
        taps[i] = sat16(std::round(h * scale));
        mean += taps[i];
    }
    debug("Setting bandpass filter filter: freq %1.2fkHz bw %1.2fkHz mean = %f\n", f0 / 1000.0, bw / 1000.0,
          mean / 80.0);
}

// For f = 0 returns the root of the summed squares, otherwise four times the magnitude of the
// frequency response at f. The scales differ: a single tap of 127 gives 127 in the first case and
// 508 in the second.
double filter_gain(const int16_t* taps, int n, float f, double fs) {
    if (f == 0) {
        double e = 0;
        for (int i = 0; i < n; ++i) e += double(taps[i]) * taps[i];
        return std::sqrt(e);
    }
    const double w = 2.0 * kBeamformerPi * f / fs;
    double re = 0, im = 0;
    for (int i = 0; i < n; ++i) {
        re += taps[i] * std::cos(w * i);
        im -= taps[i] * std::sin(w * i);
    }
    return 4.0 * std::sqrt(re * re + im * im);
}

void set_bandpass_filter(const int16_t* taps, float f) {
    write_mapped_bpfir(taps, 160);
    // The rate must match the one the taps were designed for, here 1.25 MHz; the length 160 above
    // is in bytes, two per tap.
    const double g = filter_gain(taps, 80, f, 1250000.0);
    sonar_config_gain.bp_gain_value = float(g * std::ldexp(1.0, -sonar_config_gain.gain_ref_bp));
    sonar_config_gain.bp_gain_log2 = trunc_log2(sonar_config_gain.bp_gain_value);
    debug("set_bandpass_filter gain=%f (%d)\n", double(sonar_config_gain.bp_gain_value),
          sonar_config_gain.bp_gain_log2);
}

// Generates a replica of the transmitted sweep, stored backwards as a matched filter needs, in the
// middle of 256 taps. Unsupported types or lengths leave the taps at zero.
void calc_match_filter(float f0, float bw, float len, int sweep_type, int alt_mf, float fs, int16_t* taps) {
    memset(taps, 0, 256 * sizeof(int16_t));
    long N = long(double(fs) * len);
    // An even length lets the pulse sit centrally: 100 us at 312500 Hz is 31 samples, reduced to
    // 30, which fill taps 113 to 142. Longer pulses are cut to 256.
    N &= ~1L;
    N = clampt(N, 0L, 256L);
    debug("Setting match filter: freq %1.2fkHz bw %1.2fkHz amp %d len %1.0f us Fs = %1.2fkH", f0 / 1000.0,
          bw / 1000.0, 127, len * 1e6, fs / 1000.0);
    if (sweep_type < 0 || sweep_type > 2 || alt_mf < 0 || alt_mf > 3 || N == 0 || fs <= 0 || len <= 0) return;
    const long start = (256 - N) / 2;
    const double two_pi = 2.0 * kBeamformerPi;
    double t = -len / (2.0 * fs);
    double off = sweep_type == 1 ? bw / 2.0 : -bw / 2.0;
    // Off moves by only half the bandwidth over the pulse, because it is multiplied by t and the
    // frequency, the slope of that product, therefore moves twice as fast.
    double step = bw / (2.0 * fs * len);
    if (sweep_type == 1) step = -step;
    if (sweep_type == 2) step = bw / (fs * len);
    for (long i = 0; i < N; ++i) {
        const double phi = (f0 + off) * t;
        const double ham = 0.54 + 0.46 * std::cos((i + 0.5) * two_pi / N - kBeamformerPi);
        double v = 0;
        if (sweep_type == 2 && (alt_mf == 0 || alt_mf == 1)) {
            // Fundamental and doubled frequency together; 63.5 for each keeps the sum within 127.
            // The window of ham2 has two humps, one for each half of the pulse.
            const double carrier = std::sin(two_pi * phi) + std::sin(2.0 * two_pi * phi);
            const double ham2 = 0.54 + 0.46 * std::cos((i + 0.5) * two_pi / (N / 2.0) - kBeamformerPi);
            v = alt_mf == 1 ? 63.5 * carrier : 63.5 * carrier * ham2;
        } else {
            const double sn = std::sin(two_pi * phi);
            switch (alt_mf) {
                case 0: v = 127.0 * sn * ham; break;
                case 1: v = 127.0 * sn; break;
                case 2: {
                    const double h = sn * ham;
                    // Squaring the sine and removing its mean doubles the frequency of the
                    // replica.
                    v = (2.0 * h * h - 1.0) * 127.0;
                    break;
                }
                default: v = 127.0 * sn * std::sin((i + 0.5) * two_pi / N - kBeamformerPi); break;
            }
        }
        taps[start + N - 1 - i] = sat16(std::trunc(v));
        t += 1.0 / fs;
        off += step;
    }
}

// Band-limited alternative to calc_match_filter, without a window. The bandwidth is raised to at
// least three of the 256 bins. At 312500 Hz, 50 kHz with 10 kHz bandwidth covers bins 37 to 45, so
// nine cosines are scaled by 127 / 9.
void calc_bp_match_filter(float f0, float bw, float fs, int16_t* taps) {
    memset(taps, 0, 256 * sizeof(int16_t));
    if (f0 == 0 || fs <= 0) {
        taps[128] = 126;
        return;
    }
    bw = clampt(std::fabs(bw), 0.01171875f * fs, 312500.0f);
    const int lo = int(std::round((f0 - bw / 2.0) * 256.0 / fs)), hi = int(std::round((f0 + bw / 2.0) * 256.0 / fs));
    const int bins = hi + 1 - lo;
    for (int i = 0; i < 256; ++i) {
        double h = 0;
        for (int k = lo; k <= hi; ++k) h += std::cos((i - 127.5) * k * 2.0 * kBeamformerPi / 256.0);
        taps[i] = bins > 0 ? sat16(std::round(h * (127.0 / bins))) : 0;
    }
    debug("Setting bandpass matchfilter: freq %1.2fkHz bw %1.2fkHz\n", f0 / 1000.0, bw / 1000.0);
}

void set_match_filter(const int16_t* taps, float f) {
    write_mapped_mfir(taps);
    const double g = filter_gain(taps, 256, f, 312500.0);
    sonar_config_gain.mf_gain_value = float(g * std::ldexp(1.0, -sonar_config_gain.gain_ref_mf));
    sonar_config_gain.mf_gain_log2 = trunc_log2(sonar_config_gain.mf_gain_value);
    debug("set_match_filter gain=%f (%d)\n", double(sonar_config_gain.mf_gain_value), sonar_config_gain.mf_gain_log2);
}

// Copies the 40-byte row for the length and returns the matching delay, so both come from the same
// clamped index; a negative length uses row 0.
float calc_vert_filter_params(int len, uint8_t* out) {
    // The tables end at length 254; longer filters get the longest one.
    const int n = clampt(len, 0, VERT_FILTER_ROWS - 1);
    memcpy(out, vert_filter_param_table[n], 40);
    return vert_filter_delay_table[n];
}

// Writes the block in four stages with pauses between them. Stage keeps what earlier steps put in,
// so each write repeats the previous fields and adds one group: fixed 30s, then the real bytes 36
// to 39, then 0 to 15, then 16 to 35. Only the last write holds the complete block, so the order
// must be kept.
void set_vert_filter_params(const uint8_t* block) {
    uint8_t stage[40];
    memset(stage, 0, sizeof(stage));
    const int16_t thirty = 30;
    memcpy(stage + 36, &thirty, 2);
    memcpy(stage + 38, &thirty, 2);
    write_mapped_vert_filter(stage);
    usleep(102);
    memcpy(stage + 36, block + 36, 4);
    write_mapped_vert_filter(stage);
    usleep(102);
    memcpy(stage, block, 16);
    write_mapped_vert_filter(stage);
    usleep(102);
    memcpy(stage + 16, block + 16, 20);
    write_mapped_vert_filter(stage);
    sonar_config_gain.vf_gain_value = 1.0f;
    sonar_config_gain.vf_gain_log2 = 0;
    debug("set_vert_filter gain=%f (%d)\n", 1.0, 0);
}

// Rises from 0.5 at zero angle to 1.0 at about 66.7 degrees, where cos(0.9 * x) has fallen to one
// half; the cap holds it there.
float directionality_compensation(float x) { return float(std::fmin(0.5 / std::cos(0.9 * x), 1.0)); }

// Updates the mirror first and sends from it, so the mirror holds the matrix last handed to the
// hardware.
void set_subarray_beamformer(const uint32_t* bpm) {
    memcpy(fpga_mirror_subarray_beamformer, bpm, sizeof(fpga_mirror_subarray_beamformer));
    write_mapped_subarray_beamformer(fpga_mirror_subarray_beamformer);
}

void set_phase_bottom_params(const phase_bottom_params_t* block) {
    // The caller may pass the mirror itself after editing it in place; the copy is then skipped
    // and the block is simply sent.
    if (block != &fpga_mirror_phase_bottom_detection_params) fpga_mirror_phase_bottom_detection_params = *block;
    write_mapped_phase_bottom_params(&fpga_mirror_phase_bottom_detection_params);
}
