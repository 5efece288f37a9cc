#include "SettingsPanelControls/Detection/HeatMapViewer.h"

#include "SettingsPanelControls/Detection/LeakageDetectionControl.h"
#include "CustomControls/ToolWindow.h"
#include "facade/api/DetectionVeduru.h"
#include "views/ScalingGraphicsView.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QResizeEvent>
#include <QVBoxLayout>

using namespace zelk_gui_facade;

HeatMapViewer::HeatMapViewer(QWidget* parent) : QWidget(parent, Qt::Window)
{
    m_scene = new QGraphicsScene(this);
    // Dark as the rest of the program until the first heat map covers it.
    m_scene->setBackgroundBrush(QBrush(Qt::black, Qt::SolidPattern));
    m_picture = m_scene->addPixmap(QPixmap());
    m_view = new ScalingGraphicsView(m_scene, this);
    m_view->setObjectName(QStringLiteral("Heat Maps Scaling Graphics View"));
    // Room for the heat map and its caption beside the controls at the window's smallest.
    m_view->setMinimumSize(320, 240);
    m_controls = new LeakageDetectionControl(this);

    m_caption = new QLabel(m_view);
    m_caption->hide();  // shown with the first heat map's text
    m_caption->setTextFormat(Qt::PlainText);
    QFont font = m_caption->font();
    font.setPointSize(9);
    m_caption->setFont(font);
    m_caption->setMargin(10);
    // A dark plate under the caption: white on the grey backdrop alone is too faint.
    m_caption->setStyleSheet(QStringLiteral("QLabel{ color: white; background-color: rgba(0, 0, 0, 170); }"));
    auto* over = new QVBoxLayout(m_view);
    over->addStretch(1);
    // The window's Close button at the bottom right of the picture, beside the caption: under the
    // controls it would make the window taller than it opens.
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_caption, 1, Qt::AlignBottom);
    auto* closeRow = new QVBoxLayout;
    tool_window::AddCloseButton(this, closeRow);
    bottom->addLayout(closeRow);
    over->addLayout(bottom);

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_controls);
    layout->addWidget(m_view, 1);
    tool_window::Manage(this);

    setWindowTitle(QStringLiteral("Leakage Detection Heat Map"));
    // A window of its own: the program's dark base behind the light text of its controls.
    setObjectName(QStringLiteral("HeatMapViewer"));
    setStyleSheet(QStringLiteral("QWidget#HeatMapViewer { background-color: #333333; }"));
    resize(800, 550);
    show();
    setAttribute(Qt::WA_DeleteOnClose);
}

HeatMapViewer::~HeatMapViewer() = default;

void HeatMapViewer::SetDetectionVeduru(const std::shared_ptr<DetectionVeduru>& detection)
{
    m_detection = detection;
    m_controls->SetDetectionVeduru(detection);
    if (detection && detection->signalEmitter)
        connect(detection->signalEmitter, &IVeduruSignals::DetectionChanged, this,
                &HeatMapViewer::_OnDetectionChanged);
}

int HeatMapViewer::GetSonarId() const
{
    const auto detection = m_detection.lock();
    return detection ? detection->GetProtegeId() : 0;
}

void HeatMapViewer::_OnDetectionChanged(DetectionHint hint)
{
    if (hint.Has(DetectionHint::HeatMapChanged))
        _Refresh();
    if (hint.Has(DetectionHint::Closed)) {
        close();
        deleteLater();
    }
}

void HeatMapViewer::_Refresh()
{
    const auto detection = m_detection.lock();
    if (!detection)
        return;
    const DetectionSettings d = detection->GetDetectionSettings();
    // No picture yet (or a failed one): keep what is shown.
    if (d.image.isNull())
        return;
    m_caption->setText(d.text);
    m_caption->setVisible(!d.text.isEmpty());
    const QPixmap pixmap = QPixmap::fromImage(d.image);
    m_picture->setPixmap(pixmap);
    m_view->setPreTransformRect(QRectF(0, 0, pixmap.width(), pixmap.height()));
}

void HeatMapViewer::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const QSize size = event->size() - QSize(m_controls->width(), 0);
    if (size.isValid())
        m_view->resize(size);
}

#include "moc_HeatMapViewer.cpp"
