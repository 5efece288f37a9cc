/*
 * Puts the program's identity and a sonar's reported values into one read-only text, with the
 * firmware version in a label beside the buttons. The view holds a placeholder until
 * SetConnectionStatus is first called; each call rebuilds the whole text and then updates the
 * label if the status carries firmware data. The copy button takes the text as shown, and the
 * upgrade button just emits a signal with the shared id, leaving the work to whoever is connected.
 */
#include "Dialogs/ConnectionDialog/VersionWidget.h"

#include "services/BuildRevision.h"
#include "services/static/Branding.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpacerItem>
#include <QVBoxLayout>

#include <log4cpp/Category.hh>

namespace zelk_gui_facade {

namespace {
log4cpp::Category& VersionWidgetLog() { return log4cpp::Category::getInstance("VersionWidget"); }
}  // namespace

// The id may be null. The text then consists of the program block alone, and the upgrade button
// logs an error instead of emitting.
VersionWidget::VersionWidget(QWidget* parent, std::shared_ptr<const CD::Id> id) : QWidget(parent), _id(std::move(id))
{
    setWindowTitle(QStringLiteral("Form"));
    resize(450, 240);
    QFont font(QStringLiteral("Segoe UI"), 9);
    auto* layout = new QVBoxLayout(this);
    layout->setObjectName(QStringLiteral("verticalLayout"));

    m_versionText = new QPlainTextEdit(this);
    m_versionText->setObjectName(QStringLiteral("versionText"));
    m_versionText->setFont(font);
    m_versionText->setMinimumSize(393, 140);
    m_versionText->setReadOnly(true);
    // Long lines wrap at the view's width: every line reads whole without a sideways scroll.
    m_versionText->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_versionText->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_versionText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_versionText->setBackgroundVisible(true);
    m_versionText->setPlainText(QStringLiteral("Empty"));
    layout->addWidget(m_versionText);

    auto* row = new QHBoxLayout;
    row->setObjectName(QStringLiteral("horizontalLayout_11"));
    int top = 0;
    // Keeps the style's top margin and sets the other three to zero, so the row lines up with the
    // text view's edges. Null pointers skip the margins that aren't wanted.
    row->getContentsMargins(nullptr, &top, nullptr, nullptr);
    row->setContentsMargins(0, top, 0, 0);
    // Each button joins the row as it is made, so the order of the calls is the order on screen.
    auto makeButton = [&](const char* name, const char* text) {
        auto* button = new QPushButton(QString::fromLatin1(text), this);
        button->setObjectName(QString::fromLatin1(name));
        button->setFont(font);
        button->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
        button->setMinimumHeight(27);
        row->addWidget(button);
        return button;
    };
    m_copyVersionButton = makeButton("copyVersionButton", "Copy to Clipboard");
    m_updateButton = makeButton("updateButton", "Upgrade Firmware");
    // The spacer takes the spare width and pushes the firmware label to the right end.
    row->addItem(new QSpacerItem(15, 20, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    m_firmwareLabel = new QLabel(QStringLiteral("Sonar's FW Version: Unknown"), this);
    m_firmwareLabel->setObjectName(QStringLiteral("firmwareLabel"));
    m_firmwareLabel->setFont(font);
    // The label later shows a version taken from the connection status; as plain text, any markup
    // in it appears literally.
    m_firmwareLabel->setTextFormat(Qt::PlainText);
    m_firmwareLabel->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    m_firmwareLabel->setStyleSheet(QStringLiteral(" .QLabel{color:white;} "));
    m_firmwareLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_firmwareLabel->setWordWrap(false);
    m_firmwareLabel->setMargin(3);
    row->addWidget(m_firmwareLabel);
    layout->addLayout(row);

    connect(m_copyVersionButton, &QPushButton::clicked, this, &VersionWidget::_CopyToClipboard);
    connect(m_updateButton, &QPushButton::clicked, this, &VersionWidget::_OnUpdateFirmware);
}

QString VersionWidget::ProgramText()
{
    // The four values go into a single arg() call, which replaces all markers in one pass. With
    // chained calls, a "%2" inside a value would be taken for a marker.
    return QStringLiteral("%1:\n  Part Number: %2\n  Version:  %3\n  Revision: %4")
        .arg(Branding::GetApplicationName(), QString::fromStdString(GetSoftwarePartNumber()),
             QString::fromStdString(GetSoftwareVersion()), QString::fromStdString(GetShortCommitHash()));
}

QString VersionWidget::SonarText(const SonarInfo& sonar)
{
    QString text = QStringLiteral("Sonar: \n  ");
    // Values a=1 and b=2 give "Sonar: \n  a : 1\n  b : 2\n  ", so the text ends with a line break
    // and two spaces.
    for (const auto& entry : sonar.values) text += entry.first + QStringLiteral(" : ") + entry.second + QStringLiteral("\n  ");
    return text;
}

void VersionWidget::SetConnectionStatus(std::shared_ptr<ConnectionStatus> status)
{
    // The text is refreshed even for a null status, while the label then keeps what it showed
    // before.
    _UpdateVersionText();
    if (status) _ShowFirmwareVersion(*status);
}

void VersionWidget::_UpdateVersionText()
{
    QString text = ProgramText();
    if (_id && _id->sonarInfo) text += QStringLiteral("\n\n") + SonarText(*_id->sonarInfo);
    m_versionText->setPlainText(text);
}

void VersionWidget::_ShowFirmwareVersion(const ConnectionStatus& status)
{
    // A status without firmware data leaves the label unchanged, be it "Unknown" or an earlier
    // version.
    if (status.dspFirmware)
        m_firmwareLabel->setText(QStringLiteral("Firmware Version on Sonar: %1").arg(status.dspFirmware->actual));
}

void VersionWidget::_CopyToClipboard() { QApplication::clipboard()->setText(m_versionText->toPlainText()); }

void VersionWidget::_OnUpdateFirmware()
{
    if (!_id) {
        VersionWidgetLog().error("zelk_gui_facade::VersionWidget::_OnUpdateFirmware_id is nullptr");
        return;
    }
    emit UpdateFirmware(_id);
}

}  // namespace zelk_gui_facade

#include "moc_VersionWidget.cpp"
