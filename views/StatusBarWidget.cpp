#include "views/StatusBarWidget.h"

#include "facade/DisplayVeduru.h"
#include "services/FeatureConstants.h"
#include "views/ApplanixStatusBar.h"
#include "views/StatusSetters.h"

#include "ui_StatusBarWidget.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QTimer>
#include <QPalette>

#include <map>

namespace zelk_gui_facade {

namespace {

constexpr int kVersionMajor = 11;
constexpr int kVersionMinor = 3;
constexpr int kVersionPatch = 0;

}  // namespace

namespace {

// The shared style sheets of the colour codes a status record uses, made once.
const QString& Cached(uint16_t colour, QString (*style)(int), std::map<uint16_t, QString>& cache)
{
    static const uint16_t known[] = {Qt::white, Qt::darkGray, Qt::lightGray, Qt::red, Qt::green, Qt::yellow,
                                     Qt::darkYellow};
    if (cache.empty()) {
        for (uint16_t c : known)
            cache[c] = style(c);
        cache[0xFFFF] = style(-1);
    }
    const auto it = cache.find(colour);
    return it != cache.end() ? it->second : cache[0xFFFF];
}

}  // namespace

const QString& FrameColourStyle(uint16_t colour)
{
    static std::map<uint16_t, QString> cache;
    return Cached(colour, &feature_constants::StatusStyleSheet, cache);
}

const QString& LabelColourStyle(uint16_t colour)
{
    static std::map<uint16_t, QString> cache;
    return Cached(colour, &feature_constants::StatusLabelStyleSheet, cache);
}

StatusBarWidget::StatusBarWidget(QWidget* parent) : QWidget(parent), m_ui(new Ui::StatusBarWidget)
{
    m_ui->setupUi(this);
    QPalette p = palette();
    p.setBrush(QPalette::All, QPalette::Window, QBrush(Qt::black, Qt::SolidPattern));
    setPalette(p);
    setAutoFillBackground(true);
    SetIndicatorSize(QSize(15, 15));
    m_ui->bathymetryFrame->hide();
    m_ui->sideScanFrame->hide();
    m_ui->waterColumnFrame->hide();
    m_ui->snippetFrame->hide();
    m_ui->bathyPointQuality->hide();
    SetVersion(QStringLiteral("Unknown"));
    m_ui->applanixStatusBar->hide();
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    m_now = [clock] { return int64_t(clock->elapsed()); };
    m_s7kTimer = new QTimer(this);
    m_s7kTimer->setObjectName(QStringLiteral("s7kHoldTimer"));
    m_s7kTimer->setSingleShot(true);
    connect(m_s7kTimer, &QTimer::timeout, this, [this] {
        const int64_t now = m_now();
        for (int i = 0; i < 4; ++i)
            if (m_s7kSquares[i].TakeDue(now))
                _ShowS7kSquare(i);
        _ScheduleS7kSquares();
    });
}

StatusBarWidget::~StatusBarWidget() = default;

void StatusBarWidget::SetClock(std::function<int64_t()> now) { m_now = std::move(now); }

ApplanixStatusBar* StatusBarWidget::GetInsStatusBar() const { return m_ui->applanixStatusBar; }

void StatusBarWidget::SetIndicatorSize(QSize size)
{
    for (QWidget* w : {m_ui->bathyPointStatus, m_ui->bathymetryStatus, m_ui->sideScanStatus, m_ui->waterColumnStatus,
                       m_ui->snippetStatus, m_ui->POS_Status})
        w->hide();
    for (QWidget* w : {m_ui->bathyPointFrame, m_ui->bathymetryFrame, m_ui->sideScanFrame, m_ui->waterColumnFrame,
                       m_ui->snippetFrame, m_ui->POS_Frame, m_ui->s7kBathyFrame, m_ui->s7kSSFrame, m_ui->s7kWCFrame,
                       m_ui->s7kSNFrame}) {
        w->setMinimumSize(size);
        w->setMaximumSize(size);
    }
}

void StatusBarWidget::SetVersion(const QString& firmware)
{
    const QString program = QStringLiteral("%1.%2.%3").arg(kVersionMajor).arg(kVersionMinor).arg(kVersionPatch);
    SetTextIfChanged(m_ui->versionLabel, QStringLiteral("Version: %1   FW: %2").arg(program, firmware));
}

void StatusBarWidget::SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru)
{
    m_veduru = veduru;
    m_ui->applanixStatusBar->SetVeduru(veduru);
    if (veduru)
        connect(veduru.get(), &IVeduruSignals::DisplayChanged, this,
                [this](DisplayHint flags) { _OnDisplayChanged(flags); });
}

void StatusBarWidget::_OnDisplayChanged(DisplayHint flags)
{
    if (!flags.Has(DisplayHint::StatusChanged))
        return;
    using Step = void (StatusBarWidget::*)(const StatusBarInfo&);
    for (Step step : {&StatusBarWidget::_UpdateS7kIndicators, &StatusBarWidget::_UpdateInsBarVisibility,
                      &StatusBarWidget::_UpdatePositionIndicator, &StatusBarWidget::_UpdateStreamIndicators}) {
        const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock();
        if (!veduru)
            return;
        const StatusBarInfo status = veduru->GetStatusBarInfo();
        (this->*step)(status);
    }
}

void StatusBarWidget::_UpdateS7kIndicators(const StatusBarInfo& status)
{
    const int64_t now = m_now();
    for (int i = 0; i < 4; ++i)
        if (m_s7kSquares[i].Offer({status.s7kInfo.streams[i].colour, status.s7kInfo.streams[i].text}, now))
            _ShowS7kSquare(i);
    _ScheduleS7kSquares();
}

void StatusBarWidget::_ShowS7kSquare(int i)
{
    QWidget* squares[4] = {m_ui->s7kBathyFrame, m_ui->s7kSSFrame, m_ui->s7kWCFrame, m_ui->s7kSNFrame};
    const S7kSquare& shown = m_s7kSquares[i].Shown();
    SetStyleIfChanged(squares[i], FrameColourStyle(shown.colour));
    SetToolTipIfChanged(squares[i], shown.text);
}

void StatusBarWidget::_ScheduleS7kSquares()
{
    const int64_t now = m_now();
    int64_t due = -1;
    for (const auto& square : m_s7kSquares) {
        const int64_t in = square.DueIn(now);
        if (in >= 0 && (due < 0 || in < due))
            due = in;
    }
    if (due < 0)
        m_s7kTimer->stop();
    else
        m_s7kTimer->start(int(due));
}

void StatusBarWidget::_UpdateInsBarVisibility(const StatusBarInfo& status)
{
    const bool wanted = status.insConnection.statusBarEnabled;
    if (m_ui->applanixStatusBar->isHidden() == wanted)
        m_ui->applanixStatusBar->setVisible(wanted);
}

void StatusBarWidget::_UpdatePositionIndicator(const StatusBarInfo& status)
{
    const INSStatusPart& pos = status.insStatus.dataStatus;
    SetStyleIfChanged(m_ui->POS_Label, LabelColourStyle(pos.level));
    SetTextIfChanged(m_ui->POS_Status, pos.shortText);
    SetToolTipIfChanged(m_ui->POS_Frame, pos.text);
    SetStyleIfChanged(m_ui->POS_Frame, FrameColourStyle(pos.colour));
    if (!pos.mode.isEmpty())
        SetTextIfChanged(m_ui->POS_Label, pos.mode);
}

void StatusBarWidget::_UpdateStreamIndicators(const StatusBarInfo& status)
{
    const SonarStatusGroup& bpq = status.sonarStatus.groups[SonarStatusInfo::BottomSearch];
    if (bpq.description != m_ui->bathyPointStatus->text()) {
        m_ui->bathyPointStatus->setText(bpq.description);
        SetToolTipIfChanged(m_ui->bathyPointFrame, bpq.description);
    }
    SetStyleIfChanged(m_ui->bathyPointFrame, FrameColourStyle(bpq.secondColour));

    struct Stream {
        QLabel* name;
        QLabel* status;
        QFrame* square;
    };
    const Stream streams[4] = {{m_ui->bathymetryLabel, m_ui->bathymetryStatus, m_ui->bathymetryFrame},
                               {m_ui->sideScanLabel, m_ui->sideScanStatus, m_ui->sideScanFrame},
                               {m_ui->waterColumnLabel, m_ui->waterColumnStatus, m_ui->waterColumnFrame},
                               {m_ui->snippetLabel, m_ui->snippetStatus, m_ui->snippetFrame}};
    for (int i = 0; i < 4; ++i) {
        const SonarStatusGroup& g = status.sonarStatus.groups[SonarStatusInfo::Bathymetry + i];
        SetStyleIfChanged(streams[i].name, LabelColourStyle(g.firstColour));
        SetTextIfChanged(streams[i].status, g.state);
        SetToolTipIfChanged(streams[i].square, g.description);
        SetStyleIfChanged(streams[i].square, FrameColourStyle(g.secondColour));
    }
}

bool StatusBarWidget::event(QEvent* e)
{
    if (e->type() == QEvent::MouseButtonRelease) {
        if (const std::shared_ptr<DisplayVeduru> veduru = m_veduru.lock())
            veduru->RequestNotification();
        return true;
    }
    return QWidget::event(e);
}

}  // namespace zelk_gui_facade
