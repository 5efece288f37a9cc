/*
 * Keeps a slider, a label and a plot in step with the time-trace part of the sonar in focus.
 * SetVeduru listens for a change of focus, _OnVeduruChanged fetches the part and _Bind moves the
 * two signal connections to it. Settings then arrive through _Refresh and records through
 * _OnTimeTraceReady, while the user's choice leaves through _OnBeamChanged. Values set by the code
 * go to the slider with its signals blocked, so that they are not taken for the user's choice.
 */
#include "views/TimeTracePanel.h"

#include "CustomControls/EditableDoubleSlider.h"
#include "facade/Veduru.h"
#include "facade/api/TimeTraceVeduru.h"
#include "views/TimeTracePlot.h"
#include "views/timetrace/TimeTraceProducer.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QSignalBlocker>
#include <QSpacerItem>
#include <QVBoxLayout>

namespace zelk_gui_facade {

TimeTracePanel::TimeTracePanel(QWidget* parent, Qt::WindowFlags flags) : QWidget(parent, flags)
{
    setContentsMargins(0, 0, 0, 0);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_plot = new TimeTracePlot(this);
    outer->addWidget(m_plot, 1);
    auto* inner = new QVBoxLayout;
    outer->addLayout(inner);

    auto* sliderRow = new QHBoxLayout;
    m_slider = new EditableDoubleSlider(this);
    m_slider->setObjectName(QStringLiteral("beamSlider"));
    m_slider->SetInputMethod(false);
    m_slider->SetValueLabelVisible(false);
    sliderRow->addWidget(m_slider);
    inner->addLayout(sliderRow);

    auto* labelRow = new QHBoxLayout;
    labelRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    m_beamLabel = new QLabel(tr("Beam: "), this);
    m_beamLabel->setObjectName(QStringLiteral("beamLabel"));
    labelRow->addWidget(m_beamLabel);
    labelRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    inner->addLayout(labelRow);

    connect(m_slider.data(), &EditableDoubleSlider::AlwaysValueChanged, this,
            [this](double value) { _OnBeamChanged(int(value)); });

    setEnabled(false);
    _ShowBeam(m_slider->GetIntValue());
    // 65536 levels match the initial m_bitDepth of 16: a first 16-bit record finds its scale in
    // place and _SetBitDepth returns early.
    m_plot->SetValueRange(65536);
}

TimeTracePanel::~TimeTracePanel() = default;

TimeTracePlot* TimeTracePanel::GetPlot() const { return m_plot; }
EditableDoubleSlider* TimeTracePanel::GetSlider() const { return m_slider; }
QLabel* TimeTracePanel::GetBeamLabel() const { return m_beamLabel; }

void TimeTracePanel::SetVeduru(const std::shared_ptr<Veduru>& veduru)
{
    m_veduru = veduru;
    if (veduru)
        connect(veduru.get(), &IVeduruSignals::VeduruChanged, this, &TimeTracePanel::_OnVeduruChanged);
}

void TimeTracePanel::_OnVeduruChanged(VeduruHint hint)
{
    if (!hint.Has(VeduruHint::ProtegesChanged))
        return;
    const auto veduru = m_veduru.lock();
    ITimeTraceVeduru* source = veduru.get();
    _Bind(source ? source->GetTimeTrace() : nullptr);
}

void TimeTracePanel::_Bind(const std::shared_ptr<TimeTraceVeduru>& part)
{
    disconnect(m_changedConnection);
    disconnect(m_readyConnection);
    m_timeTrace = part;
    // Each bound part gets its own single turn to the centre beam; without the reset a second
    // sonar would not be centred once the first had been.
    m_centred = false;
    if (!part || !part->signalEmitter)
        return;
    m_changedConnection = connect(part->signalEmitter, &IVeduruSignals::TimeTraceChanged, this,
                                  [this](TimeTraceHint h) {
                                      if (h.Has(TimeTraceHint::AllChanged))
                                          _Refresh();
                                  });
    m_readyConnection =
        connect(part->signalEmitter, &IVeduruSignals::TimeTraceReady, this, &TimeTracePanel::_OnTimeTraceReady);
}

void TimeTracePanel::SetTimeTraceEnabled(bool on)
{
    const auto part = m_timeTrace.lock();
    if (!part)
        return;
    setEnabled(on);
    part->EnableTimeTrace(on);
}

void TimeTracePanel::_OnBeamChanged(int beam)
{
    _ShowBeam(beam);
    if (const auto part = m_timeTrace.lock())
        part->SetSelectedChannel(beam);
}

void TimeTracePanel::_Refresh()
{
    const auto part = m_timeTrace.lock();
    if (!part)
        return;
    const TimeTraceSettings s = part->GetTimeTraceSettings();
    if (m_plot)
        m_plot->SetUnitSystem(s.metric);
    setEnabled(s.enabled);
    if (m_slider) {
        // Unblocked, the new value would come back through _OnBeamChanged and be written to the
        // part it was just read from.
        const QSignalBlocker block(m_slider.data());
        m_slider->SetValue(s.selectedChannel);
    }
    _ShowBeam(s.selectedChannel);
}

void TimeTracePanel::_OnTimeTraceReady(std::shared_ptr<TimeTraceData> record)
{
    if (!record || !m_plot)
        return;
    // The scale and the range come before the samples: drawTrace multiplies by the scale in force
    // at that moment and does not convert again later.
    _SetBitDepth(record->bitsPerSample);
    m_plot->setDistanceRange(record->startRange, record->stopRange);
    m_plot->drawTrace(record->samples);
    // Beams run from 0 to the slider's maximum: with 255 + 1 == 256 the range fits and is left
    // alone. It is corrected before the centring below, whose beam must lie within it.
    const int m = m_slider ? int(m_slider->GetMaximum()) : 0;
    if (m + 1 != record->beamCount && record->beamCount > 0)
        _SetBeamCount(record->beamCount);
    // No beam chosen yet: the trace opens at the centre beam, not at the swath's edge, whose
    // first beam often holds nothing.
    const auto part = m_timeTrace.lock();
    if (part && !m_centred && record->beamCount > 1 && !part->GetTimeTraceSettings().channelChosen) {
        m_centred = true;
        // With 256 beams this is beam 128, which the label shows as 129.
        const int centre = record->beamCount / 2;
        if (m_slider) {
            const QSignalBlocker block(m_slider.data());
            m_slider->SetValue(centre);
        }
        // The blocked slider reports nothing, so the label and the part's selected channel are
        // updated by this direct call.
        _OnBeamChanged(centre);
    }
}

void TimeTracePanel::_SetBitDepth(int bits)
{
    // 2^bits levels only for 1 to 16 bits: the empty record (0 bits) and 32- or 64-bit records,
    // which carry no samples, keep the current scale.
    if (bits == m_bitDepth || bits < 1 || bits > 16)
        return;
    m_bitDepth = bits;
    m_plot->SetValueRange(1 << bits);
}

void TimeTracePanel::_SetBeamCount(int n)
{
    if (!m_slider)
        return;
    const QSignalBlocker block(m_slider.data());
    if (n > 0)
        m_slider->SetRange(0, n - 1);
    // About eight intervals over the slider: 256 beams give 255 / 8 = 31 beams between ticks.
    m_slider->SetTickInterval(int(m_slider->GetMaximum()) / 8);
}

// Beams count from 0 inside and from 1 on screen, padded to three digits: beam 0 reads "Beam:
// 001".
void TimeTracePanel::_ShowBeam(int beam)
{
    if (m_beamLabel)
        m_beamLabel->setText(tr("Beam: %1").arg(beam + 1, 3, 10, QLatin1Char('0')));
}

}  // namespace zelk_gui_facade

#include "moc_TimeTracePanel.cpp"
