/*
 * Shows a small panel whose button opens and hides the rotator terminal. The terminal is built
 * with the panel and stays alive while hidden, so its link and settings do not depend on whether
 * it can be seen.
 */
#include "SettingsPanelControls/PeripheralControl/gui/PeripheralToolPanel.h"

#include "SettingsPanelControls/PeripheralControl/gui/RotatorTerminal.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace zelk_gui_facade {

// The dialog flag makes the terminal a window of its own although the panel is its parent.
PeripheralToolPanel::PeripheralToolPanel(QWidget* parent)
    : QWidget(parent), m_terminal(new RotatorTerminal(this, Qt::Dialog | Qt::WindowStaysOnTopHint))
{
    setObjectName(QStringLiteral("PeripheralToolPanel"));
    setWindowTitle(QStringLiteral("Form"));
    resize(134, 50);
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setHorizontalSpacing(2);
    grid->setVerticalSpacing(0);
    m_comPortLabel = new QLabel(QStringLiteral("Comport not connected"), this);
    m_comPortLabel->setObjectName(QStringLiteral("comPortLabel"));
    m_comPortLabel->setMinimumSize(100, 20);
    grid->addWidget(m_comPortLabel, 0, 0);
    m_terminalLaunchButton = new QPushButton(QStringLiteral("Open Rotator Controller"), this);
    m_terminalLaunchButton->setObjectName(QStringLiteral("terminalLaunchButton"));
    m_terminalLaunchButton->setMinimumHeight(20);
    m_terminalLaunchButton->setMaximumHeight(22);
    grid->addWidget(m_terminalLaunchButton, 1, 0);
    connect(m_terminal, &RotatorTerminal::ConnectionChanged, this, &PeripheralToolPanel::_RotorConnected);
    connect(m_terminalLaunchButton, &QPushButton::clicked, this, &PeripheralToolPanel::_LaunchCommandTerminal);
}

// Deleting the terminal here, and not leaving it to the QWidget destructor, means the panel is
// still whole if the terminal signals a change of connection while it shuts down.
PeripheralToolPanel::~PeripheralToolPanel()
{
    // The terminal saves its settings as it goes.
    delete m_terminal;
}

void PeripheralToolPanel::SetVeduru(const std::shared_ptr<IFWDVeduru>&) {}

void PeripheralToolPanel::_RotorConnected(bool) {}

// One button serves both ways: the present visibility decides, so a terminal hidden by its own
// close button opens again here.
void PeripheralToolPanel::_LaunchCommandTerminal()
{
    if (m_terminal->isHidden())
        m_terminal->show();
    else
        m_terminal->hide();
}

}  // namespace zelk_gui_facade

#include "moc_PeripheralToolPanel.cpp"
