#pragma once
// Side-lobe suppression on or off for the selected sonar. Disabled at start; it follows the
// facade's side-lobe part (SideLobeChanged bit 0), which it holds weakly.

#include "facade/api/VeduruHints.h"

#include <QPointer>
#include <QWidget>

#include <memory>

class QCheckBox;

namespace zelk_gui_facade {

class ISideLobeVeduru;
class SideLobeVeduru;

class SideLobePanel : public QWidget {
    Q_OBJECT
public:
    explicit SideLobePanel(QWidget* parent = nullptr);
    ~SideLobePanel() override;

    // Takes the facade's side-lobe part (kept weakly) and follows its changes.
    void SetVeduru(const std::shared_ptr<ISideLobeVeduru>& veduru);

private slots:
    void _OnClicked(bool checked);

private:
    void _Refresh();
    void _OnSideLobeChanged(SideLobeHint hint);

    std::weak_ptr<SideLobeVeduru> m_sideLobe;
    QPointer<QCheckBox> m_checkBox;
};

}  // namespace zelk_gui_facade
