// Microseconds per POS status notice through ApplanixStatusVeduru::OnINSStatusChanged with every
// bit set (both HTML pages rebuilt), beside building the same two page templates with plain
// QString::arg in the same run. Prints both and their ratio; the POS sends up to 50 notices a
// second.

#include "bench/support/MedianReporter.h"
#include "facade/ApplanixStatusVeduru.h"
#include "navigation/INSSetup.h"
#include "navigation/records/INSStatus.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>

using namespace zelk_gui_facade;

namespace {


// Builds one notice with the fields of both pages filled. PlainArg formats the same position and
// attitude figures, so a value changed here should be changed there too.
std::shared_ptr<INSStatus> Status()
{
    auto s = std::make_shared<INSStatus>();
    s->navigationStatus = 5;
    s->gnssSolutionCode = 1;
    s->primaryChannels.resize(9);
    s->secondaryChannels.resize(8);
    s->loggingStatus = 7;
    s->loggingStatusText = "/data/pos/run_0001.000";
    s->latitude = 59.91273;
    s->latitudeRms = 0.021;
    s->longitude = 10.74609;
    s->longitudeRms = 0.019;
    s->altitude = 41.2;
    s->altitudeRms = 0.05;
    s->roll = 0.41;
    s->rollRms = 0.01;
    s->pitch = -1.2;
    s->pitchRms = 0.01;
    s->heading = 271.9;
    s->headingRms = 0.02;
    s->gamsStatus = 0x70;
    s->gamsIndicatorA = s->gamsHeadingIndicator = s->gamsIndicatorB = 1;
    // A raw group record laid out by hand: the tag at offset 0, the id at 4, the byte count at 6
    // and the closing "$#" at 70. The count of 64 is the 72 bytes of the buffer less the 8 that
    // come before the counted part.
    std::vector<uint8_t> g(72, 0);
    std::memcpy(g.data(), "$GRP", 4);
    // The integer widths must match the sizes given to memcpy below: two bytes for id and count,
    // four for gsb. The bytes are copied in the order the host stores them.
    const uint16_t id = 10, count = 64;
    const uint32_t gsb = 0x100;
    std::memcpy(g.data() + 4, &id, 2);
    std::memcpy(g.data() + 6, &count, 2);
    std::memcpy(g.data() + 38, &gsb, 4);
    g[70] = '$';
    g[71] = '#';
    s->group10 = std::make_shared<ApplanixDataDefinitions::ApplanixGroup10>(Version{11, 2, 0}, g.data(), 0.0, 0.0);
    return s;
}

void StatusNotice(benchmark::State& state)
{
    // Declared before veduru, which receives its address, so it is destroyed after veduru.
    IVeduruSignals emitter;
    ApplanixStatusVeduru veduru(&emitter);
    veduru.SetPartNumber("62810-1");
    auto status = Status();
    uint64_t n = 0;
    for (auto _ : state) {
        // The same shared object is altered in place, so the pointer passed in stays equal from
        // notice to notice while this value differs each time.
        status->rtkSumA = ++n;  // new corrections every notice
        // The complement of a 64-bit zero sets every bit of the change mask, so no part of the
        // update is left out for want of its bit.
        veduru.OnINSStatusChanged(status, ~uint64_t(0));
        // Fetching the status is inside the timed loop as well, so its cost counts towards the
        // notice.
        benchmark::DoNotOptimize(veduru.GetApplanixStatus().parts[ApplanixStatusInfo::AttitudePage].text.size());
    }
}

// The two pages of a notice built with QString::arg alone: the position and attitude tables and
// the GNSS table with its two rows.
void PlainArg(benchmark::State& state)
{
    // The place numbers, not their positions, decide which argument goes where. The nine-argument
    // arg() fills %1 to %9 in one pass, and a second call fills %10 and %11. The second column
    // thus takes %6, %8 and %10 (the values), and the third %7, %9 and %11 (their accuracies)
    // under the heading %5.
    const QString table = QStringLiteral(
        "<table><tr><td width='150'><table ><tr><td width='150'><b>%1</b></td></tr><tr><td "
        "width='150'>%2</td></tr><tr><td width='150'>%3</td></tr><tr><td width='150'>%4</td></tr></table></td><td "
        "width='150'><table style='font-weight:bold'><tr /><tr><td width='150'>%6</td></tr><tr><td "
        "width='150'>%8</td></tr><tr><td width='150'>%10</td></tr></table></td><td width='150'><table "
        "style='font-weight:bold; color: DarkBlue'><tr><td style='font-weight:normal; color: "
        "Black'>%5</td></tr><tr><td width='150'>%7</td></tr><tr><td width='150'>%9</td></tr><tr><td "
        "width='150'>%11</td></tr></table></td></tr></table>");
    const QString row = QStringLiteral(
        "<tr><td bgcolor=\"%1\" width=\"13\"></td><td style=\"white-space:pre\">%2</td></tr>");
    // Grows by a millionth per pass, so a figure printed with three decimals changes about once in
    // 1000 passes. The number is still formatted anew in each pass.
    double v = 0.0;
    for (auto _ : state) {
        v += 1e-6;
        // Latitude and longitude come in as finished text: 59.91273 degrees is 59 degrees, 0.91273
        // * 60 = 54.7638 minutes, and 0.7638 * 60 = 45.83 seconds. The baseline thus leaves out
        // the cost of that conversion.
        QString page = table.arg(QStringLiteral("Position"), QStringLiteral("Latitude"), QStringLiteral("Longitude"),
                                 QStringLiteral("Altitude (m)"), QStringLiteral("Accuracy (m)"),
                                 QStringLiteral(" 59\u00b054'45.83\" N"), QString::number(0.021 + v, 'f', 3),
                                 QStringLiteral(" 010\u00b044'45.92\" E"), QString::number(0.019, 'f', 3))
                           .arg(QString::number(41.2, 'f', 3), QString::number(0.05, 'f', 3));
        // Same template, with roll, pitch and heading in the value column. Heading and its
        // accuracy go to %10 and %11 through the second call.
        page += table.arg(QStringLiteral("Attitude"), QStringLiteral("Roll (deg)"), QStringLiteral("Pitch (deg)"),
                          QStringLiteral("Heading (deg)"), QStringLiteral("Accuracy (deg)"),
                          QString::number(0.41 + v, 'f', 3), QString::number(0.01, 'f', 3),
                          QString::number(-1.2, 'f', 3), QString::number(0.01, 'f', 3))
                    .arg(QString::number(271.9, 'f', 3), QString::number(0.02, 'f', 3));
        page += QStringLiteral("<p style='font-weight:bold; color:%1'>%2</p>")
                    .arg(QStringLiteral("red"), QStringLiteral("Heading aligned"));
        QString gnss = QStringLiteral("<table>") + row.arg(QStringLiteral("#00FF77"), QStringLiteral("FIXED RTK")) +
                       QStringLiteral("<tr></tr>") +
                       row.arg(QStringLiteral("#00FF77"), QStringLiteral("RTK/DGNSS: Online")) +
                       QStringLiteral("<tr><td></td><td>Input type: RTCM</td></tr></table>");
        // Using both lengths keeps the compiler from dropping the work on either string.
        benchmark::DoNotOptimize(page.size() + gnss.size());
    }
}

// No iteration count is fixed, so the library repeats each function until its timing is long
// enough.
BENCHMARK(StatusNotice);
BENCHMARK(PlainArg);

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const double notice = 1e6 * reporter.RealSeconds("StatusNotice");
    const double plain = 1e6 * reporter.RealSeconds("PlainArg");
    // Both times are needed for the ratio, so the line is left out when either is zero. The share
    // of a core is microseconds per notice * 50 notices / 1,000,000 * 100, which shortens to * 50
    // / 1e4: a 20 us notice gives 0.1 %.
    if (notice > 0 && plain > 0)
        std::printf("status notice (all bits) %.2f us | two pages with plain QString::arg %.2f us | ratio %.2f | "
                    "at 50 notices/s %.3f %% of a core\n",
                    notice, plain, notice / plain, notice * 50.0 / 1e4);
    benchmark::Shutdown();
    return 0;
}
