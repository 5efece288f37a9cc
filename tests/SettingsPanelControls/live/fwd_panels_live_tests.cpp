// The gain and forward-looking settings panels on a real forward-looking kestro head through the
// facade core: what the operator types reaches the head (read back by a second command client),
// and the facade's next announcement shows it in the panels.

#include "facade/live/FWDFixture.h"
#include "facade/live/HeadQuery.h"

#include "SettingsPanelControls/AdvancedSettingsView.h"
#include "SettingsPanelControls/GainControlPanel.h"
#include "SettingsPanelControls/PanelInput.h"
#include "facade/FWDVeduru.h"
#include "facade/SelectedFWDVeduru.h"
#include "facade/Veduru.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <memory>

using namespace zelk_gui_facade;

namespace {

class FWDPanelsOnKestro : public ::testing::Test {
protected:
    void SetUp() override
    {
        REQUIRE_PRIVATE_NETWORK();
        if (!QFile::exists(KestroProcess::Program()))
            GTEST_SKIP() << "kestro is not built beside the test binary";
        SetSonarBuilderFactory(nullptr);
        veduru = std::make_shared<Veduru>();
    }
    void TearDown() override
    {
        gain.reset();
        settings.reset();
        if (veduru)
            veduru->CloseAll();
        veduru.reset();
    }

    // Binds both panels, then connects the head; returns once the panels are usable.
    void Connect()
    {
        PrepareFWDSettings({"1234"});
        ASSERT_TRUE(head.Start("127.0.0.1", "1234", kFWDPartNumber));
        gain = std::make_unique<GainControlPanel>();
        settings = std::make_unique<AdvancedSettingsView>();
        gain->SetVeduru(veduru);
        settings->SetVeduru(veduru);
        for (QWidget* panel : {static_cast<QWidget*>(gain.get()), static_cast<QWidget*>(settings.get())}) {
            panel->resize(320, 480);
            panel->show();
        }
        auto request = std::make_shared<ConnectionRequest>();
        request->SetPrimary(FWDHeadInfo("127.0.0.1", "1234", 0));
        veduru->Connect(request);
        fwd = veduru->GetFWDVeduru(veduru->GetCurrentProtege().id);
        ASSERT_TRUE(fwd);
        ASSERT_TRUE(WaitUntil([&] { return fwd->GetFWDState().controlsEnabled; }, 30000));
        ASSERT_TRUE(fwd->GetMachine());
        ASSERT_TRUE(PowerOn(fwd->GetMachine().get()));
        ASSERT_TRUE(query.Open("127.0.0.1"));
        ASSERT_TRUE(WaitUntil([&] { return gain->isEnabled() && Slider(settings.get(), "rangeControl")->isEnabled(); },
                              20000));
        QObject::connect(veduru->GetFWD().get(), &IVeduruSignals::FWDChanged, &context, [this](FWDHint h) {
            if (h.Has(FWDHint::AllChanged))
                ++announcements;
        });
    }
    static EditableDoubleSlider* Slider(QWidget* panel, const char* name)
    {
        auto* w = panel->findChild<EditableDoubleSlider*>(QString::fromLatin1(name));
        EXPECT_NE(w, nullptr) << name;
        return w;
    }

    KestroAt head;  // outlives the facade
    std::shared_ptr<Veduru> veduru;
    std::shared_ptr<FWDVeduru> fwd;
    std::unique_ptr<GainControlPanel> gain;
    std::unique_ptr<AdvancedSettingsView> settings;
    HeadQuery query;
    QObject context;
    int announcements = 0;
};

TEST_F(FWDPanelsOnKestro, TypedGainAndStopRangeReachTheHeadAndShowAgain)
{
    ASSERT_NO_FATAL_FAILURE(Connect());
    BathyClient clock("127.0.0.1");

    TypeValue(Slider(gain.get(), "gainSlider"), QStringLiteral("35"));
    EXPECT_TRUE(WaitUntil([&] { return query.Ask("set_gain") == QList<double>{35}; }, 20000))
        << query.Line("set_gain").toStdString();

    TypeValue(Slider(settings.get(), "rangeControl"), QStringLiteral("50"));
    EXPECT_TRUE(WaitUntil([&] { return query.Ask("range").value(1) == 50.0; }, 20000))
        << query.Line("range").toStdString();

    // The facade's record takes the head's values; the next full announcement brings them into
    // the panels (the sliders are set to other values first, without reporting).
    ASSERT_TRUE(WaitUntil([&] { return fwd->GetFWDState().gain == 35 && fwd->GetFWDState().stopRange == 50; }, 20000))
        << "gain " << fwd->GetFWDState().gain << ", stop " << fwd->GetFWDState().stopRange;
    Slider(gain.get(), "gainSlider")->SetValue(0);
    Slider(settings.get(), "rangeControl")->SetValue(20);
    const int before = announcements;
    veduru->GetFWD()->Announce();
    EXPECT_GT(announcements, before);
    EXPECT_EQ(Slider(gain.get(), "gainSlider")->GetValue(), 35);
    EXPECT_EQ(Slider(settings.get(), "rangeControl")->GetValue(), 50);
    EXPECT_EQ(Slider(settings.get(), "offsetControl")->GetMaximum(), 50);
}

}  // namespace
