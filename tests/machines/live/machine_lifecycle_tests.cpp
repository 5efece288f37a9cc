// The live machine as an object: its thread, its graph built before the constructor returns,
// external nodes at the graph's source, and every command reachable by name with its types.

#include "LiveFixture.h"

#include "Engine/SonarStateManager.h"
#include "machines/IProcessingBranch.h"
#include "model/ProcessPacketNodeBase.h"
#include "nodes/BeamGeometryNode.h"
#include "services/SettingsStore.h"

#include <QMetaMethod>
#include <QThread>

#include <atomic>
#include <thread>

namespace {

// No test here connects, so no head has to run at this address.
std::shared_ptr<SonarInfo> Head(int privilege = 0) {
    auto head = std::make_shared<SonarInfo>(QStringLiteral("127.0.0.1"));
    head->SetValue(SonarInfo::PartNumber, QStringLiteral("62810-1-b"));
    head->SetValue(SonarInfo::Serial, QStringLiteral("1234"));
    head->SetPrivilege(privilege);
    return head;
}

// Counts its living instances in a counter owned by the test. A node given to a machine must
// therefore be destroyed, at the latest by Cleanup, before that counter goes out of scope.
class CountedNode : public ProcessPacketNodeNoChange {
public:
    explicit CountedNode(std::atomic<int>* alive) : m_alive(alive) { ++*m_alive; }
    ~CountedNode() override { --*m_alive; }

private:
    std::atomic<int>* m_alive;
};

class LiveMachine : public ::testing::Test {
protected:
    void SetUp() override {
        REQUIRE_PRIVATE_NETWORK();  // the graph's leakage node listens on its fixed port
        UseParserGraph();
    }
    // The factory is global. Null brings back the live graph, so a factory set by one test does
    // not build the machines of the next.
    void TearDown() override { SetSonarBuilderFactory(nullptr); }
};

TEST_F(LiveMachine, GraphExistsWhenTheConstructorReturnsAndTheThreadCarriesThePrivilege) {
    // The privilege must arrive in two places, the thread's name and the setup data. Privilege 1,
    // for example, gives "SonarDataMachineThread#1" and a setup privilege of 1. Two values show
    // that neither place holds a constant.
    for (int privilege : {0, 1}) {
        auto machine = std::make_shared<SonarDataMachine>(Head(privilege), nullptr);
        ASSERT_NE(machine->GetBuilder(), nullptr);
        EXPECT_NE(machine->GetSonarCommunication(), nullptr);
        EXPECT_NE(machine->GetSonarStateManager(), nullptr);
        EXPECT_EQ(machine->GetSonarBuilder(), machine->GetBuilder());
        EXPECT_FALSE(machine->IsConnected());
        // The machine belongs to a thread of its own, so queued calls to it run there and not in
        // the thread that built it.
        EXPECT_NE(machine->thread(), QThread::currentThread());
        EXPECT_EQ(machine->thread()->objectName(), QStringLiteral("SonarDataMachineThread#%1").arg(privilege))
            << "privilege " << privilege;
        // The unary plus promotes a narrow integer type to int, so a failure prints a number and
        // not a character.
        EXPECT_EQ(+machine->GetSonarStateManager()->GetSonarSetup()->GetSetupData().privilege, privilege);
        machine->Cleanup();
        // Cleanup ends the graph but not the object: later calls still reach a machine, whose
        // builder is then null. A builder pointer fetched earlier must not be used after this.
        EXPECT_EQ(machine->GetBuilder(), nullptr);
    }
}

// The recording queries answer on their callers' threads; the graph they read goes away only
// between two of them (run under the address sanitizer build this shows any use after the end).
TEST_F(LiveMachine, RecordingQueriesFromAnotherThreadWhileTheGraphEnds) {
    SetSonarBuilderFactory(nullptr);  // the live graph, with its recorder
    auto machine = std::make_shared<SonarDataMachine>(Head(), nullptr);
    ASSERT_NE(machine->GetBuilder(), nullptr);
    std::atomic<bool> stop{false};
    std::atomic<int> rounds{0};
    // The loop runs without a pause to make it likely that Cleanup falls into the middle of a
    // query. A round is counted only after all three queries have returned.
    std::thread caller([&] {
        while (!stop) {
            machine->GetAllTags();
            machine->GetCurrentPingTime();
            machine->GetRecordingTimeRemaining();
            ++rounds;
        }
    });
    // More than ten finished rounds show that the other thread is really asking before the graph
    // is ended under it.
    ASSERT_TRUE(WaitUntil([&] { return rounds > 10; }));
    machine->Cleanup();
    // Read after Cleanup has returned. With 500 rounds by then the test waits for 511; at most one
    // of these can have begun earlier, so the others ran wholly without a graph and still
    // returned.
    const int after = rounds;
    ASSERT_TRUE(WaitUntil([&] { return rounds > after + 10; }));
    stop = true;
    caller.join();
    EXPECT_EQ(machine->GetBuilder(), nullptr);
    // Without a graph the queries give neutral answers, an empty set and zero, and do not fail.
    EXPECT_TRUE(machine->GetAllTags().empty());
    EXPECT_EQ(machine->GetRecordingTimeRemaining(), 0.0);
}

TEST_F(LiveMachine, FactorySettingTransposesTheSnippetsOfTheTrunk) {
    // Both values are tried, so the test cannot pass merely because one of them is the default.
    for (bool transpose : {true, false}) {
        SettingsPtr factory = OpenSonarKindFactorySettings(Head()->GetModelKind(), false);
        factory->setValue("Advanced/transpose_snippets", transpose);
        // The value must be stored before the next line, since the constructor builds the graph
        // that takes it over.
        factory->sync();
        auto machine = std::make_shared<SonarDataMachine>(Head(), nullptr);
        ASSERT_NE(machine->GetBuilder()->GetTrunk(), nullptr);
        EXPECT_EQ(machine->GetBuilder()->GetTrunk()->GetBeamGeometryNode()->GetTransposeSnippets(), transpose);
        machine->Cleanup();
    }
}

TEST_F(LiveMachine, SecondExternalNodeOfANameReplacesTheFirst) {
    auto machine = std::make_shared<SonarDataMachine>(Head(), nullptr);
    IProcessPacketNode* source = machine->GetBuilder()->GetSourceNode();
    std::atomic<int> alive{0};
    auto first = std::make_unique<CountedNode>(&alive);
    // The machine takes ownership below, so a plain pointer is kept for looking at the node. It
    // dangles once the second node has replaced the first and is not used after that.
    CountedNode* firstNode = first.get();
    machine->AddExternalNode(std::move(first), "ins");
    // An external node feeds the graph: its single output is the graph's source node.
    EXPECT_EQ(firstNode->GetOutputs(), std::list<IProcessPacketNode*>{source});
    auto second = std::make_unique<CountedNode>(&alive);
    CountedNode* secondNode = second.get();
    machine->AddExternalNode(std::move(second), "ins");
    // The count went from one to two when the second node was made, and back to one when it took
    // over the name.
    EXPECT_EQ(alive.load(), 1) << "the first node is destroyed";
    EXPECT_EQ(secondNode->GetOutputs(), std::list<IProcessPacketNode*>{source});
    machine->Cleanup();
    // Cleanup destroys the external nodes that the machine still owns.
    EXPECT_EQ(alive.load(), 0);
}

TEST_F(LiveMachine, WithoutAGraphNodesAreNotAttachedAndCommandsWait) {
    // A factory that returns null leaves the machine without a graph, yet the state manager
    // exists, as its use below shows.
    SetSonarBuilderFactory([](int, int) -> std::unique_ptr<Builder> { return nullptr; });
    auto machine = std::make_shared<SonarDataMachine>(Head(), nullptr);
    EXPECT_EQ(machine->GetBuilder(), nullptr);
    CountedNode* raw = nullptr;
    std::atomic<int> alive{0};
    auto node = std::make_unique<CountedNode>(&alive);
    raw = node.get();
    // AddNode takes a plain pointer, and the test remains the owner through the unique pointer
    // above. With no source node to feed, the node's output list stays empty.
    machine->AddNode(raw, "ins");
    EXPECT_TRUE(raw->GetOutputs().empty());
    machine->ChangeMaxPingRate(7.5f);
    // The command is held, not dropped and not run: one call is waiting, and the state manager
    // does not have the new rate.
    ASSERT_TRUE(WaitUntil([&] { return machine->HeldCallCount() == 1; }));
    EXPECT_NE(machine->GetSonarStateManager()->GetMaxPingRate(), 7.5f);
    machine->Cleanup();
}

// Every setting command of the head-control interface, with the argument type names it passes.
TEST_F(LiveMachine, EveryCommandIsInvokableByNameWithItsArgumentTypes) {
    // Commands called by name are looked up at run time, so a renamed method or a changed
    // parameter type still compiles and is noticed only here. Forms with and without an optional
    // argument, such as RetrieveLogs() and RetrieveLogs(bool), are separate entries for Qt and are
    // listed separately. A new command needs its line here.
    const char* signatures[] = {
        "SetBrightnessContrast(float,float)", "SetTotalRange(double)", "SetStreamingMode(StreamingMode)",
        "SetDisplayWaterColumn(bool)", "SetDisplaySideScan(bool)", "StopDataFlowToWedge(bool)",
        "StopWedgeFlow(bool)", "ChangeBottomPointSize(int)", "ChangeDisplayTextSize(int)",
        "ChangeWedgeDisplayPreference(WedgeDisplayPreference)", "ChangeUnitSystem(UnitSystem)",
        "ChangeBathyPointColor(BathyPresetColors,BathyPointsColor)", "SetSonarOrientation(double,double,double)",
        "ChangeTxSettings(TxPulseSettings)", "ChangeMsbSettings(MsbSettings)", "ChangeTxAperture(ApertureWidth)",
        "EnableAutomaticBandwidth(bool)", "ChangeMsbSpecificSettings(bool)", "ChangeOpeningAngle(double)",
        "ChangeDirection(double)", "ChangeFocusDistance(double)", "SetResolution(Resolution)",
        "SetGateTilt(double)", "ChangeUpperFilter(double)", "ChangeLowerFilter(double)", "StopVexaScanning()",
        "ChangeVexaDirection(float)", "ChangeVexaOpeningAngle(float)", "ChangeVexaBeamNumber(int)",
        "ChangeVexaDisplayAllAngles(bool)", "ChangeVexaDisplayAngle(double)", "ChangeVga(double,double)",
        "ChangeStatThreshold(int,int,int)", "SetAutoGatePreset(int)", "SetAutoAdaptiveGates(bool)",
        "ChangeTestPoint(int)", "ChangeBeamDistribution(BeamDistribution)", "ChangeGateMode(int)",
        "ChangeOperation(int)", "SetMultiDetectSensitivity(double)", "SetBathyAmpPhase(int)",
        "ChangeFollowingBottom(bool)", "SetFollowBDA(bool)", "ChangePingRate(float)", "ChangeMaxPingRate(float)",
        "SetPingAndTriggerMode(PingMode,TriggerMode::Mode)", "SetTriggerEdge(TriggerEdge)",
        "ChangeGains(double,int,int,int)", "SetGain(double)", "SetAutoGain(int)", "ChangeSoundVelocity(float)",
        "ChangeAutoSoundVelocity(bool)", "ApplyPredefined(QString)", "AutoStartPlaying()", "StartPlaying()",
        "StopPlaying()", "RetrieveLogs()", "RetrieveLogs(bool)", "SendCommand(QString)", "S7kServerOn(bool)",
        "S7kServerSetPort(uint16_t)", "S7kServerSetAutoStart(bool)", "S7kServerSetForcePush(bool)",
        "S7kServerSetMultiDetectPoints(bool,bool)", "SetS7kRealTimeExport(bool)", "SetSonarTiming(int,QString)",
        "EnableAcousticZoom(bool)", "EnableGraphicalZoom(bool)", "RollCompensate(bool)",
        "SetPitchStabilization(bool)", "SetReversePitch(bool)", "StartGridGeneration(GridGeneratorParams)",
        "SetSonarDataPacketsToProcess(SonarDataPacketsToProcess)",
        "SetSectorParameters(double,double,double,double)", "RestoreSectorParameters(double,double,double,double)",
        "_SetSectorParameters(double,double,double,double,bool)", "BeginUpdate()", "EndUpdate()",
        "ConnectToHost()", "FinishConnection()", "StartCommandService(bool)", "SetCommandServiceParams(int,int)",
        "StartRecording(RecordingInfo)", "StopRecording()", "StartS7kRecording(RecordingInfo,std::string)",
        "StartS7kRecording(RecordingInfo)", "StopS7kRecording()", "TagScan(TAG_INFO)", "ModifyTag(TAG_INFO)",
        "DeleteTag(TAG_INFO)", "UpdateCurrentSessionInfo(std::shared_ptr<SessionInfo>)",
        "_CorrectTXSettingsFromRange(double)", "_GetRemainingRecordingTime(double&)",
        "SetTVG(bool,bool,float,float,float)", "SetMedianFilterMaskSize(int)", "SetColorMap(QString)",
        "SetGammaCorrection(double)", "SetSideScanLength(double)", "SetImageQuality(int)",
        "SetTemporalMedian(bool)", "ClearSideScan()", "EnableMotionDetection(bool)",
        "SetMotionDetectionParameters(MotionParameters)", "StopLearning(bool)", "EnableSubWedge(bool)",
        "SetSubWedgeParams(SubWedgeParams)", "EnableLeakageDetection(bool)", "ShowLeakageHeatMap(bool)",
        "SetLeakageDetectionPars(LeakageDetectionParameters)", "EnableSerialMessenger(bool)",
        "SetSerialParams(std::string,int)", "EnableEthernetMessenger(bool)", "SetEthernetParams(uint32_t,int)",
        "EnableSLS(bool)", "SetSLSParameters(SLSParameters)", "SetGraphicsPreferences(GraphicsParameters)",
        "EnableTimeTrace(bool)", "SetSelectedChannel(int)", "SetMsbDisplayedData(MsbDisplayedFrequency)",
    };
    const QMetaObject& meta = SonarDataMachine::staticMetaObject;
    for (const char* signature : signatures) {
        // The lookup compares text exactly, so the signature is first brought into Qt's own form,
        // without needless blanks and with const references reduced to plain types.
        const QByteArray normalized = QMetaObject::normalizedSignature(signature);
        const int index = meta.indexOfMethod(normalized);
        // Ends the test at the first missing command, because -1 is no index for the lookup below.
        ASSERT_GE(index, 0) << signature;
        const QMetaMethod method = meta.method(index);
        for (const QByteArray& type : method.parameterTypes()) {
            QByteArray plain = type;
            // Only the value type is registered, so "double&" of _GetRemainingRecordingTime is
            // looked up as "double".
            if (plain.endsWith('&')) plain.chop(1);
            // Qt copies the arguments of a queued call by their type name and cannot deliver the
            // call when that name is unknown.
            EXPECT_NE(QMetaType::type(plain), int(QMetaType::UnknownType)) << signature << ": " << type.data();
        }
    }
}

TEST_F(LiveMachine, RemoteCommandWordsAreParsedAndUnknownWordsAnswered) {
    auto machine = std::make_shared<SonarDataMachine>(Head(), nullptr);
    // The first row is a known command, answered with its words up to and including the number
    // sign. An unknown command is answered with its first word only, so "MD_ENABLE 1" gives
    // "MD_ENABLE", and blanks around it are dropped. An empty line or a mere comment leaves
    // nothing after the colon and the blank.
    const struct {
        const char* line;
        const char* reply;
    } rows[] = {
        {"md_window 150 # frames", "md_window 150 #"},
        {"MD_ENABLE 1", "Unknown command: MD_ENABLE"},
        {"  lonely  ", "Unknown command: lonely"},
        {"# only a comment", "Unknown command: "},
        {"", "Unknown command: "},
    };
    // The command service calls it on the machine thread.
    for (const auto& row : rows) {
        QString reply;
        // The call blocks until the lambda has run, so the references to reply and row stay valid.
        // From the machine's own thread this kind of call would deadlock.
        QMetaObject::invokeMethod(
            machine.get(), [&] { reply = machine->ExecuteCommand(row.line); }, Qt::BlockingQueuedConnection);
        EXPECT_EQ(reply, QString(row.reply)) << row.line;
    }
    machine->Cleanup();
}

}  // namespace
