// A sub-facade is assembled from the components, with itself as every component's emitter: the
// parts live side by side and each announces on the sub-facade.

#include "Components.h"

#include "facade/api/DetectionVeduru.h"
#include "facade/api/SideLobeVeduru.h"
#include "facade/api/TimeTraceVeduru.h"
#include "facade/api/VeduruCommon.h"
#include "model/SystemState.h"

#include <gtest/gtest.h>

using namespace zelk_gui_facade;

namespace {

// The bases of a forward-looking sub-facade, in their order.
class AssembledVeduru : public IVeduruSignals,
                        public VeduruCommonBase,
                        public test_components::TVG,
                        public test_components::TX,
                        public SideLobeVeduru,
                        public DetectionVeduru,
                        public test_components::Developer,
                        public test_components::Predefined,
                        public TimeTraceVeduru,
                        public test_components::Options {
public:
    // IVeduruSignals is the first base and bases are built in declaration order, so the emitter
    // already exists when the components receive this, and it is destroyed after them. Moving it
    // down the list would hand them a pointer to an unbuilt object.
    AssembledVeduru()
        : VeduruCommonBase(nullptr),
          TVG(this),
          TX(this),
          SideLobeVeduru(this),
          DetectionVeduru(this),
          Developer(this),
          Predefined(this),
          TimeTraceVeduru(this),
          Options(this)
    {
    }
    SideLobeSettings GetSideLobeSettings() override { return {true, false}; }
    void EnableSideLobeSuppression(bool) override {}
    // The qualified call is bound statically, so it reaches the common base's answer instead of
    // calling this override again without end.
    int GetProtegeId() override { return VeduruCommonBase::GetProtegeId(); }
    void EnableMotionDetection(bool) override {}
    void EnableSubWedge(bool) override {}
    void SetSubWedgeParams(SubWedgeParams) override {}
    void EnableLeakageDetection(bool) override {}
    void ShowLeakageHeatMap(bool) override {}
    void SetLeakageDetectionPars(LeakageDetectionParameters) override {}
    void EnableSerialMessenger(bool) override {}
    void SetSerialParams(std::string, int) override {}
    void EnableEthernetMessenger(bool) override {}
    void SetEthernetParams(uint32_t, int) override {}
    void StartCommandService(bool) override {}
    void SetCommandServiceParams(int, int) override {}
    void EnableTimeTrace(bool) override {}
    void SetSelectedChannel(int) override {}
};

}  // namespace

TEST(Assembly, EveryPartAnnouncesOnTheSubFacade)
{
    AssembledVeduru veduru;
    IVeduruSignals* self = &veduru;
    // Each cast picks the way through one component to its VeduruSignals base. EXPECT rather than
    // ASSERT lets the loop go through all eight parts even after a mismatch.
    for (VeduruSignals* part : std::initializer_list<VeduruSignals*>{
             static_cast<TVGVeduru*>(&veduru), static_cast<TXVeduru*>(&veduru), static_cast<SideLobeVeduru*>(&veduru),
             static_cast<DetectionVeduru*>(&veduru), static_cast<DeveloperVeduru*>(&veduru),
             static_cast<PredefinedVeduru*>(&veduru), static_cast<TimeTraceVeduru*>(&veduru),
             static_cast<OptionsVeduru*>(&veduru)})
        EXPECT_EQ(part->signalEmitter, self);

    // The spies have to exist before the updates, as a spy counts only what is emitted after its
    // construction. No event loop is run before the counts are read, so the announcements must
    // arrive synchronously.
    QSignalSpy tvg(self, &IVeduruSignals::TVGChanged);
    QSignalSpy options(self, &IVeduruSignals::OptionsChanged);
    QSignalSpy predefined(self, &IVeduruSignals::PredefinedChanged);
    SystemState state;
    state.SetUnitSystem(1);
    state.SetTvgGain(3.0f);
    // More than one base has a function of this name, so the qualifier picks the part to update.
    veduru.TVGVeduru::UpdateFromSystemState(state);
    veduru.OptionsVeduru::UpdateFromSystemState(state);
    veduru.RequestPredefinedDialog();
    // Exactly one: if the options update also raised TVGChanged on the shared emitter, this count
    // would be 2.
    EXPECT_EQ(tvg.count(), 1);
    EXPECT_EQ(options.count(), 1);
    EXPECT_EQ(predefined.count(), 1);
    EXPECT_EQ(veduru.GetProtegeId(), 0);
    // The test updates neither of these two parts, so the flags are the ones they start with.
    EXPECT_FALSE(veduru.GetDetectionSettings().machineCreated);
    EXPECT_FALSE(veduru.GetTimeTraceSettings().enabled);
}
