#pragma once
// The "Time Trace" dock's panel: the amplitude of one beam of the sonar in focus against range,
// ping by ping, and the slider that chooses the beam. It reads and sets the time trace through
// the facade's time-trace part of the sonar in focus and rebinds when the focus changes.
// GUI thread only; the records arrive shared and are only read.

#include <QMetaObject>
#include <QPointer>
#include <QWidget>

#include <memory>

class EditableDoubleSlider;
class QLabel;
class TimeTracePlot;
struct TimeTraceData;

namespace zelk_gui_facade {

class TimeTraceVeduru;
class Veduru;
struct VeduruHint;

class TimeTracePanel : public QWidget {
    Q_OBJECT
public:
    explicit TimeTracePanel(QWidget* parent = nullptr, Qt::WindowFlags flags = Qt::WindowFlags());
    ~TimeTracePanel() override;

    void SetVeduru(const std::shared_ptr<Veduru>& veduru);
    // The dock's visibility: enables the panel and switches the time trace of the sonar in focus.
    void SetTimeTraceEnabled(bool on);

    TimeTracePlot* GetPlot() const;
    EditableDoubleSlider* GetSlider() const;
    QLabel* GetBeamLabel() const;
    int GetBitDepth() const { return m_bitDepth; }

protected:
    // Rebinding: drops both connections, then follows the given time-trace part (weakly).
    void _Bind(const std::shared_ptr<TimeTraceVeduru>& part);
    void _OnVeduruChanged(VeduruHint hint);
    void _OnBeamChanged(int beam);
    void _Refresh();
    void _OnTimeTraceReady(std::shared_ptr<TimeTraceData> record);
    void _SetBitDepth(int bits);
    void _SetBeamCount(int n);
    void _ShowBeam(int beam);

private:
    QPointer<TimeTracePlot> m_plot;
    QPointer<EditableDoubleSlider> m_slider;
    QPointer<QLabel> m_beamLabel;
    QMetaObject::Connection m_changedConnection;
    QMetaObject::Connection m_readyConnection;
    std::weak_ptr<Veduru> m_veduru;
    std::weak_ptr<TimeTraceVeduru> m_timeTrace;
    // The bound part was turned to its centre beam once (it had no beam chosen).
    bool m_centred = false;
    int m_bitDepth = 16;
};

}  // namespace zelk_gui_facade
