#pragma once
// The INS row of the sonar status strip: one small coloured square per POS MV state (navigation
// status, health, faults, logging, accuracy, the two GNSS receivers, the NTRIP client), each with
// a tool tip holding the full text. Reads the Applanix part of the display's status record.
// GUI thread only.

#include "facade/api/VeduruHints.h"

#include <QPoint>
#include <QString>
#include <QWidget>

#include <memory>

namespace Ui {
class ApplanixStatusBar;
}

namespace zelk_gui_facade {

class DisplayVeduru;
struct ApplanixStatusInfo;

// "QFrame{background-color:<name>}" with the status colour name of a Qt colour number.
QString InsFrameStyle(uint16_t colour);

class ApplanixStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit ApplanixStatusBar(QWidget* parent = nullptr);
    ~ApplanixStatusBar() override;

    void SetVeduru(const std::shared_ptr<DisplayVeduru>& veduru);

    bool eventFilter(QObject* watched, QEvent* event) override;

protected:
    void _OnDisplayChanged(DisplayHint flags);
    void _Refresh();
    // Writes the rows of one status copy; every text, tool tip and style compared before set.
    void _Apply(const ApplanixStatusInfo& info);

private:
    std::unique_ptr<Ui::ApplanixStatusBar> m_ui;
    std::weak_ptr<DisplayVeduru> m_veduru;
    QPoint m_insModePos;
    QPoint m_accuracyPos;
    QPoint m_ntripClientPos;
};

}  // namespace zelk_gui_facade
