#include "RecordingSessionSettings/RecordingSessionSettingsView.h"

#include <QApplication>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace zelk_gui_facade {

namespace {

QString Tr(const char* text) { return QApplication::translate("RecordingSessionSettingsView", text); }

}  // namespace

RecordingSessionSettingsView::RecordingSessionSettingsView(QWidget* parent) : QWidget(parent)
{
    if (objectName().isEmpty()) setObjectName(QStringLiteral("RecordingSessionSettingsView"));
    setWindowTitle(Tr("Form"));
    resize(155, 50);

    m_gridLayout = new QGridLayout(this);
    m_gridLayout->setObjectName(QStringLiteral("gridLayout"));
    m_gridLayout->setContentsMargins(5, 5, 5, 5);
    m_gridLayout->setHorizontalSpacing(2);
    m_gridLayout->setVerticalSpacing(0);
    m_gridLayout->setColumnStretch(1, 1);

    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("label"));
    m_label->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_label->setMinimumSize(85, 20);
    m_label->setMaximumHeight(20);
    m_label->setText(Tr("Current Session:  "));
    m_gridLayout->addWidget(m_label, 0, 0);

    m_currentSessionLabel = new QLabel(this);
    m_currentSessionLabel->setObjectName(QStringLiteral("pCurrentSessionLabel"));
    m_currentSessionLabel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_currentSessionLabel->setMinimumHeight(20);
    m_currentSessionLabel->setMaximumHeight(20);
    m_currentSessionLabel->setFocusPolicy(Qt::NoFocus);
    m_currentSessionLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    m_currentSessionLabel->setTextFormat(Qt::PlainText);
    m_currentSessionLabel->setText(Tr("No Name"));
    m_currentSessionLabel->setToolTip(QString());
    m_gridLayout->addWidget(m_currentSessionLabel, 0, 1);

    m_updateSessionButton = new QPushButton(this);
    m_updateSessionButton->setObjectName(QStringLiteral("pUpdateSessionButton"));
    m_updateSessionButton->setMinimumHeight(20);
    m_updateSessionButton->setMaximumHeight(22);
    m_updateSessionButton->setText(Tr("Update Current Session Info"));
    m_gridLayout->addWidget(m_updateSessionButton, 1, 0, 1, 2);

    setEnabled(false);
}

RecordingSessionSettingsView::~RecordingSessionSettingsView() = default;

void RecordingSessionSettingsView::SetVeduru(std::shared_ptr<IFWDVeduru>) {}

}  // namespace zelk_gui_facade
