#pragma once
// The NTRIP client dialog: caster address and port, account, the position reported to the caster,
// the mount point from the caster's source table, Fetch Sources / Connect / Disconnect, and the
// client's history and byte counts. The dialog holds no state of its own: it reads the NTRIP
// record of the facade, writes the form back before Fetch Sources and Connect, and refreshes what
// each change hint names. The password stays masked and leaves the dialog only inside the record.
// GUI thread only.

#include "facade/api/VeduruHints.h"

#include <QDialog>
#include <QString>

#include <cstdint>
#include <memory>

class QLabel;
class QLCDNumber;
class QPushButton;
struct NtripSource;
struct NtripSourceList;

namespace Ui {
class NtripClientDialog;
}

namespace zelk_gui_facade {

class NTRIPVeduru;

class NtripClientDialog : public QDialog {
    Q_OBJECT
public:
    NtripClientDialog(std::shared_ptr<NTRIPVeduru> veduru, QWidget* parent = nullptr);
    ~NtripClientDialog() override;

    // A byte count on a counter display: the whole number while it fits the display's digits,
    // else the overflow mark "Err" (the display's overflow signal is emitted then).
    static void ShowByteCount(QLCDNumber* display, uint64_t count);

signals:
    void EnsureRtkViaEthernetFailed(QString longError, QString shortError, QString help, QString details);

public slots:
    void open() override;
    void reject() override;
    // Connects with the stored settings once the POS takes RTK corrections over Ethernet.
    void StartQuickConnect();
    // Re-reads every part of the record (every hint bit but the automatic start).
    void RefreshAll();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private slots:
    void _OnNTRIPChanged(zelk_gui_facade::NTRIPHint hint);
    void _OnServerChange(QString ip);
    void _OnPortChange(int port);
    void _OnUserChange(QString user);
    void _OnPwdChange(QString pwd);
    void _OnOutPosChange(bool fromPOS);
    void _OnShowHistory(bool show);
    void _OnSourceSelected(int idx);
    void _OnFetchSources();
    void _OnConnect();
    void _OnDisconnect();
    void _Connect();
    void _QuickConnect();
    void _ShowCancelButton();
    void _ShowCloseButton();

private:
    void _LoadSettings();
    void _SetSources(const NtripSourceList& sources, const NtripSource& selected);
    void _UpdatePlaceholder(bool noSavedChoice);
    void _UpdateButtons();
    void _SaveSettings(bool takeSource);
    void _UpdateSourceList();
    void _UpdateEditable();
    void _AppendHistory();
    void _UpdatePositionWarning();

    Ui::NtripClientDialog* form;
    std::weak_ptr<NTRIPVeduru> veduru;
    QPushButton* connectButton = nullptr;
    QPushButton* disconnectButton = nullptr;
    QPushButton* fetchButton = nullptr;
    QLabel* passwordNotice = nullptr;  // shown while the password is not remembered
};

}  // namespace zelk_gui_facade
