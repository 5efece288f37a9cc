#include "SettingsPanelControls/Detection/MotionDetectPanel.h"

#include "SettingsPanelControls/Detection/HeatMapViewer.h"
#include "facade/api/DetectionVeduru.h"
#include "facade/api/VeduruInterfaces.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QSignalBlocker>

#include <algorithm>

namespace zelk_gui_facade {

namespace {

QLabel* MakeLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setMargin(4);
    label->setIndent(0);
    return label;
}

}  // namespace

MotionDetectPanel::MotionDetectPanel(QWidget* parent) : QWidget(parent)
{
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(5, 5, 5, 5);
    grid->setHorizontalSpacing(2);
    m_leakageBox = new QCheckBox(this);
    m_motionBox = new QCheckBox(this);
    m_subWedgeBox = new QCheckBox(this);
    m_controlsButton = new QPushButton(QStringLiteral("Leakage Detection Controls"), this);
    grid->addWidget(MakeLabel(QStringLiteral("Leakage Detection"), this), 0, 0);
    grid->addWidget(m_leakageBox, 0, 1, Qt::AlignHCenter);
    grid->addWidget(MakeLabel(QStringLiteral("Motion Detection"), this), 1, 0);
    grid->addWidget(m_motionBox, 1, 1, Qt::AlignHCenter);
    grid->addWidget(MakeLabel(QStringLiteral("Sub-Wedge"), this), 2, 0);
    grid->addWidget(m_subWedgeBox, 2, 1, Qt::AlignHCenter);
    grid->addWidget(m_controlsButton, 3, 0, 1, 2);

    connect(m_motionBox, &QCheckBox::clicked, this, &MotionDetectPanel::_OnMotionDetectionCheckBoxClicked);
    connect(m_subWedgeBox, &QCheckBox::clicked, this, &MotionDetectPanel::_OnSubWedgeCheckBoxClicked);
    connect(m_leakageBox, &QCheckBox::clicked, this, &MotionDetectPanel::_OnLeakageDetectionCheckBoxClicked);
    connect(m_controlsButton, &QPushButton::clicked, this, &MotionDetectPanel::_OpenCloseLeakageDetectionWidget);
    setEnabled(false);
}

MotionDetectPanel::~MotionDetectPanel() = default;

void MotionDetectPanel::SetVeduru(const std::shared_ptr<IDetectionVeduru>& veduru)
{
    m_veduru = veduru;
    const std::shared_ptr<DetectionVeduru> detection = veduru ? veduru->GetDetection() : nullptr;
    m_detection = detection;
    if (detection && detection->signalEmitter)
        connect(detection->signalEmitter, &IVeduruSignals::DetectionChanged, this,
                &MotionDetectPanel::_OnDetectionChanged);
}

void MotionDetectPanel::_OnDetectionChanged(DetectionHint hint)
{
    if (hint.Has(DetectionHint::AllChanged))
        _Refresh();
}

void MotionDetectPanel::_Refresh()
{
    const auto detection = m_detection.lock();
    if (!detection)
        return;
    const DetectionSettings d = detection->GetDetectionSettings();
    setEnabled(d.enabled);
    const std::pair<QCheckBox*, bool> boxes[] = {
        {m_motionBox, d.motionFlag}, {m_leakageBox, d.leakageDetection}, {m_subWedgeBox, d.subWedgeFlag}};
    for (const auto& box : boxes) {
        if (!box.first)
            continue;
        const QSignalBlocker block(box.first);
        box.first->setChecked(box.second);
    }
}

void MotionDetectPanel::_OnMotionDetectionCheckBoxClicked(bool checked)
{
    if (const auto detection = m_detection.lock())
        detection->EnableMotionDetection(checked);
}

void MotionDetectPanel::_OnSubWedgeCheckBoxClicked(bool checked)
{
    if (const auto detection = m_detection.lock())
        detection->EnableSubWedge(checked);
}

void MotionDetectPanel::_OnLeakageDetectionCheckBoxClicked(bool checked)
{
    if (const auto detection = m_detection.lock())
        detection->EnableLeakageDetection(checked);
}

void MotionDetectPanel::_OpenCloseLeakageDetectionWidget()
{
    const auto detection = m_detection.lock();
    if (!detection)
        return;
    const int sonarId = detection->GetProtegeId();
    bool closed = false;
    for (QPointer<HeatMapViewer>& viewer : m_viewers)
        if (viewer && viewer->GetSonarId() == sonarId) {
            viewer->close();
            viewer.clear();
            closed = true;
        }
    if (!closed)
        if (const auto veduru = m_veduru.lock())
            if (const std::shared_ptr<DetectionVeduru> part = veduru->GetDetection(sonarId)) {
                auto* viewer = new HeatMapViewer(this);
                viewer->SetDetectionVeduru(part);
                m_viewers.emplace_back(viewer);
            }
    m_viewers.erase(std::remove_if(m_viewers.begin(), m_viewers.end(),
                                   [](const QPointer<HeatMapViewer>& v) { return v.isNull(); }),
                    m_viewers.end());
}

}  // namespace zelk_gui_facade

#include "moc_MotionDetectPanel.cpp"
