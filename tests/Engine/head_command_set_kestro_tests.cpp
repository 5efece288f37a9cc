// The head-link operations against kestro, the real head-side server, on its fixed ports: every
// setter takes kestro's echo, and the matching query reads back what kestro stored.

#include "Engine/SonarCommunication.h"

#include "LinkPeers.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

class HeadCommandSetOnKestro : public ::testing::Test {
protected:
    virtual QString PartNumber() const { return QStringLiteral("62810-1-b"); }
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();
        qRegisterMetaType<std::shared_ptr<ConnectionStatus>>("std::shared_ptr<ConnectionStatus>");
        const QString kestro = QDir(QCoreApplication::applicationDirPath()).filePath("kestro");
        if (!QFile::exists(kestro)) GTEST_SKIP() << "kestro is not built beside the test binary";
        ASSERT_TRUE(dir.isValid());
        QDir(dir.path()).mkpath("sim/mnt");
        proc.reset(new QProcess);
        proc->setWorkingDirectory(dir.path());
        proc->setProcessChannelMode(QProcess::MergedChannels);
        proc->start(kestro, {"-D", dir.filePath("sim"), "-L", dir.filePath("kestro.log"), "-S", "#1234", "-N",
                             PartNumber()});
        ASSERT_TRUE(proc->waitForStarted());
        QByteArray out;
        ASSERT_TRUE(WaitUntil([&] {
            out += proc->readAll();
            return out.contains("Starting periodic household process");
        })) << out.data();
        sc.reset(new SonarCommunication(nullptr, nullptr, SonarCommunication::Timing()));
        sc->ConnectToHost("127.0.0.1");
        ASSERT_TRUE(WaitUntil([&] { return sc->GetConnectionMessage() == "Connected"; }));
    }
    void TearDown() override {
        sc.reset();
        if (proc && proc->state() != QProcess::NotRunning) {
            proc->kill();
            proc->waitForFinished();
        }
    }
    QTemporaryDir dir;
    std::unique_ptr<QProcess> proc;
    std::unique_ptr<SonarCommunication> sc;
};

// Every operation of the command set the head answers, in the order a session would send them: the
// echo, the read-back, and where the reply form of the head does not match what the client expects,
// that the client keeps its values.
TEST_F(HeadCommandSetOnKestro, EveryOperationReadsBackWhatTheHeadStored) {
    struct Row {
        const char* name;
        std::function<void(SonarCommunication&)> run;
    };
    const Row rows[] = {
        {"Mode, gates, ranges, beams, resolution, transmit, rates and trigger",
         [](SonarCommunication& s) {
             int mode = 1;
             s.SetMode(mode);
             int got = -1;
             s.GetMode(got);
             EXPECT_EQ(got, 1);

             int gate = 2;
             s.SetGateMode(gate);
             s.GetGateMode(got);
             EXPECT_EQ(got, 2);

             double a = 5, b = 80, c = 6, d = 70;
             s.SetRange(a, b, c, d);
             double ra = 0, rb = 0, rc = 0, rd = 0;
             s.GetRange(ra, rb, rc, rd);
             EXPECT_DOUBLE_EQ(ra, 5);
             EXPECT_DOUBLE_EQ(rb, 80);
             EXPECT_DOUBLE_EQ(rc, 6);
             EXPECT_DOUBLE_EQ(rd, 70);

             double tilt = 5;
             s.SetGateTilt(tilt);
             EXPECT_DOUBLE_EQ(tilt, 5);
             double t = 0;
             s.GetGateTilt(t);
             EXPECT_DOUBLE_EQ(t, 5);

             double dir_ = 10;
             s.SetDirection(dir_);
             double dg = 0;
             s.GetDirection(dg);
             EXPECT_DOUBLE_EQ(dg, dir_);

             double open = 120;
             s.SetOpeningAngle(open);
             double og = 0;
             s.GetOpeningAngle(og);
             EXPECT_DOUBLE_EQ(og, 120);

             float focus = 12.5f;
             s.SetFocus(focus);
             float fg = 0;
             s.GetFocus(fg);
             EXPECT_FLOAT_EQ(fg, 12.5f);

             // The limits of the head show in the echo.
             int v = 10, h = 1000;
             s.SetResolution(v, h);
             EXPECT_EQ(v, 64);
             EXPECT_EQ(h, 512);
             int vg = 0, hg = 0;
             s.GetResolution(vg, hg);
             EXPECT_EQ(vg, 64);
             EXPECT_EQ(hg, 512);

             int resample = 3;
             s.SetResample(resample);
             s.GetResample(got);
             EXPECT_EQ(got, 3);

             int ss = 40;
             s.SetSideScanMode(ss);
             EXPECT_EQ(ss, 31);
             s.GetSideScanMode(got);
             EXPECT_EQ(got, 31);

             float sd = 1, sw = 10;
             s.SetSideScanSplit(sd, sw);
             float sdg = 0, swg = 0;
             s.GetSideScanSplit(sdg, swg);
             EXPECT_FLOAT_EQ(sdg, 1);
             EXPECT_FLOAT_EQ(swg, 10);

             double f = 300, bw = 40, len = 400;
             int amp = 40;
             bool mf = true;
             s.SetTx(f, bw, amp, len, mf);
             EXPECT_EQ(amp, 15);
             double fq = 0, bq = 0, lq = 0;
             int aq = 0;
             bool mq = false;
             s.GetTx(fq, bq, aq, lq, mq);
             EXPECT_DOUBLE_EQ(fq, 300);
             EXPECT_DOUBLE_EQ(bq, 40);
             EXPECT_EQ(aq, 15);
             EXPECT_DOUBLE_EQ(lq, 400);
             EXPECT_TRUE(mq);

             unsigned trig = 0;
             s.SetTriggerMode(trig);
             unsigned tg = 9;
             s.GetTriggerMode(tg);
             EXPECT_EQ(tg, 0u);

             float rate = 100;
             s.SetPingRate(rate);
             EXPECT_GT(rate, 0.0f);
             EXPECT_LT(rate, 60.0f);
             float rg = 0;
             s.GetPingRate(rg);
             EXPECT_FLOAT_EQ(rg, rate);

             float tp_rate = 5;
             s.SetTpRate(tp_rate);
             float tpg = 0;
             s.GetTpRate(tpg);
             EXPECT_FLOAT_EQ(tpg, 5);

             float snip = 4;
             s.SetSnippetRate(snip);
             float sng = 0;
             s.GetSnippetRate(sng);
             EXPECT_FLOAT_EQ(sng, 4);

             int tp = 13;
             s.SetTestPoint(tp);
             s.GetTestPoint(got);
             EXPECT_EQ(got, 13);

             s.SetAutoGain(0);
             s.GetAutoGain(got);
             EXPECT_EQ(got, 0);

             // This variant has no steerable transmitter: the fixed values come back.
             int beams = 4;
             s.SetTxBeamNumber(beams);
             EXPECT_EQ(beams, 1);
         }},
        {"Beamformer, gain and transmit steering",
         [](SonarCommunication& s) {
             float focus = 20;
             double open = 150, dir = 0;
             s.SetBeamformer(focus, open, dir);
             EXPECT_FLOAT_EQ(focus, 20);
             EXPECT_DOUBLE_EQ(open, 150);
             double og = 0;
             s.GetOpeningAngle(og);
             EXPECT_DOUBLE_EQ(og, 150);

             // set_gain answers the sum of its analogue and digital parts.
             double gain = 40;
             s.SetGain(gain);
             EXPECT_DOUBLE_EQ(gain, 40);
             double gg = 0;
             s.GetGain(gg);
             EXPECT_DOUBLE_EQ(gg, 40);

             double start = 20;
             s.SetTpRange(start);
             EXPECT_DOUBLE_EQ(start, 20);

             // No steerable transmitter on this variant: direction and opening stay 0.
             float td = 5, to = 3;
             s.SetTxDirection(td);
             s.SetTxOpeningAngle(to);
             EXPECT_FLOAT_EQ(td, 0);
             EXPECT_FLOAT_EQ(to, 0);
             float tdg = 1, tog = 1;
             s.GetTxDirection(tdg);
             s.GetTxOpeningAngle(tog);
             EXPECT_FLOAT_EQ(tdg, 0);
             EXPECT_FLOAT_EQ(tog, 0);
         }},

        {"Detection setters and their queries",
         [](SonarCommunication& s) {
             int mix = 65535;
             s.SetMix(mix);
             EXPECT_EQ(mix, 65535);
             int group = 0x14, colin = 70, snr = 5;
             s.SetStatThreshold(group, colin, snr);
             EXPECT_EQ(group, 20);
             EXPECT_EQ(colin, 70);
             EXPECT_EQ(snr, 5);
             int preset = 9;
             s.SetAutoGatePreset(preset);
             EXPECT_EQ(preset, 3);
             int mg = 0, pg = 0, gg = 0, cg = 0, sg = 0;
             s.GetMix(mg);
             EXPECT_EQ(mg, 65535);
             s.GetStatThreshold(gg, cg, sg);
             EXPECT_EQ(gg, 20);
             EXPECT_EQ(cg, 70);
             EXPECT_EQ(sg, 5);
             s.GetAutoGatePreset(pg);
             EXPECT_EQ(pg, 3);
         }},
        {"SetMix with two values and SetStatThresholdMd with five: the head confirms the values it answers",
         [](SonarCommunication& s) {
             // The head answers one mix value and four multi-detection values.
             int ph = 30000, fac = 3;
             EXPECT_TRUE(s.SetMix(ph, fac));
             EXPECT_EQ(ph, 30000);
             EXPECT_EQ(fac, 3);
             EXPECT_TRUE(s.SendCommand("set_mix").startsWith("set_mix 30000 #"));
             int a = 1, b = 2, c = 3, d = 4, e = 5;
             EXPECT_TRUE(s.SetStatThresholdMd(a, b, c, d, e));
             EXPECT_EQ(e, 5);
             EXPECT_TRUE(s.SendCommand("stat_threshold_md").startsWith("stat_threshold_md 1 2 3 4 #"));
         }},
        {"SetGateTiltQuiet",
         [](SonarCommunication& s) {
             double tilt = -7;
             s.SetGateTiltQuiet(tilt);
             EXPECT_DOUBLE_EQ(tilt, -7);
             double t = 0;
             s.GetGateTilt(t);
             EXPECT_DOUBLE_EQ(t, -7);
         }},
        {"SetSideScanSplitQuiet",
         [](SonarCommunication& s) {
             float d = -2, w = 20;
             s.SetSideScanSplitQuiet(d, w);
             EXPECT_FLOAT_EQ(d, -2);
             EXPECT_FLOAT_EQ(w, 20);
             float dg = 0, wg = 0;
             s.GetSideScanSplit(dg, wg);
             EXPECT_FLOAT_EQ(dg, -2);
             EXPECT_FLOAT_EQ(wg, 20);
         }},
        {"SetTxDirectionQuiet (no steerable transmitter)",
         [](SonarCommunication& s) {
             double d = 8;
             s.SetTxDirectionQuiet(d);
             EXPECT_DOUBLE_EQ(d, 0);
         }},
        {"GetTxBeamNumber",
         [](SonarCommunication& s) {
             int beams = 3;
             s.SetTxBeamNumber(beams);
             int got = -1;
             s.GetTxBeamNumber(got);
             EXPECT_EQ(got, beams);
         }},
        {"SetSoundVelocity",
         [](SonarCommunication& s) {
             float v = 1487.5f;
             s.SetSoundVelocity(v);
             EXPECT_FLOAT_EQ(v, 1487.5f);
             float g = 0;
             s.GetSoundVelocity(g);
             EXPECT_FLOAT_EQ(g, 1487.5f);
             // Out of the head's range: clamped, and the clamp is echoed.
             v = 5000;
             s.SetSoundVelocity(v);
             EXPECT_FLOAT_EQ(v, 2100);
         }},
        {"SetTimeSource",
         [](SonarCommunication& s) {
             TimingSource src;
             src.source = 7;
             src.server = "127.0.0.1";
             s.SetTimeSource(src);
             EXPECT_EQ(src.source, 7);
             int got = -1;
             s.GetTimeSource(got);
             EXPECT_EQ(got, 7);
         }},
        {"SetTxAperture; a bare GetTxAperture gets the elements only",
         [](SonarCommunication& s) {
             // A plain transmitter has one element and apodisation mode 1.
             int el = 32, apz = 2;
             s.SetTxAperture(el, apz);
             EXPECT_EQ(el, 1);
             EXPECT_EQ(apz, 1);
             int ge = -1, ga = -1;
             EXPECT_TRUE(s.GetTxAperture(ge, ga));
             EXPECT_EQ(ge, 1);
             EXPECT_EQ(ga, -1);
             EXPECT_TRUE(s.SendCommand("set_tx_aperture").startsWith("set_tx_aperture 1 #"));
         }},
        {"SetVga sends two values, the head keeps its ramp and answers it",
         [](SonarCommunication& s) {
             const QString before = s.SendCommand("set_vga");
             double ramp = 3, second = 4;
             EXPECT_TRUE(s.SetVga(ramp, second));
             EXPECT_DOUBLE_EQ(ramp, 50);
             EXPECT_DOUBLE_EQ(second, 4);
             double gr = -1, gs = -1;
             EXPECT_TRUE(s.GetVga(gr, gs));
             EXPECT_DOUBLE_EQ(gr, 50);
             EXPECT_DOUBLE_EQ(gs, -1);
             EXPECT_EQ(s.SendCommand("set_vga"), before);
             EXPECT_TRUE(before.startsWith("set_vga 50.00000 #")) << before.toStdString();
         }},
        {"SetGains/GetGains send four values, the head replies the total gain",
         [](SonarCommunication& s) {
             EXPECT_TRUE(s.SetGains(30, 1, 2, 3));
             double g = -1;
             int a = -1, b = -1, c = -1;
             EXPECT_TRUE(s.GetGains(g, a, b, c));
             EXPECT_DOUBLE_EQ(g, 30);
             EXPECT_EQ(a, -1);
             // The head took the first value.
             s.GetGain(g);
             EXPECT_DOUBLE_EQ(g, 30);
         }},
        {"GetRange in both forms and all gate modes",
         [](SonarCommunication& s) {
             int mode = 0;
             s.SetGateMode(mode);
             double a = 3, b = 60, c = 3, d = 60;
             s.SetRange(a, b, c, d);
             double st = 0, sp = 0;
             s.GetRange(st, sp);
             EXPECT_DOUBLE_EQ(st, 3);
             EXPECT_DOUBLE_EQ(sp, 60);
             // The head answers two values here: the depths keep what was held.
             double r0 = -1, r1 = -1, r2 = -1, r3 = -1;
             EXPECT_TRUE(s.GetRange(r0, r1, r2, r3));
             EXPECT_DOUBLE_EQ(r0, 3);
             EXPECT_DOUBLE_EQ(r1, 60);
             EXPECT_DOUBLE_EQ(r2, -1);
             mode = 2;
             s.SetGateMode(mode);
             st = sp = -1;
             EXPECT_TRUE(s.GetRange(st, sp));
             EXPECT_DOUBLE_EQ(st, 3);
             EXPECT_DOUBLE_EQ(sp, 60);
             s.GetRange(r0, r1, r2, r3);
             EXPECT_DOUBLE_EQ(r0, 3);
             EXPECT_DOUBLE_EQ(r3, 60);
         }},
        {"SetResample holds a data type code, clamps others to 0..3",
         [](SonarCommunication& s) {
             int m = 9;
             s.SetResample(m);
             EXPECT_EQ(m, 9);
             m = 12;
             s.SetResample(m);
             EXPECT_EQ(m, 3);
             m = -1;
             s.SetResample(m);
             EXPECT_EQ(m, 0);
             int got = -1;
             s.GetResample(got);
             EXPECT_EQ(got, 0);
         }},
        {"Words the head holds and echoes, and one it does not answer: the client keeps its values",
         [](SonarCommunication& s) {
             int on = 1;
             s.SetRollComp(on);
             EXPECT_EQ(on, 1);
             s.GetRollComp(on);
             EXPECT_EQ(on, 1);
             double angle = 33;
             s.SetGateOpeningAngle(angle);
             s.GetGateOpeningAngle(angle);
             EXPECT_DOUBLE_EQ(angle, 33);
             float f = 100, bw = 10, sw = 5;
             int amp = 4;
             s.SetMsb1(f, bw, amp, sw);
             s.SetMsb2(f, bw, amp, sw);
             s.GetMsb(f, bw, amp, sw);
             EXPECT_FLOAT_EQ(f, 100);
             EXPECT_EQ(amp, 4);
             EXPECT_TRUE(s.SendCommand("set_rollcomp 1").startsWith("Unknown command"));
         }},
        {"SetDefault restores the boot values",
         [](SonarCommunication& s) {
             int boot = -1;
             s.GetMode(boot);
             int m = boot == 3 ? 2 : 3;
             s.SetMode(m);
             EXPECT_EQ(m, boot == 3 ? 2 : 3);
             s.SetDefault();
             int got = -1;
             s.GetMode(got);
             EXPECT_EQ(got, boot);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.run(*sc);
    }
}

// A steerable two-board transmitter (option letter 4 'd') and option letter 6 'o'.
class HeadCommandSetOnSteerableKestro : public HeadCommandSetOnKestro {
protected:
    QString PartNumber() const override { return QStringLiteral("62810-1-acddco"); }
};

TEST_F(HeadCommandSetOnSteerableKestro, TransmitSteeringIsStored) {
    float td = 5, to = 3;
    sc->SetTxDirection(td);
    sc->SetTxOpeningAngle(to);
    EXPECT_FLOAT_EQ(td, 5);
    EXPECT_FLOAT_EQ(to, 3);
    float tdg = 0, tog = 0;
    sc->GetTxDirection(tdg);
    sc->GetTxOpeningAngle(tog);
    EXPECT_FLOAT_EQ(tdg, 5);
    EXPECT_FLOAT_EQ(tog, 3);
    double tq = -4;
    sc->SetTxDirectionQuiet(tq);
    EXPECT_DOUBLE_EQ(tq, -4);

    int beams = 4;
    sc->SetTxBeamNumber(beams);
    EXPECT_EQ(beams, 4);
    int bg = 0;
    sc->GetTxBeamNumber(bg);
    EXPECT_EQ(bg, 4);

    // Up to 64 elements on two boards; apodisation modes up to 74.
    int el = 40, apz = 2;
    sc->SetTxAperture(el, apz);
    EXPECT_EQ(el, 40);
    EXPECT_EQ(apz, 2);
    el = 100;
    apz = 80;
    sc->SetTxAperture(el, apz);
    EXPECT_EQ(el, 64);
    EXPECT_EQ(apz, 1);
}

// Option letter 6 'o': the horizontal resampling is always 2, whatever is asked.
TEST_F(HeadCommandSetOnSteerableKestro, ResampleIsAlwaysTwo) {
    ASSERT_TRUE(sc->SendCommand("partno").startsWith("partno 62810-1-acddco"));
    for (int asked : {0, 1, 3, 7}) {
        int m = asked;
        sc->SetResample(m);
        EXPECT_EQ(m, 2) << asked;
        int got = -1;
        sc->GetResample(got);
        EXPECT_EQ(got, 2) << asked;
    }
}

}  // namespace
