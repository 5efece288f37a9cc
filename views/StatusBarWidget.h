#pragma once
// The thin status strip under a sonar image: a square per 7k output stream, the stream names
// coloured by the state of each data stream, the position input, the program and firmware
// version, and the INS row below. A click on the strip asks the display for the notification
// panel again. GUI thread only.

#include "facade/api/VeduruHints.h"
#include "views/HeldState.h"

#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>

class QTimer;

namespace Ui {
class StatusBarWidget;
}

namespace zelk_gui_facade {

class ApplanixStatusBar;
class DisplayVeduru;
struct StatusBarInfo;

// Style of an indicator square by Qt colour number (3, 4 and 6 colour the labels inside it).
const QString& FrameColourStyle(uint16_t colour);
// Style of a stream name label by Qt colour number.
const QString& LabelColourStyle(uint16_t colour);

class StatusBarWidget : public QWidget {
    Q_OBJECT
public:
    explicit StatusBarWidget(QWidget* parent = nullptr);
    ~StatusBarWidget() override;

    void SetIndicatorSize(QSize size);
    // "Version: <program>   FW: <firmware>".
    void SetVersion(const QString& firmware);
    void SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru);

    ApplanixStatusBar* GetInsStatusBar() const;
    // The clock (milliseconds) the 7k squares hold their states by; a steady clock by default.
    void SetClock(std::function<int64_t()> now);

    // The shortest time a 7k stream square keeps a colour: a state that flips with every ping
    // stays readable.
    static constexpr int64_t kS7kHoldMs = 1000;

protected:
    bool event(QEvent* e) override;

    void _OnDisplayChanged(DisplayHint flags);
    // The refresh steps, each on its own copy of the status record.
    void _UpdateS7kIndicators(const StatusBarInfo& status);
    void _UpdateInsBarVisibility(const StatusBarInfo& status);
    void _UpdatePositionIndicator(const StatusBarInfo& status);
    void _UpdateStreamIndicators(const StatusBarInfo& status);

private:
    struct S7kSquare {
        uint16_t colour = 0;
        QString text;
        bool operator==(const S7kSquare& o) const { return colour == o.colour && text == o.text; }
    };
    void _ShowS7kSquare(int i);
    void _ScheduleS7kSquares();

    std::unique_ptr<Ui::StatusBarWidget> m_ui;
    HeldState<S7kSquare> m_s7kSquares[4] = {HeldState<S7kSquare>(kS7kHoldMs), HeldState<S7kSquare>(kS7kHoldMs),
                                            HeldState<S7kSquare>(kS7kHoldMs), HeldState<S7kSquare>(kS7kHoldMs)};
    std::function<int64_t()> m_now;
    QTimer* m_s7kTimer = nullptr;
    std::weak_ptr<DisplayVeduru> m_veduru;
};

}  // namespace zelk_gui_facade
