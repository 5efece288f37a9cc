// Sound-velocity profile: reading, resampling (against SciPy's PCHIP) and ray tracing
// (against the analytic circular arc of a constant-gradient medium).
#include "model/SoundVelocityProfile.h"
#include "support/RunPython.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <stdexcept>
#include <string>

namespace {

// Exactly three lines, the number the reader skips, so the first line of any body is read as data.
const char* kHeader = "[SVP_VERSION_2]\nCarisSVP.svp\nSection 2021-060 12:00:00\n";

Sound_velocity_profile Make(const std::string& body)
{
    std::istringstream in(std::string(kHeader) + body);
    return Sound_velocity_profile(in);
}

std::string ThrownBy(const std::string& body)
{
    // An empty result means nothing was thrown, so a missing error shows up as a failed text
    // comparison.
    try {
        Make(body);
    } catch (const std::exception& e) {
        return e.what();
    }
    return "";
}

// Linear profile c(z) = c0 + g z sampled every metre down to maxDepth.
std::string Linear(double c0, double g, int maxDepth)
{
    std::string s;
    // Both ends are included, which gives maxDepth + 1 points. std::to_string writes six decimals,
    // so speeds are rounded to a millionth.
    for (int z = 0; z <= maxDepth; ++z)
        s += std::to_string(z) + " " + std::to_string(c0 + g * z) + "\n";
    return s;
}

}  // namespace

TEST(SoundVelocityProfile, ReadsSkipsAndMerges)
{
    // Header lines are skipped even when they hold numbers; text lines are ignored; signs drop.
    std::istringstream in("1 1400\n2 1400\n3 1400\n"
                          "-10 -1500\nnot a number\n0 1490\n5.0000 1495\n5.0004 1497\n20 1510\n30 1520\n");
    Sound_velocity_profile svp(in);
    const auto& p = svp.GetPoints();
    // The profile is resampled at every whole metre from 0 to 30, which makes 31 points. The input
    // starts with the 10 m point, so the reader must also sort by depth.
    ASSERT_EQ(p.size(), 31u);
    EXPECT_DOUBLE_EQ(p[0].first, 0);
    EXPECT_NEAR(p[0].second, 1490, 1e-9);
    EXPECT_NEAR(p[5].second, 1496, 1e-9);  // the two points at 5 m merged with their mean speed
    EXPECT_NEAR(p[10].second, 1500, 1e-9);
    EXPECT_DOUBLE_EQ(p.back().first, 30);
}

TEST(SoundVelocityProfile, ResamplesAtWholeMetresAndChecksTheLastStep)
{
    const Sound_velocity_profile svp = Make("0 1500\n3 1502\n7 1501\n10.5 1504\n");
    const auto& p = svp.GetPoints();
    // Eleven whole metres from 0 to 10 plus the true end at 10.5 make 12 points, and the layers
    // between them number 11.
    ASSERT_EQ(p.size(), 12u);
    for (int i = 0; i <= 10; ++i)
        EXPECT_DOUBLE_EQ(p[size_t(i)].first, i);
    EXPECT_DOUBLE_EQ(p[11].first, 10.5);
    const auto& layers = svp.GetLayers();
    ASSERT_EQ(layers.size(), 11u);
    EXPECT_EQ(layers[3].index, 3);
    EXPECT_DOUBLE_EQ(layers[3].top_depth, 3);
    EXPECT_DOUBLE_EQ(layers[3].bottom_depth, 4);
    // The last layer is open-ended, reaching to the largest double, so a finite head depth below
    // the profile still finds a start layer. Its two speeds cancel to 0, which makes the travel
    // time through it infinite in a trace.
    EXPECT_DOUBLE_EQ(layers.back().bottom_depth, 1.7976931348623157e308);
    EXPECT_EQ(layers.back().bottom_speed + layers.back().top_speed, 0.0);

    // The last point lies only 0.0005 m below the whole metre 10, so the clash appears after
    // resampling. In the next case 4 and 4.0005 are merged on reading, which leaves three points
    // and so gives the other message.
    EXPECT_EQ(ThrownBy("0 1500\n2 1502\n4 1501\n10.0005 1504\n"), "Two depths in the SVP are too close");
    EXPECT_EQ(ThrownBy("0 1500\n2 1502\n4 1501\n4.0005 1504\n"), "Must be at least four data points.");
    EXPECT_EQ(ThrownBy(""), "Must be at least four data points.");
}

TEST(SoundVelocityProfile, ConstantSpeedIsSeparatedIntoSteps)
{
    const Sound_velocity_profile svp = Make(Linear(1500, 0, 20));
    const auto& p = svp.GetPoints();
    // Equal speeds would give a gradient of 0, and the arc radius divides by the gradient.
    // Neighbouring speeds are therefore kept at least 0.001 apart, with 1e-9 allowed for rounding.
    for (size_t i = 0; i + 1 < p.size(); ++i)
        EXPECT_GE(std::fabs(p[i + 1].second - p[i].second), 0.001 - 1e-9) << i;
    for (const SvpLayer& l : svp.GetLayers())
        EXPECT_NE(l.gradient, 0.0);
}

TEST(SoundVelocityProfile, ResamplingMatchesScipyPchipInside)
{
    const double z[] = {0, 2.5, 7, 11, 18.5, 26, 33};
    const double c[] = {1490, 1493, 1492.5, 1488, 1487, 1489.5, 1495};
    std::string body, zs, cs;
    for (int i = 0; i < 7; ++i) {
        // Seventeen significant digits bring each double back unchanged when the profile reads it.
        char line[64];
        std::snprintf(line, sizeof line, "%.17g %.17g\n", z[i], c[i]);
        body += line;
        zs += std::to_string(z[i]) + ",";
        cs += std::to_string(c[i]) + ",";
    }
    const Sound_velocity_profile svp = Make(body);
    const std::string out = RunPython("from scipy.interpolate import PchipInterpolator\n"
                                      "import numpy as np\n"
                                      "f = PchipInterpolator(np.array([" + zs + "]), np.array([" + cs + "]))\n"
                                      "for d in range(0, 34):\n"
                                      "    print('%.12f' % f(d))\n",
                                      "svp_ref.py");
    std::istringstream ref(out);
    for (const auto& [depth, speed] : svp.GetPoints()) {
        double expected = 0;
        // Leaves before the last depth, since the reference is only compared up to there.
        if (depth == 33)
            break;
        // One reference value is read for every depth, even for those skipped below. Reading after
        // the skip would pair later depths with the wrong speeds.
        ASSERT_TRUE(ref >> expected) << out;
        // The end intervals use other end derivatives; inside, both are the same interpolant.
        if (depth < z[1] || depth > z[5])
            continue;
        if (std::fabs(speed - expected) > 1e-6) {  // allow for the speed-separation step
            ADD_FAILURE() << "depth " << depth << ": " << speed << " vs " << expected;
        }
    }
}

TEST(SoundVelocityProfile, TraceFollowsTheConstantGradientArc)
{
    const double c0 = 1500, g = -0.04;  // speed falls with depth: rays bend downwards
    const Sound_velocity_profile svp = Make(Linear(c0, g, 600));
    struct Case {
        double angleDeg, headDepth, oneWayTime;
    };
    for (const Case k : {Case {30, 0, 0.05}, Case {60, 0, 0.2}, Case {45, 5.5, 0.1}, Case {70, 2, 0.3},
                         Case {-45, 0, 0.1}}) {
        SCOPED_TRACE(testing::Message() << k.angleDeg << " deg at " << k.headDepth << " m");
        const double cs = c0 + g * k.headDepth;
        const double th0 = std::fabs(k.angleDeg) * M_PI / 180;
        // By Snell's law sin(angle) / speed stays constant along the ray.
        const double p = std::sin(th0) / cs;
        // In a constant gradient the tangent of half the angle changes by exp(g * t). For 30
        // degrees and 0.05 s the ray turns by about 0.001 rad, the speed falls to about 1497.4,
        // and the depth is (1497.4 - 1500) / -0.04, about 65 m.
        const double th = 2 * std::atan(std::tan(th0 / 2) * std::exp(g * k.oneWayTime));
        const double depth = (std::sin(th) / p - cs) / g;
        const double horizontal = (std::cos(th0) - std::cos(th)) / (p * g);
        // The trace takes the two-way time, hence the factor 2, and radians. A negative angle
        // gives the same positive horizontal distance, which is why the expected values use the
        // absolute angle.
        const RayState r = svp.TraceRay(k.angleDeg * M_PI / 180, 2 * k.oneWayTime, cs, k.headDepth);
        // Some slack is needed because the last, partly crossed layer is walked as a straight line
        // and not as an arc.
        EXPECT_NEAR(r.depth, depth, 0.02 + 1e-4 * depth);
        EXPECT_NEAR(r.horizontal, horizontal, 0.02 + 1e-4 * horizontal);
        EXPECT_EQ(r.time, 0);
    }
}

// The layer walk with an arc cosine per boundary and the layer geometry's own divisions, step
// by step from the public layers: the trace's shortcuts (the turn from its sine, one division a
// layer) must land on the same point to well below a millimetre.
RayState ReferenceTrace(const Sound_velocity_profile& svp, double angle, double twoWayTime, double headSpeed,
                        double headDepth)
{
    const std::vector<SvpLayer>& layers = svp.GetLayers();
    const SvpLayer* start = nullptr;
    for (const SvpLayer& l : layers)
        if (l.bottom_depth > headDepth) {
            // The first layer whose bottom is strictly deeper wins, so a head exactly on a
            // boundary starts in the layer below it. Only a NaN depth would leave start null.
            start = &l;
            break;
        }
    // Turns the angle from the vertical into one from the horizontal, which is negative for a
    // downward ray. Adding pi / 2 later undoes this.
    const double theta = std::fabs(angle) - M_PI / 2;
    // The first stretch uses the speed at the head instead of the layer's own top speed. For the
    // steep profile at 2 m this is (1490 - 1495) / (2 - 3) = 5. The head speed must differ from
    // the bottom speed, as g is a divisor below.
    const double g = (headSpeed - start->bottom_speed) / (headDepth - start->bottom_depth);
    double depth = 0, horizontal = 0, time = twoWayTime, a = theta;
    // The path is a circle centred at the depth where the speed would reach 0, counted from the
    // head: -1490 / 5 = -298 m for the steep profile.
    double radius = std::fabs(headSpeed / (std::cos(theta) * g)), cd = -headSpeed / g;
    double ch = std::tan(theta) * (-headSpeed / g);
    // Step i crosses the top of layer i, which is the bottom of the layer before, so the walk
    // begins one past the start layer.
    for (size_t i = size_t(start->index) + 1; i < layers.size(); ++i) {
        const SvpLayer& L = layers[i];
        const double d = L.top_depth - headDepth, ratio = L.top_speed / L.gradient;
        const double sg = cd > 0 ? 1.0 : -1.0;
        const double next = -std::acos(sg * (cd - d) / radius);
        // Arc length over mean speed, doubled because the time is two-way. In the last layer the
        // speeds sum to 0, so dt becomes infinite and any time left runs out there.
        const double dt = 2.0 * std::fabs(next - a) * radius / ((L.bottom_speed + L.top_speed) * 0.5);
        if (time - dt < 0) {
            // The remaining two-way time is halved and spent in a straight line along the angle at
            // the last boundary crossed.
            const double distance = time * L.top_speed * 0.5;
            RayState r;
            r.depth = depth + std::cos(a + M_PI / 2) * distance;
            r.horizontal = horizontal + std::sin(a + M_PI / 2) * distance;
            r.layer = int32_t(i);
            // This is the angle at the boundary the ray was heading for, not the one the straight
            // piece used.
            r.angle = next;
            return r;
        }
        const double dz = cd - d;
        const double h = ch + sg * std::sqrt(radius * radius - dz * dz);
        depth = d;
        time -= dt;
        // The new centre lies on the line through the old centre and the crossing point, so the
        // arcs join without a kink. Centre and radius are scaled by the same ratio / dz, and both
        // must be updated from their old values, with dz taken before cd changes.
        ch = h - (ch - h) * ratio / dz;
        horizontal = h;
        radius = std::fabs(ratio * radius / dz);
        cd = d - ratio;
        a = next;
    }
    // Reached when the head is in the last layer, or when the ray turns back: the arc cosine is
    // then NaN, and the test for used-up time never holds.
    throw std::runtime_error("Ran out of layers");
}

TEST(SoundVelocityProfile, TraceMatchesTheLayerWalk)
{
    // A surface layer of strong gradient over a slowly falling deep one, and a rising profile in
    // which flat rays turn by more than the series covers in one layer.
    const Sound_velocity_profile falling = Make("0 1500\n50 1490\n100 1485\n400 1480\n");
    const Sound_velocity_profile rising = Make(Linear(1480, 0.5, 300));
    const Sound_velocity_profile steep = Make(Linear(1480, 5.0, 100));
    struct Case {
        const Sound_velocity_profile* svp;
        double angle, twoWayTime, headDepth;
    };
    const Case cases[] = {
        {&falling, 0.02, 0.2, 5.0},  {&falling, 0.6, 0.15, 5.0}, {&falling, -1.05, 0.2, 5.0},
        {&falling, 1.3, 0.3, 0.0},   {&falling, 0.8, 0.001, 5.3}, {&rising, 0.9, 0.1, 2.0},
        {&rising, 1.35, 0.05, 2.0}, {&steep, 1.35, 0.01, 2.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.angle << " rad, " << c.twoWayTime << " s at " << c.headDepth << " m");
        // The rising and steep speeds match their profiles at 2 m, 1480 + 0.5 * 2 and 1480 + 5 *
        // 2. The falling case uses 1499 even at the surface, where the profile says 1500, so a
        // head speed that disagrees with the profile is covered too.
        const double speed = c.svp == &falling ? 1499.0 : c.svp == &rising ? 1481.0 : 1490.0;
        const RayState want = ReferenceTrace(*c.svp, c.angle, c.twoWayTime, speed, c.headDepth);
        const RayState got = c.svp->TraceRay(c.angle, c.twoWayTime, speed, c.headDepth);
        EXPECT_EQ(got.layer, want.layer);
        EXPECT_NEAR(got.depth, want.depth, 1e-6);
        EXPECT_NEAR(got.horizontal, want.horizontal, 1e-6);
        EXPECT_NEAR(got.angle, want.angle, 1e-12);
    }
}

TEST(SoundVelocityProfile, NearlyVerticalBeam)
{
    const Sound_velocity_profile svp = Make(Linear(1500, 0.02, 200));
    const double t = 0.1;
    const RayState r = svp.TraceRay(0.01, t, 1500, 0);
    // The mean speed is taken over the depth the trace itself returned. With t as a two-way time,
    // the depth is about 1500.75 * 0.05 = 75 m and the horizontal distance about 0.75 m.
    const double meanSpeed = 1500 + 0.02 * r.depth / 2;
    EXPECT_NEAR(r.depth, meanSpeed * t / 2, 0.05);
    EXPECT_NEAR(r.horizontal, 0.01 * r.depth, 0.01);
}

TEST(SoundVelocityProfile, TraceErrors)
{
    const Sound_velocity_profile svp = Make(Linear(1500, -0.04, 30));
    auto thrown = [&](double angle, double time, double depth) -> std::string {
        try {
            svp.TraceRay(angle, time, 1500, depth);
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return "";
    };
    EXPECT_EQ(thrown(0.5, 0.01, -1), "Start depth can't be negative");
    EXPECT_EQ(thrown(0.5, 0.01, 29.5), "Ran out of layers");     // inside the open-ended last layer
    // Comparisons with NaN are false, so it passes the check for negative depths and then matches
    // no layer.
    EXPECT_EQ(thrown(0.5, 0.01, std::nan("")), "Couldn't find start layer");
    // A long time runs to the last boundary and ends before it.
    const RayState r = svp.TraceRay(0.5, 10.0, 1500, 0);
    // Ten seconds would cover about 7500 m one way, far more than the 30 m profile, so the ray
    // must end in the last layer.
    EXPECT_EQ(r.layer, int(svp.GetLayers().size()) - 1);
    // A ray that turns back upwards.
    const Sound_velocity_profile rising = Make(Linear(1500, 1.0, 100));
    // At 1.45 rad the ray levels out where the speed reaches 1500 / sin(1.45), about 1511, which
    // is 11 m down and well inside the 100 m profile. It never reaches the next boundary, and the
    // trace throws.
    EXPECT_THROW(rising.TraceRay(1.45, 1.0, 1500, 0), std::runtime_error);
}
