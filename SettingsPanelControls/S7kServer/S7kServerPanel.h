#pragma once
// The side-panel page "Connection" of a live bathymetric sonar: runs the sonar's 7k server
// through the bathymetric facade (start and stop, port, auto start, force push, real-time 7k
// export) and opens the window of the server's message lines. It shows only what the facade
// reports back; it never holds the server.

#include "facade/api/VeduruHints.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <atomic>
#include <memory>
#include <vector>

namespace Ui {
class S7kServerPanel;
}
class S7kServerMessageWindow;

namespace zelk_gui_facade {

class IBathy;

class S7kServerPanel : public QWidget {
    Q_OBJECT
public:
    explicit S7kServerPanel(QWidget* parent = nullptr);
    ~S7kServerPanel() override;

    // Binds the panel to the facade (kept weakly), follows its change signal and relays its
    // message lines, then shows the facade's current values. The facade must also be the
    // emitter of the change signals (IVeduruSignals) and carry the signal S7kMessage(QString).
    void SetVeduru(const std::shared_ptr<IBathy>& veduru);
    // Takes the widget (Qt ownership) into a new last row spanning both columns.
    void AddWidget(QWidget* widget);

signals:
    void WriteToMessageWindow(QString text);

private slots:
    void _OnToggleMessageWindowButtonClicked();
    void _OnPortChanged();
    void _OnAutoStartChanged(int state);
    void _OnForcePushChanged(int state);
    void _OnStartServerButtonClicked();
    void _OnExportChanged(int state);

private:
    void _OnBathyChanged(BathyHint hint);
    void _ShowS7kSettings();
    void _ShowExportAvailability();
    void _CloseMessageWindow();
    // The facade while it lives; empty (and the action skipped) when it is gone.
    std::shared_ptr<IBathy> _Facade() const;

    std::weak_ptr<IBathy> m_veduru;
    std::unique_ptr<Ui::S7kServerPanel> m_ui;
    QPointer<S7kServerMessageWindow> m_messageWindow;
    std::atomic<bool> m_serverRunning{false};
    std::vector<QMetaObject::Connection> m_facadeConnections;
};

}  // namespace zelk_gui_facade
