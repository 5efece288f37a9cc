/*
 * Lets the user turn the TSS1 input on or off and pick its port and baud rate, then hands the
 * choice to the IINSVeduru. The constructor fills the controls from the current connection info,
 * and their change signals keep the OK button in step. Accepting the dialog runs _Apply, which
 * reads the connection info again and starts or stops the input only where that changes something.
 * The port list comes from a replaceable function shared by the whole process.
 */
#include "navigation/gui/Tss1SetupDialog.h"

#include "CustomControls/StyleSheets.h"
#include "facade/api/IINSVeduru.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QSerialPortInfo>

namespace zelk_gui_facade {

namespace {

Tss1SetupDialog::PortList QtPorts()
{
    Tss1SetupDialog::PortList ports;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts())
        ports.append({info.portName(), info.description()});
    return ports;
}

Tss1SetupDialog::PortLister& Lister()
{
    // Built on first use and kept for the life of the process, so a replaced lister stays in force
    // for later dialogs until it is set again.
    static Tss1SetupDialog::PortLister lister = QtPorts;
    return lister;
}

}  // namespace

void Tss1SetupDialog::SetPortLister(PortLister lister)
{
    // An empty function restores the Qt list, so AvailablePorts does not end up calling an empty
    // std::function, which would throw.
    Lister() = lister ? std::move(lister) : PortLister(QtPorts);
}

Tss1SetupDialog::PortList Tss1SetupDialog::AvailablePorts()
{
    return Lister()();
}

int Tss1SetupDialog::PortNumber(const QString& name)
{
    // The whole name must match: "COM12" gives 12 and "ttyS0" gives 0, while "ttyUSB0" gives -1.
    // The limit of six digits keeps the number within an int.
    static const QRegularExpression pattern(QStringLiteral("^(?:COM|ttyS)(?<number>\\d{1,6})$"));
    const QRegularExpressionMatch m = pattern.match(name);
    if (!m.hasMatch())
        return -1;
    bool ok = false;
    const int n = m.captured(QStringLiteral("number")).toInt(&ok);
    return ok ? n : -1;
}

Tss1SetupDialog::Tss1SetupDialog(std::shared_ptr<IINSVeduru> i, QWidget* parent) : QDialog(parent), ins(std::move(i))
{
    setObjectName(QStringLiteral("Tss1SetupDialog"));
    setWindowTitle(QStringLiteral("TSS1 Set-up"));
    resize(297, 161);
    auto* grid = new QGridLayout(this);
    auto* form = new QFormLayout;
    useCheckBox = new QCheckBox(this);
    useCheckBox->setObjectName(QStringLiteral("useTss1CheckBox"));
    portComboBox = new QComboBox(this);
    portComboBox->setObjectName(QStringLiteral("portComboBox"));
    baudRateComboBox = new QComboBox(this);
    baudRateComboBox->setObjectName(QStringLiteral("baudRateComboBox"));
    form->addRow(new QLabel(QStringLiteral("Use TSS1"), this), useCheckBox);
    form->addRow(new QLabel(QStringLiteral("Select COM port"), this), portComboBox);
    form->addRow(new QLabel(QStringLiteral("Baud Rate"), this), baudRateComboBox);
    grid->addLayout(form, 0, 0);
    buttonBox = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, Qt::Horizontal, this);
    buttonBox->setObjectName(QStringLiteral("buttonBox"));
    grid->addWidget(buttonBox, 1, 0);
    connect(buttonBox, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttonBox, &QDialogButtonBox::rejected, this, &QDialog::reject);
    setStyleSheet(StyleSheets::DialogStyle());
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);

    const INSConnectionInfo state = ins ? ins->GetConnectionInfo() : INSConnectionInfo();
    const bool inUse = state.tss1Active != 0;

    // Only ports the TSS1 input can open are offered.
    for (const auto& port : AvailablePorts()) {
        if (PortNumber(port.first) >= 0)
            portComboBox->addItem(port.first, port.second);
    }
    portComboBox->setCurrentIndex(-1);
    // Sorting compares text, so COM10 comes before COM2. It has to precede the lookup of the saved
    // port below, which yields a row index.
    portComboBox->model()->sort(0, Qt::AscendingOrder);
    for (const char* rate : {"9600", "19200", "38400", "57600", "115200"})
        baudRateComboBox->addItem(QString::fromLatin1(rate));

    // Set directly because setChecked(false) on a box that is already clear emits no toggled
    // signal, so the slot below would not run for an input that is off.
    portComboBox->setEnabled(inUse);
    baudRateComboBox->setEnabled(inUse);
    connect(useCheckBox, &QCheckBox::toggled, this, [this](bool on) {
        portComboBox->setEnabled(on);
        baudRateComboBox->setEnabled(on);
        _UpdateOkButton();
    });
    connect(portComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this, [this](int) {
        _UpdateOkButton();
    });
    connect(baudRateComboBox, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            [this](int) { _UpdateOkButton(); });
    // Cancel emits rejected instead, so it leaves the input as it is.
    connect(this, &QDialog::accepted, this, &Tss1SetupDialog::_Apply);

    useCheckBox->setChecked(inUse);
    // Nothing saved yet reads as port 0: that is no choice, not ttyS0.
    const bool neverStarted = !inUse && state.tss1Port == 0 && state.tss1BaudRate == 0;
    int portIndex = -1;
    if (!neverStarted) {
        // The connection info holds a bare number, so port 3 is looked up as "COM3" and then as
        // "ttyS3". A port that is no longer present leaves the index at -1, and OK then waits for
        // a new choice while the box is ticked.
        portIndex = portComboBox->findText(QStringLiteral("COM%1").arg(state.tss1Port),
                                           Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (portIndex < 0)
            portIndex = portComboBox->findText(QStringLiteral("ttyS%1").arg(state.tss1Port),
                                               Qt::MatchExactly | Qt::MatchCaseSensitive);
    }
    portComboBox->setCurrentIndex(portIndex);
    // A rate that is not in the list, 0 included, gives -1 and so no selection.
    baudRateComboBox->setCurrentIndex(
        baudRateComboBox->findText(QString::number(state.tss1BaudRate), Qt::MatchExactly | Qt::MatchCaseSensitive));
    _UpdateOkButton();
}

Tss1SetupDialog::~Tss1SetupDialog() = default;

void Tss1SetupDialog::_UpdateOkButton()
{
    // Starting needs a port and a baud rate.
    const bool complete = !useCheckBox->isChecked() ||
                          (portComboBox->currentIndex() >= 0 && baudRateComboBox->currentIndex() >= 0);
    buttonBox->button(QDialogButtonBox::Ok)->setEnabled(complete);
}

void Tss1SetupDialog::_Apply()
{
    if (!ins)
        return;
    const bool wanted = useCheckBox->isChecked();
    const QString portText = portComboBox->currentIndex() >= 0 ? portComboBox->currentText() : QString();
    const int baudRate = baudRateComboBox->currentIndex() >= 0 ? baudRateComboBox->currentText().toInt() : 0;
    // Read afresh, since the connection may have changed while the dialog was open.
    const INSConnectionInfo state = ins->GetConnectionInfo();
    const bool inUse = state.tss1Active != 0;
    const int port = PortNumber(portText);
    if (!wanted) {
        // Stopping an input that does not run would only rebuild the working POS link.
        if (inUse)
            ins->StopTss1();
        return;
    }
    // Port 0 is a real choice here (ttyS0), so the test refuses negative numbers only.
    if (port < 0 || baudRate <= 0)
        return;
    if (inUse && port == state.tss1Port && baudRate == state.tss1BaudRate)
        return;
    ins->StartTss1(port, baudRate);
}

}  // namespace zelk_gui_facade
