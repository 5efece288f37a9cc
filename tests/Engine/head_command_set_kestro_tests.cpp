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

#include <memory>

namespace {

class HeadCommandSetOnKestro : public ::testing::Test {
protected:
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
                             "62810-1-b"});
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

TEST_F(HeadCommandSetOnKestro, SettersTakeTheStoredValueAndQueriesReadItBack) {
    int mode = 1;
    sc->SetMode(mode);
    int got = -1;
    sc->GetMode(got);
    EXPECT_EQ(got, 1);

    int gate = 2;
    sc->SetGateMode(gate);
    sc->GetGateMode(got);
    EXPECT_EQ(got, 2);

    double a = 5, b = 80, c = 6, d = 70;
    sc->SetRange(a, b, c, d);
    double ra = 0, rb = 0, rc = 0, rd = 0;
    sc->GetRange(ra, rb, rc, rd);
    EXPECT_DOUBLE_EQ(ra, 5);
    EXPECT_DOUBLE_EQ(rb, 80);
    EXPECT_DOUBLE_EQ(rc, 6);
    EXPECT_DOUBLE_EQ(rd, 70);

    double tilt = 5;
    sc->SetGateTilt(tilt);
    EXPECT_DOUBLE_EQ(tilt, 5);
    double t = 0;
    sc->GetGateTilt(t);
    EXPECT_DOUBLE_EQ(t, 5);

    double dir_ = 10;
    sc->SetDirection(dir_);
    double dg = 0;
    sc->GetDirection(dg);
    EXPECT_DOUBLE_EQ(dg, dir_);

    double open = 120;
    sc->SetOpeningAngle(open);
    double og = 0;
    sc->GetOpeningAngle(og);
    EXPECT_DOUBLE_EQ(og, 120);

    float focus = 12.5f;
    sc->SetFocus(focus);
    float fg = 0;
    sc->GetFocus(fg);
    EXPECT_FLOAT_EQ(fg, 12.5f);

    // The limits of the head show in the echo.
    int v = 10, h = 1000;
    sc->SetResolution(v, h);
    EXPECT_EQ(v, 64);
    EXPECT_EQ(h, 512);
    int vg = 0, hg = 0;
    sc->GetResolution(vg, hg);
    EXPECT_EQ(vg, 64);
    EXPECT_EQ(hg, 512);

    int resample = 3;
    sc->SetResample(resample);
    sc->GetResample(got);
    EXPECT_EQ(got, 3);

    int ss = 40;
    sc->SetSideScanMode(ss);
    EXPECT_EQ(ss, 31);
    sc->GetSideScanMode(got);
    EXPECT_EQ(got, 31);

    float sd = 1, sw = 10;
    sc->SetSideScanSplit(sd, sw);
    float sdg = 0, swg = 0;
    sc->GetSideScanSplit(sdg, swg);
    EXPECT_FLOAT_EQ(sdg, 1);
    EXPECT_FLOAT_EQ(swg, 10);

    double f = 300, bw = 40, len = 400;
    int amp = 40;
    bool mf = true;
    sc->SetTx(f, bw, amp, len, mf);
    EXPECT_EQ(amp, 15);
    double fq = 0, bq = 0, lq = 0;
    int aq = 0;
    bool mq = false;
    sc->GetTx(fq, bq, aq, lq, mq);
    EXPECT_DOUBLE_EQ(fq, 300);
    EXPECT_DOUBLE_EQ(bq, 40);
    EXPECT_EQ(aq, 15);
    EXPECT_DOUBLE_EQ(lq, 400);
    EXPECT_TRUE(mq);

    unsigned trig = 0;
    sc->SetTriggerMode(trig);
    unsigned tg = 9;
    sc->GetTriggerMode(tg);
    EXPECT_EQ(tg, 0u);

    float rate = 100;
    sc->SetPingRate(rate);
    EXPECT_GT(rate, 0.0f);
    EXPECT_LT(rate, 60.0f);
    float rg = 0;
    sc->GetPingRate(rg);
    EXPECT_FLOAT_EQ(rg, rate);

    float tp_rate = 5;
    sc->SetTpRate(tp_rate);
    float tpg = 0;
    sc->GetTpRate(tpg);
    EXPECT_FLOAT_EQ(tpg, 5);

    float snip = 4;
    sc->SetSnippetRate(snip);
    float sng = 0;
    sc->GetSnippetRate(sng);
    EXPECT_FLOAT_EQ(sng, 4);

    int tp = 13;
    sc->SetTestPoint(tp);
    sc->GetTestPoint(got);
    EXPECT_EQ(got, 13);

    sc->SetAutoGain(0);
    sc->GetAutoGain(got);
    EXPECT_EQ(got, 0);

    // This variant has no steerable transmitter: the fixed values come back.
    int beams = 4;
    sc->SetTxBeamNumber(beams);
    EXPECT_EQ(beams, 1);
}

TEST_F(HeadCommandSetOnKestro, BeamformerGainAndTransmitSteering) {
    float focus = 20;
    double open = 150, dir = 0;
    sc->SetBeamformer(focus, open, dir);
    EXPECT_FLOAT_EQ(focus, 20);
    EXPECT_DOUBLE_EQ(open, 150);
    double og = 0;
    sc->GetOpeningAngle(og);
    EXPECT_DOUBLE_EQ(og, 150);

    // set_gain answers the sum of its analogue and digital parts.
    double gain = 40;
    sc->SetGain(gain);
    EXPECT_DOUBLE_EQ(gain, 40);
    double gg = 0;
    sc->GetGain(gg);
    EXPECT_DOUBLE_EQ(gg, 40);

    double start = 20;
    sc->SetTpRange(start);
    EXPECT_DOUBLE_EQ(start, 20);

    // No steerable transmitter on this variant: direction and opening stay 0.
    float td = 5, to = 3;
    sc->SetTxDirection(td);
    sc->SetTxOpeningAngle(to);
    EXPECT_FLOAT_EQ(td, 0);
    EXPECT_FLOAT_EQ(to, 0);
    float tdg = 1, tog = 1;
    sc->GetTxDirection(tdg);
    sc->GetTxOpeningAngle(tog);
    EXPECT_FLOAT_EQ(tdg, 0);
    EXPECT_FLOAT_EQ(tog, 0);
}

// Detection setters. SetMix with two values and SetStatThresholdMd (five values against the
// head's four) do not match the head's reply forms; the scripted peer covers them.
TEST_F(HeadCommandSetOnKestro, DetectionSetters) {
    int mix = 65535;
    sc->SetMix(mix);
    EXPECT_EQ(mix, 65535);
    int group = 0x14, colin = 70, snr = 5;
    sc->SetStatThreshold(group, colin, snr);
    EXPECT_EQ(group, 20);
    EXPECT_EQ(colin, 70);
    EXPECT_EQ(snr, 5);
    int preset = 9;
    sc->SetAutoGatePreset(preset);
    EXPECT_EQ(preset, 3);
}

}  // namespace
