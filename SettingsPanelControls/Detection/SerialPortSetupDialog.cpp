#include "SettingsPanelControls/Detection/SerialPortSetupDialog.h"

#include "ui_SerialPortSetupDialog.h"

#include "imaging/Serial2.h"
#include "services/SettingsStore.h"

#include <QSignalBlocker>

#include <log4cpp/Category.hh>

namespace {

const QString kStore = QStringLiteral("Leakage");

}  // namespace

SerialPortSetupDialog::SerialPortSetupDialog(Serial2* serial, QWidget* parent)
    : QDialog(parent, Qt::WindowTitleHint), m_ui(std::make_unique<Ui::SerialPortSetupDialog>()), m_serial(serial)
{
    m_ui->setupUi(this);
    if (const auto ports = Serial2::GetAvailablePorts())
        for (const std::string& port : *ports) {
            const QString name = QString::fromStdString(port);
            m_ui->portsComboBox->addItem(name, name);
        }
    for (const int rate : Serial2::GetStandardBaudRates())
        m_ui->ratesComboBox->addItem(QString::number(rate), rate);

    connect(m_ui->portsComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (m_serial && index >= 0)
            m_serial->SetPortName(m_ui->portsComboBox->itemText(index).toStdString());
    }, Qt::DirectConnection);
    connect(m_ui->ratesComboBox, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int index) {
        if (m_serial && index >= 0)
            m_serial->SetBaudRate(m_ui->ratesComboBox->itemData(index).toInt());
    }, Qt::DirectConnection);
    connect(m_ui->pushButton, &QPushButton::clicked, this, &QDialog::accept);

    SettingsPtr store = OpenSettings(kStore);
    store->beginGroup(QStringLiteral("serial"));
    const int rate = store->value(QStringLiteral("baud_rate"), 9600).toInt();
    const QString port = store->value(QStringLiteral("port_name"), QStringLiteral("COM4")).toString();
    store->endGroup();

    // The Serial2 takes the stored values whether or not the platform lists them; a box
    // without a matching entry stays unselected and hands it nothing.
    if (m_serial) {
        m_serial->SetBaudRate(rate);
        m_serial->SetPortName(port.toStdString());
    }
    const QSignalBlocker rates(m_ui->ratesComboBox);
    const QSignalBlocker ports(m_ui->portsComboBox);
    m_ui->ratesComboBox->setCurrentIndex(m_ui->ratesComboBox->findData(rate));
    m_ui->portsComboBox->setCurrentIndex(
        m_ui->portsComboBox->findText(port, Qt::MatchExactly | Qt::MatchCaseSensitive));
}

SerialPortSetupDialog::~SerialPortSetupDialog()
{
    if (!m_serial)
        return;
    SettingsPtr store = OpenSettings(kStore);
    store->beginGroup(QStringLiteral("serial"));
    store->setValue(QStringLiteral("port_name"), QString::fromStdString(m_serial->GetPortName()));
    store->setValue(QStringLiteral("baud_rate"), m_serial->GetBaudRate());
    store->endGroup();
    store->sync();
    if (store->status() != QSettings::NoError)
        log4cpp::Category::getInstance("SerialPortSetupDialog")
            .error("could not store the serial port settings in \"%s\"", store->fileName().toStdString().c_str());
}

#include "moc_SerialPortSetupDialog.cpp"
