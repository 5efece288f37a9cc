#include "SettingsPanelControls/Detection/LeakageDetectionControl.h"

#include "ui_LeakageDetectionControl.h"

#include "CustomControls/Ipv4Address.h"
#include "facade/api/DetectionVeduru.h"
#include "imaging/Serial2.h"
#include "services/static/Branding.h"

#include <QHostAddress>
#include <QIcon>
#include <QSignalBlocker>

#include <log4cpp/Category.hh>

#include <exception>
#include <initializer_list>
#include <vector>

namespace zelk_gui_facade {

namespace {

log4cpp::Category& LeakageDetectionControlLog() { return log4cpp::Category::getInstance("LeakageDetectionControl"); }

const QString kConnect = QStringLiteral("Connect");
const QString kDisconnect = QStringLiteral("Disconnect");
const QString kStart = QStringLiteral("Start");
const QString kStop = QStringLiteral("Stop");

// Selects the entry whose text is exactly text; without one nothing is current.
void SelectText(QComboBox* box, const QString& text)
{
    box->setCurrentIndex(text.isEmpty() ? -1 : box->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

}  // namespace

LeakageDetectionControl::LeakageDetectionControl(QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::LeakageDetectionControl>())
{
    m_ui->setupUi(this);
    setMinimumWidth(230);
    // In the 220 px of the serial box the longer labels wrap, as the threshold labels do.
    for (QLabel* label : {m_ui->choosePortLabel, m_ui->chooseBaudRateLabel})
        label->setWordWrap(true);
    // Compact rows, so that the four groups fit beside the heat map in its 550 pixels high window.
    for (QGroupBox* box : {m_ui->serialSetupGroupBox, m_ui->ethernetSetupGroupBox, m_ui->commandServiceSetupGroupBox})
        for (QWidget* field : box->findChildren<QWidget*>())
            if (qobject_cast<QLineEdit*>(field) || qobject_cast<QComboBox*>(field) || qobject_cast<QPushButton*>(field))
                field->setFixedHeight(21);
    // A taller window keeps the groups at the top.
    m_ui->gridLayout->setRowStretch(5, 1);
    setTabOrder(m_ui->enableCheckBox, m_ui->kernelSizeControl);
    setTabOrder(m_ui->kernelSizeControl, m_ui->heatThresholdControl);
    setTabOrder(m_ui->heatThresholdControl, m_ui->areaThresholdControl);
    setTabOrder(m_ui->areaThresholdControl, m_ui->heatingFactorControl);
    setTabOrder(m_ui->heatingFactorControl, m_ui->coolingFactorControl);
    setTabOrder(m_ui->coolingFactorControl, m_ui->choosePortComboBox);
    setTabOrder(m_ui->choosePortComboBox, m_ui->chooseBaudRateComboBox);
    setTabOrder(m_ui->chooseBaudRateComboBox, m_ui->serialConnectPushButton);
    setTabOrder(m_ui->serialConnectPushButton, m_ui->ipAddressLineEdit);
    setTabOrder(m_ui->ipAddressLineEdit, m_ui->portNumberLineEdit);
    setTabOrder(m_ui->portNumberLineEdit, m_ui->ethernetConnectPushButton);
    _Initialize();
    setWindowIcon(QIcon(Branding::GetWindowIcon()));
    setWindowTitle(QStringLiteral("Tune Detection"));
    show();
}

LeakageDetectionControl::~LeakageDetectionControl()
{
    if (const auto detection = m_detection.lock())
        detection->ShowLeakageHeatMap(false);
}

void LeakageDetectionControl::_Initialize()
{
    connect(m_ui->enableCheckBox, &QCheckBox::toggled, this, &LeakageDetectionControl::_OnEnableToggled);
    struct Setup {
        EditableDoubleSlider* control;
        double minimum, maximum;
        int decimals;
        const char* unit;
    };
    const Setup setups[] = {{m_ui->kernelSizeControl, 1, 100, 0, "Pix"},
                            {m_ui->heatThresholdControl, 1, 255, 1, ""},
                            {m_ui->areaThresholdControl, 1, 10000, 1, ""},
                            {m_ui->heatingFactorControl, 1, 100, 1, ""},
                            {m_ui->coolingFactorControl, 1, 100, 1, ""}};
    for (const Setup& s : setups) {
        s.control->SetName(QString());
        s.control->SetDecimals(s.decimals);
        s.control->SetRange(s.minimum, s.maximum);
        s.control->SetUnit(QString::fromLatin1(s.unit));
    }
    connect(m_ui->kernelSizeControl, &EditableDoubleSlider::IntValueChanged, this,
            &LeakageDetectionControl::_SendDetectionParameters);
    for (EditableDoubleSlider* c : {m_ui->heatThresholdControl, m_ui->areaThresholdControl,
                                    m_ui->heatingFactorControl, m_ui->coolingFactorControl})
        connect(c, &EditableDoubleSlider::ValueChanged, this, &LeakageDetectionControl::_SendDetectionParameters);

    if (const auto ports = Serial2::GetAvailablePorts())
        for (const std::string& port : *ports) {
            const QString name = QString::fromStdString(port);
            m_ui->choosePortComboBox->addItem(name, name);
        }
    for (const int rate : Serial2::GetStandardBaudRates())
        m_ui->chooseBaudRateComboBox->addItem(QString::number(rate), rate);
    // Nothing is current until the facade reports a port and a rate, or the user picks them.
    m_ui->choosePortComboBox->setCurrentIndex(-1);
    m_ui->chooseBaudRateComboBox->setCurrentIndex(-1);
    auto pick = QOverload<int>::of(&QComboBox::currentIndexChanged);
    connect(m_ui->choosePortComboBox, pick, this, &LeakageDetectionControl::_UpdateSerialConnect);
    connect(m_ui->chooseBaudRateComboBox, pick, this, &LeakageDetectionControl::_UpdateSerialConnect);
    _SetLinked(false);

    connect(m_ui->serialConnectPushButton, &QPushButton::clicked, this,
            &LeakageDetectionControl::_OnSerialConnectClicked);
    connect(m_ui->ethernetConnectPushButton, &QPushButton::clicked, this,
            &LeakageDetectionControl::_OnEthernetConnectClicked);
    connect(m_ui->commandServiceStartPushButton, &QPushButton::clicked, this,
            &LeakageDetectionControl::_OnCommandServiceClicked);
    SetIPv4Field(m_ui->ipAddressLineEdit);
    m_ui->portNumberLineEdit->setInputMask(QStringLiteral("00000"));
}

void LeakageDetectionControl::SetDetectionVeduru(const std::shared_ptr<DetectionVeduru>& detection)
{
    m_detection = detection;
    m_closed = false;
    if (!detection) {
        _SetLinked(false);
        return;
    }
    _Refresh();
    detection->ShowLeakageHeatMap(true);
    if (detection->signalEmitter)
        connect(detection->signalEmitter, &IVeduruSignals::DetectionChanged, this,
                &LeakageDetectionControl::_OnDetectionChanged);
}

bool LeakageDetectionControl::ParsePort(const QString& text, int* port)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    if (!ok || unsigned(value) > 65535u)
        return false;
    if (port)
        *port = value;
    return true;
}

void LeakageDetectionControl::_OnDetectionChanged(DetectionHint hint)
{
    if (hint.Has(DetectionHint::Closed)) {
        // The sonar behind the detection part is gone: nothing here acts any more.
        m_closed = true;
        _SetLinked(false);
    } else if (hint.Has(DetectionHint::AllChanged)) {
        _Refresh();
    }
}

void LeakageDetectionControl::_SetLinked(bool linked)
{
    m_linked = linked;
    for (QWidget* w : std::initializer_list<QWidget*>{
             m_ui->enableCheckBox, m_ui->kernelSizeControl, m_ui->heatThresholdControl, m_ui->areaThresholdControl,
             m_ui->heatingFactorControl, m_ui->coolingFactorControl, m_ui->choosePortComboBox,
             m_ui->chooseBaudRateComboBox, m_ui->ipAddressLineEdit, m_ui->portNumberLineEdit,
             m_ui->ethernetConnectPushButton, m_ui->commandServiceSetupGroupBox})
        w->setEnabled(linked);
    _UpdateSerialConnect();
}

void LeakageDetectionControl::_UpdateSerialConnect()
{
    // Connect needs a port and a rate; Disconnect is always offered while connected.
    const bool chosen =
        m_ui->choosePortComboBox->currentIndex() >= 0 && m_ui->chooseBaudRateComboBox->currentIndex() >= 0;
    m_ui->serialConnectPushButton->setEnabled(
        m_linked && (m_ui->serialConnectPushButton->text() == kDisconnect || chosen));
}

void LeakageDetectionControl::_Refresh()
{
    const auto detection = m_detection.lock();
    if (!detection || m_closed) {
        _SetLinked(false);
        return;
    }
    const DetectionSettings d = detection->GetDetectionSettings();
    // No action runs while the controls are set.
    std::vector<std::unique_ptr<QSignalBlocker>> blocked;
    for (QObject* control : std::initializer_list<QObject*>{
             m_ui->enableCheckBox, m_ui->kernelSizeControl, m_ui->heatThresholdControl, m_ui->areaThresholdControl,
             m_ui->heatingFactorControl, m_ui->coolingFactorControl, m_ui->choosePortComboBox,
             m_ui->chooseBaudRateComboBox, m_ui->serialConnectPushButton, m_ui->ipAddressLineEdit,
             m_ui->portNumberLineEdit, m_ui->ethernetConnectPushButton, m_ui->commandServiceSetupGroupBox,
             m_ui->commandPortLineEdit, m_ui->imagePortLineEdit, m_ui->commandServiceStartPushButton})
        blocked.push_back(std::make_unique<QSignalBlocker>(control));

    m_ui->enableCheckBox->setChecked(d.leakageDetection);
    m_ui->kernelSizeControl->SetValue(d.leakageValues.kernel_size);
    m_ui->heatThresholdControl->SetValue(d.leakageValues.heat_thresh);
    m_ui->areaThresholdControl->SetValue(d.leakageValues.size_thresh);
    m_ui->heatingFactorControl->SetValue(d.leakageValues.heating_factor);
    m_ui->coolingFactorControl->SetValue(d.leakageValues.cooling_factor);
    SelectText(m_ui->choosePortComboBox, QString::fromStdString(d.serialPort));
    SelectText(m_ui->chooseBaudRateComboBox, QString::number(d.serialBaud));
    m_ui->serialConnectPushButton->setText(d.serialMessenger != 0 ? kDisconnect : kConnect);
    SetIPv4Text(m_ui->ipAddressLineEdit, QHostAddress(quint32(d.ethernetAddress)).toString());
    m_ui->portNumberLineEdit->setText(QString::number(d.ethernetPort));
    m_ui->ethernetConnectPushButton->setText(d.ethernetMessenger != 0 ? kDisconnect : kConnect);
    m_ui->commandPortLineEdit->setText(QString::number(d.commandPort));
    m_ui->imagePortLineEdit->setText(QString::number(d.imagePort));
    m_ui->commandPortLineEdit->setEnabled(!d.commandService);
    m_ui->imagePortLineEdit->setEnabled(!d.commandService);
    m_ui->commandServiceStartPushButton->setText(d.commandService ? kStop : kStart);
    _SetLinked(true);
    // The command service needs a live head.
    m_ui->commandServiceSetupGroupBox->setEnabled(d.machineCreated);
}

void LeakageDetectionControl::_OnEnableToggled(bool checked)
{
    if (const auto detection = m_detection.lock())
        detection->EnableLeakageDetection(checked);
}

void LeakageDetectionControl::_SendDetectionParameters()
{
    const auto detection = m_detection.lock();
    if (!detection)
        return;
    LeakageDetectionParameters p;
    p.kernel_size = m_ui->kernelSizeControl->GetIntValue();
    p.heat_thresh = m_ui->heatThresholdControl->GetValue();
    p.size_thresh = m_ui->areaThresholdControl->GetValue();
    p.heating_factor = m_ui->heatingFactorControl->GetValue();
    p.cooling_factor = m_ui->coolingFactorControl->GetValue();
    detection->SetLeakageDetectionPars(p);
}

void LeakageDetectionControl::_OnSerialConnectClicked()
{
    const auto detection = m_detection.lock();
    if (!detection)
        return;
    const QString text = m_ui->serialConnectPushButton->text();
    if (text == kConnect) {
        bool ok = false;
        const int baud = m_ui->chooseBaudRateComboBox->currentText().toInt(&ok, 10);
        if (!ok || m_ui->choosePortComboBox->currentIndex() < 0)
            return;
        detection->SetSerialParams(m_ui->choosePortComboBox->currentText().toStdString(), baud);
        detection->EnableSerialMessenger(true);
    } else if (text == kDisconnect) {
        detection->EnableSerialMessenger(false);
    }
}

void LeakageDetectionControl::_OnEthernetConnectClicked()
{
    const auto detection = m_detection.lock();
    if (!detection)
        return;
    const QString text = m_ui->ethernetConnectPushButton->text();
    if (text == kConnect) {
        try {
            uint32_t address = 0;
            if (!ParseIPv4Address(m_ui->ipAddressLineEdit->text(), &address))
                address = 0;
            int port = 0;
            if (address == 0 || !ParsePort(m_ui->portNumberLineEdit->text(), &port))
                return;
            detection->SetEthernetParams(address, port);
            detection->EnableEthernetMessenger(true);
        } catch (const std::exception& e) {
            LeakageDetectionControlLog().warn("Ethernet connect: %s", e.what());
        }
    } else if (text == kDisconnect) {
        detection->EnableEthernetMessenger(false);
    }
}

void LeakageDetectionControl::_OnCommandServiceClicked()
{
    const auto detection = m_detection.lock();
    if (!detection)
        return;
    const QString text = m_ui->commandServiceStartPushButton->text();
    if (text == kStart) {
        int commandPort = 0;
        int imagePort = 0;
        if (!ParsePort(m_ui->commandPortLineEdit->text(), &commandPort) ||
            !ParsePort(m_ui->imagePortLineEdit->text(), &imagePort))
            return;
        detection->SetCommandServiceParams(commandPort, imagePort);
        detection->StartCommandService(true);
    } else if (text == kStop) {
        detection->StartCommandService(false);
    }
}

}  // namespace zelk_gui_facade

#include "moc_LeakageDetectionControl.cpp"
