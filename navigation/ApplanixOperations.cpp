/*
 * Builds the message sequences of the POS MV operations, from a factory restore to a query of the
 * local address. Each constructor asks the configurator for its messages and adds them in the
 * order in which they are to be sent, so the order of the statements is the protocol. Where the
 * mode changes, standby comes first and navigate after the parameters; where settings are to be
 * kept, the save step follows the last change. All sequences but the persist one end by
 * terminating the control connection. The configurator and the setups are dereferenced without a
 * test, so they must not be null.
 */
#include "navigation/ApplanixOperations.h"

#include "navigation/ApplanixConfigurator.h"
#include "navigation/ApplanixStatusParserUtil.h"
#include "navigation/INSSetup.h"
#include "services/static/Branding.h"

#include <log4cpp/Category.hh>

#include <QCoreApplication>

#include <cstring>
#include <vector>

using namespace ApplanixDataDefinitions;

namespace {

log4cpp::Category& s_applanixOperationsLog = log4cpp::Category::getInstance("ApplanixOperation");

QString Tr(const char* text) { return QCoreApplication::translate("DeviceOperation", text); }

// Wraps a copy of a fixed-size record, so later changes to the caller's record do not reach the
// message. An empty text is replaced by the message id.
template <typename T>
std::shared_ptr<DeviceMessage> Control(const T& record, const QString& text) {
    return std::make_shared<ApplanixControlMessage<T>>(record, text);
}
// Lets string literals be passed directly, while texts built by Company or Tr take the overload
// above.
template <typename T>
std::shared_ptr<DeviceMessage> Control(const T& record, const char* text) {
    return Control(record, QString::fromUtf8(text));
}

// For message classes that serialise themselves; their bytes are produced when the message is
// asked for them, not here.
template <typename T>
std::shared_ptr<DeviceMessage> Control2(const T& message, const char* text) {
    return std::make_shared<ApplanixControlMessage2<T>>(message, QString::fromUtf8(text));
}

std::shared_ptr<DeviceMessage> StandbyStep(ApplanixConfigurator& c) { return Control(c.PrepareStandbyMessage(), "Standby"); }
std::shared_ptr<DeviceMessage> NavigateStep(ApplanixConfigurator& c) {
    return Control(c.PrepareNavigateMessage(), "Navigate");
}
std::shared_ptr<DeviceMessage> SaveStep(ApplanixConfigurator& c) {
    return Control(c.PrepareSaveParametersMessage(), "Save POS settings to NVM");
}
std::shared_ptr<DeviceMessage> TerminateStep(ApplanixConfigurator& c) {
    return Control(c.PrepareTerminateConnectionMessage(), "Terminate control port connection");
}

// A frame the set-up builds, numbered and checksummed.
std::shared_ptr<DeviceMessage> Finalized(ApplanixConfigurator& c, std::vector<std::uint8_t> frame, const char* text) {
    // Must come before the wrapping, which copies the bytes. The frame is taken by value, so the
    // caller's data stays as it was.
    c.FinalizeMessage(frame);
    return MakeBufferMessage(frame, QString::fromUtf8(text));
}

// The format must contain %1; without it QString::arg returns the text unchanged and prints a
// warning.
QString Company(const char* format) { return QString::fromUtf8(format).arg(Branding::GetCompanyName()); }

std::uint16_t U16(const char* p) {
    std::uint16_t v;
    // The two bytes may lie at any address, so they are copied instead of read through a cast
    // pointer. The caller must make sure that both exist.
    std::memcpy(&v, p, sizeof v);
    return v;
}

const char* const kStableRetry = "Ensure stable connection to POS MV and retry.";

}  // namespace

// ---- factory restore

ApplanixRestoreFactorySettingsOperation::ApplanixRestoreFactorySettingsOperation(
    std::shared_ptr<ApplanixConfigurator> configurator, const INSSystem& system)
    : ApplanixOperation(Tr(kStableRetry), {})
{
    ApplanixConfigurator& c = *configurator;
    // The sequence has 17 messages, so at the default pause of 100 ms the pauses alone take 1.7 s.
    AddMessage(StandbyStep(c));
    // Has to come before the parameter messages below, since it would otherwise undo them.
    AddMessage(Control(c.PrepareRestoreFactorySettingsMessage(), "Restore POS factory settings"));
    AddMessage(Control(c.PrepareVesselInstallationParameterSetupMessage(),
                       "Restore vessel installation parameters factory settings"));
    AddMessage(Control(c.PrepareGeneralInstallationParametersMessage(system),
                       "Restore general installation parameters factory settings"));
    AddMessage(Control(c.PrepareUserAccuracySpecsMessage(system),
                       Company("Restore %1 user accuracy factory settings")));
    AddMessage(Control(c.PrepareEventDiscreteSetupMessage(), "Restore PPS factory settings"));
    AddMessage(Control(c.PrepareSensorParameterSetupMessage(), "Restore sensor parameters factory settings"));
    AddMessage(Control(c.PrepareCOMPortSetupMessage(), Company("Restore %1 COM port factory settings")));
    AddMessage(Control(c.PrepareNMEAOutputSetupMessage(), Company("Restore %1 NMEA output factory settings")));
    AddMessage(Control(c.PrepareBaseGPS1SetupMessage(), Company("Restore %1 base GPS 1 factory settings")));
    AddMessage(Control(c.PrepareRealTimeDataPortControlMessage(),
                       Company("Restore %1 Real-time data port config")));
    AddMessage(Control(c.PrepareDisplayPortControlMessage(), Company("Restore %1 Display port config")));
    AddMessage(Control(c.PrepareLoggingDataPortControlMessage(), Company("Restore %1 Logging port config")));
    AddMessage(Control(c.PrepareHeaveFilterSetupMessage(system), "Heave filter setup"));
    // Saved only after the last parameter message, so that the stored settings include all of
    // them.
    AddMessage(SaveStep(c));
    AddMessage(NavigateStep(c));
    AddMessage(TerminateStep(c));
}

QString ApplanixRestoreFactorySettingsOperation::GetName() const
{
    return Company("Restore POS %1 factory settings operation");
}

// ---- settings buffer

bool ApplanixBufferOperation::IsSettingsMessage(std::uint16_t id)
{
    // Mode, save, calibration and terminate messages (50, 54, 58, 90) are left out on purpose of
    // the list: inside a buffer they would break the standby, save, navigate and terminate steps
    // that the constructor puts around the settings.
    switch (id) {
    case 20: case 21: case 24: case 30: case 34: case 37: case 38: case 39: case 41:
    case 51: case 52: case 61: case 106: case 120: case 121: case 135: case 136:
        return true;
    default:
        return false;
    }
}

// The strict check of a settings buffer: the first frame that does not fit ends it with a text for
// the user. The constructor below skips such frames instead. Checksums are not compared here; the
// constructor finalizes each frame anew.
bool ApplanixBufferOperation::CheckBuffer(const QByteArray& buffer, QString& reason)
{
    // Stays empty when the buffer is accepted.
    reason.clear();
    if (buffer.isEmpty()) {
        reason = "The settings hold no message.";
        return false;
    }
    int at = 0;
    // Frames are counted from 1 in the texts, byte positions from 0.
    int index = 1;
    while (at < buffer.size()) {
        const int left = buffer.size() - at;
        // The size test comes first: it ensures that the marker, the id and the byte count can be
        // read.
        if (left < 12 || std::memcmp(buffer.constData() + at, "$MSG", 4) != 0) {
            reason = QString("Bytes %1 to %2 are no control message.").arg(at).arg(buffer.size() - 1);
            return false;
        }
        const std::uint16_t id = U16(buffer.constData() + at + 4);
        // The count leaves out the first 8 bytes: message 24 carries 24 and is 32 bytes long. As
        // the result is at least 8, the loop moves on with every frame.
        const int length = int(U16(buffer.constData() + at + 6)) + 8;
        if (!IsSettingsMessage(id)) {
            reason = QString("Message %1 (frame %2 at byte %3) is no settings message.").arg(id).arg(index).arg(at);
            return false;
        }
        // Must precede the test of the end mark, which would otherwise read past the buffer.
        if (length > left) {
            reason = QString("Message %1 (frame %2 at byte %3) announces %4 bytes, %5 are there.")
                         .arg(id)
                         .arg(index)
                         .arg(at)
                         .arg(length)
                         .arg(left);
            return false;
        }
        // For a frame of 32 bytes at position 0 these are bytes 30 and 31.
        if (buffer.at(at + length - 2) != '$' || buffer.at(at + length - 1) != '#') {
            reason = QString("Message %1 (frame %2 at byte %3) does not end in \"$#\" after its %4 bytes.")
                         .arg(id)
                         .arg(index)
                         .arg(at)
                         .arg(length);
            return false;
        }
        // The next frame must follow directly; even a single byte between two frames is rejected
        // in the next round.
        at += length;
        ++index;
    }
    return true;
}

ApplanixBufferOperation::ApplanixBufferOperation(QString help, QByteArray buffer,
                                                 std::shared_ptr<ApplanixConfigurator> configurator)
    : ApplanixOperation(std::move(help), {})
{
    ApplanixConfigurator& c = *configurator;
    // The settings are sent between standby and navigate, and these steps are added even if no
    // frame of the buffer is usable.
    AddMessage(StandbyStep(c));

    ApplanixStatusParserUtil splitter(false);
    splitter.AddData(buffer.constData(), buffer.size());
    // Taken by value, because the frame is shortened and finalized below.
    for (std::vector<std::uint8_t> frame : splitter.SplitFrames()) {
        // Guards the two reads that follow; anything else gets id 0 and length 0 and is left out.
        const bool message = frame.size() >= 12 && std::memcmp(frame.data(), "$MSG", 4) == 0;
        const std::uint16_t id = message ? U16(reinterpret_cast<const char*>(frame.data()) + 4) : 0;
        const std::size_t length = message ? std::size_t(U16(reinterpret_cast<const char*>(frame.data()) + 6)) + 8 : 0;
        // The order matters: the length is compared with the frame before the end mark is read at
        // that length. For a message it is at least 8, so length - 2 cannot wrap around.
        if (!message || !IsSettingsMessage(id) || length > frame.size() || frame[length - 2] != '$' ||
            frame[length - 1] != '#') {
            s_applanixOperationsLog.warn("Settings buffer: left out a frame of %zu bytes (id %u) that is no settings message",
                       frame.size(), unsigned(id));
            continue;
        }
        if (length < frame.size())
            s_applanixOperationsLog.warn("Settings buffer: dropped %zu bytes after message %u", frame.size() - length, unsigned(id));
        // Bytes between the announced end and the end of the split frame are not part of the
        // message: a piece of 40 bytes with a count of 24 is cut to 32, and 8 are reported.
        frame.resize(length);
        // Done after the cut, so that it works on the final length.
        c.FinalizeMessage(frame);
        // The empty description makes the message name itself by its id, such as "Message 24".
        AddMessage(std::make_shared<ApplanixBufferControlMessage>(
            QByteArray(reinterpret_cast<const char*>(frame.data()), int(frame.size())), QString()));
        // Counts only the frames taken from the buffer, not the standby, save, navigate and
        // terminate steps; GetName shows this number.
        ++m_frames;
    }

    AddMessage(SaveStep(c));
    AddMessage(NavigateStep(c));
    AddMessage(TerminateStep(c));
}

QString ApplanixBufferOperation::GetName() const
{
    return QString("Applanix buffer operation with %1 messages").arg(m_frames);
}

// ---- persist

ApplanixPersistSettingsOperation::ApplanixPersistSettingsOperation(std::shared_ptr<ApplanixConfigurator> configurator)
    : ApplanixOperation(Tr(kStableRetry), {})
{
    // The only sequence without a terminate step: it saves what the device is using at the moment
    // and sends nothing else.
    AddMessage(SaveStep(*configurator));
}

// ---- NMEA outputs

ApplanixConfigureNmeaOperation::ApplanixConfigureNmeaOperation(std::shared_ptr<INSSetup> setupCopy,
                                                               std::shared_ptr<ApplanixConfigurator> configurator)
    : ApplanixOperation(Tr("Ensure stable connection to POS MV.\nSelect \"Factory\" in Setup Wizard."), {})
{
    COMPortParameters port;
    // An index, not a rate: 2 stands for 9600 baud.
    port.baudRate = 2;
    port.parity = 0;
    port.dataStopBits = 2;
    port.flowControl = 0;
    port.inputSelect = COMPortParameters::InputNone;
    port.outputSelect = COMPortParameters::OutputNmea;
    // Changes the setup object it was given, so the caller must pass a copy of its own. Ports 2
    // and 4 get the same serial parameters.
    setupCopy->SetCOMPortParameters(2, port);
    setupCopy->SetCOMPortParameters(4, port);
    // Pairs of port number and sentence mask: port 2 gets bit 1 (value 2), port 4 gets bit 3
    // (value 8).
    for (const auto& [number, mask] : {std::pair<std::uint8_t, std::uint32_t>{2, 2}, {4, 8}}) {
        NMEAPortDefinition d;
        d.portNumber = number;
        d.sentenceMask = mask;
        d.updateRate = 1;
        d.talker = 1;
        d.rollSense = d.pitchSense = d.heaveSense = 0;
        setupCopy->SetNmeaPortDefinition(number, d);
    }
    ApplanixConfigurator& c = *configurator;
    // The frames are taken from the setup only now, after both ports have been changed; taken
    // earlier, they would carry the old values.
    AddMessage(Finalized(c, setupCopy->GetCOMPortSetupMessage(), "Update COM port setup parameters"));
    AddMessage(Finalized(c, setupCopy->GetNmeaOutputSetupMessage(), "Update NMEA port setup parameters"));
    // Neither standby nor navigate is sent, so the mode of the device is not touched.
    AddMessage(SaveStep(c));
    AddMessage(TerminateStep(c));
}

QString ApplanixConfigureNmeaOperation::GetName() const
{
    return Tr("Configure NMEA (Sonar timing and NTRIP lat/lon)");
}

// ---- PPS output

ApplanixConfigurePPSOutputOperation::ApplanixConfigurePPSOutputOperation(
    std::shared_ptr<INSSetup> setupCopy, std::shared_ptr<ApplanixConfigurator> configurator)
    : ApplanixOperation(Tr("Ensure stable connection to POS MV.\nSelect \"Factory\" in Setup Wizard."), {})
{
    ApplanixConfigurator& c = *configurator;
    // Starts from the stored message, so the fields other than the PPS ones keep their values. The
    // edits are made on a local record and do not change the setup.
    EventDiscreteSetup m = setupCopy->GetEventDiscreteSetup();
    m.ppsOutputMode = 0;
    m.ppsOutputPulse = 1;
    // The number goes in before the checksum is written, because the checksum covers it.
    c.AssignTransactionNumber(RecordData(m), sizeof m);
    UpdateRecordChecksum(m);
    AddMessage(Control(m, "Update event discrete setup with default PPS settings"));
    AddMessage(SaveStep(c));
    AddMessage(TerminateStep(c));
}

// ---- base GNSS 1 server

ApplanixBaseGPS1SetupOperation::ApplanixBaseGPS1SetupOperation(std::shared_ptr<ApplanixConfigurator> configurator,
                                                               std::shared_ptr<INSSetup> setupCopy, const QString& ip,
                                                               const uint16_t& port)
    : ApplanixOperation(Tr("Ensure stable connection to POS MV and retry.\nSelect \"Factory\" in Setup Wizard and retry."),
                        {})
{
    ApplanixConfigurator& c = *configurator;
    // The rest of the message is prepared from the setup; only the address and port are given
    // separately.
    AddMessage(Control(c.PrepareBaseGPS1SetupMessage(*setupCopy, ip.toStdString(), port),
                       "Base GNSS1 settings (IP and port)"));
    AddMessage(SaveStep(c));
    AddMessage(TerminateStep(c));
}

QString ApplanixBaseGPS1SetupOperation::GetName() const { return QStringLiteral("Base GNSS1 Settings (IP and/or port)"); }

// ---- configure after connecting

ApplanixConfigureOperation::ApplanixConfigureOperation(std::shared_ptr<INSSetup> setup,
                                                       std::shared_ptr<ApplanixConfigurator> configurator)
    : ApplanixOperation(Tr("Select \"Factory\" in the Setup Wizard,\nor ensure the POS MV outputs group 112 and is in "
                           "Navigation mode."),
                        {})
{
    ApplanixConfigurator& c = *configurator;
    // The three port messages are built from the setup and sent without a preceding standby.
    AddMessage(Control2(c.PrepareDisplayPortControlMessage(*setup), "Display port config"));
    AddMessage(Control2(c.PrepareRealTimeDataPortControlMessage(*setup), "Real-time data port config"));
    AddMessage(Control2(c.PrepareLoggingDataPortControlMessage(*setup), "Logging data port config"));
    // Ends in navigation mode whatever the mode was before. There is no save step, so this
    // sequence does not itself store the port settings.
    AddMessage(NavigateStep(c));
    AddMessage(TerminateStep(c));
}

QString ApplanixConfigureOperation::GetName() const { return QStringLiteral("Configure POS operation"); }

// ---- update

ApplanixUpdateOperation::ApplanixUpdateOperation(const INSSetup& setup, std::shared_ptr<ApplanixConfigurator> configurator,
                                                 bool installationChanged)
    : ApplanixOperation(Tr("Ensure stable connection to POS MV and retry.\nSelect \"Factory\" and start over."), {})
{
    ApplanixConfigurator& c = *configurator;
    // Installation parameters are sent in standby, which interrupts navigation, so this block is
    // left out when they have not changed. Navigate follows directly, and the remaining messages
    // no longer need standby. Without the block and without extras for port 3 there are 5
    // messages, with it 10.
    if (installationChanged) {
        AddMessage(StandbyStep(c));
        AddMessage(Control(c.PrepareGeneralInstallationParametersMessage(setup), "Update general installation parameters"));
        AddMessage(Control(c.PrepareGAMSInstallationParamsMessage(setup), "Update heading alignment installation parameters"));
        AddMessage(Control(c.PrepareSensorParameterSetupMessage(setup), "Update sensor parameters"));
        AddMessage(NavigateStep(c));
    }
    AddMessage(Control(c.PrepareIntegratedDGPSSourceControlMessage(setup), "Update DGPS source setup parameters"));
    AddMessage(Finalized(c, setup.GetCOMPortSetupMessage(), "Update COM port setup parameters"));
    AddMessage(Control(c.PrepareBaseGPS1SetupMessage(setup), "Update base GPS1 setup parameters"));
    // Without parameters for port 3 both extra messages are skipped.
    if (const auto com3 = setup.GetCOMPortParameters(3)) {
        // Input and output are tested separately, so port 3 can lead to both messages, one or
        // none.
        if (com3->inputSelect == COMPortParameters::InputAuxGnss)
            AddMessage(Control2(c.PrepareAuxGnssSetupMessage(setup), "Update aux GNSS setup parameters"));
        if (com3->outputSelect == COMPortParameters::OutputNmea)
            AddMessage(Finalized(c, setup.GetNmeaOutputSetupMessage(), "Update NMEA port setup parameters"));
    }
    // Stands after the optional messages, so that they are stored too.
    AddMessage(SaveStep(c));
    AddMessage(TerminateStep(c));
}

QString ApplanixUpdateOperation::GetName() const { return Tr("Update POS settings operation"); }

// ---- heading calibration

ApplanixInitCalibrationOperation::ApplanixInitCalibrationOperation(std::shared_ptr<ApplanixConfigurator> configurator,
                                                                   double headingThreshold)
    : ApplanixOperation(Tr(kStableRetry), {})
{
    ApplanixConfigurator& c = *configurator;
    AddMessage(StandbyStep(c));
    // Sent between standby and navigate like the installation parameters of the update. It carries
    // the heading threshold; no save step follows.
    AddMessage(Control(c.PrepareGAMSInstallationParamsMessage(headingThreshold), "Reset heading alignment parameters"));
    AddMessage(NavigateStep(c));
    AddMessage(TerminateStep(c));
}

QString ApplanixInitCalibrationOperation::GetName() const { return QStringLiteral("Init POS calibration operation"); }

ApplanixCalibrationOperation::ApplanixCalibrationOperation(int control, std::shared_ptr<ApplanixConfigurator> configurator)
    : ApplanixOperation(
          Tr("Ensure stable connection to POS MV and retry.\nSelect \"Factory\" in Setup Wizard and restart the process."),
          {})
{
    ApplanixConfigurator& c = *configurator;
    // The control value is cut to one byte; 1 is kBeginOrResume. The mode is left as it is, so the
    // device must already be in the mode the calibration needs.
    AddMessage(Control(c.PrepareGAMSCalibrationControlMessage(static_cast<std::uint8_t>(control)), "Start calibration"));
    AddMessage(TerminateStep(c));
}

QString ApplanixCalibrationOperation::GetName() const { return QStringLiteral("Start POS calibration operation"); }

// ---- RTK corrections over Ethernet

ApplanixSetRtkViaEthernetOperation::ApplanixSetRtkViaEthernetOperation(std::shared_ptr<INSSetup> setup, const QString& ip,
                                                                       std::uint16_t port, std::uint16_t inputType,
                                                                       std::shared_ptr<ApplanixConfigurator> configurator)
    : ApplanixOperation(Tr("Ensure stable connection to POS MV.\nSelect \"Factory\" in Setup Wizard."), {})
{
    ApplanixConfigurator& c = *configurator;
    AddMessage(Control(c.PrepareRtkViaEthernetCOMPortSetupMessage(*setup), "COM Port setup"));
    // The 1 selects TCP as the Ethernet protocol. This message names the source of the corrections
    // and their format, while the one before it prepares the serial ports.
    AddMessage(Control(c.PrepareBaseGPS1SetupMessage(*setup, 1, ip.toStdString(), port, inputType),
                       "Base GNSS1 settings (TCP, ip, port, input type)"));
    AddMessage(Control2(c.PrepareRealTimeDataPortControlMessage(*setup), "Real-time data port config"));
    // Comes from the configurator as a byte frame and is wrapped as it is, unlike the frames of
    // the setup, which go through Finalized.
    AddMessage(MakeBufferMessage(c.PrepareRtkViaEthernetNMEAOutputSetupMessage(*setup), "NMEA Output setup"));
    AddMessage(SaveStep(c));
    AddMessage(TerminateStep(c));
}

QString ApplanixSetRtkViaEthernetOperation::GetName() const { return Tr("Ensure RTK Input via Ethernet (TCP)"); }

// ---- local address

ApplanixGetLocalIpAddressOperation::ApplanixGetLocalIpAddressOperation(std::shared_ptr<ApplanixConfigurator> configurator)
    : ApplanixOperation(tr("Ensure stable connection to POS MV."), {})
{
    // The connection itself yields the address, which the controller reports by a signal. The one
    // message only gives the operation something to send and releases the port again.
    AddMessage(TerminateStep(*configurator));
}

QString ApplanixGetLocalIpAddressOperation::GetName() const
{
    return tr("Get the local IP address of the connection to POS MV");
}

void ApplanixGetLocalIpAddressOperation::SetController(std::unique_ptr<ApplanixController> controller)
{
    // Connected before the controller is moved away, since the pointer is empty afterwards. This
    // link is not among those the base class stores, so it lasts as long as the controller.
    if (controller)
        connect(controller.get(), &ApplanixController::LocalIpAddress, this,
                &ApplanixGetLocalIpAddressOperation::LocalIpAddress);
    // Called for null as well, so that the base class lets go of an earlier controller.
    ApplanixOperation::SetController(std::move(controller));
}

#include "moc_ApplanixOperations.cpp"
