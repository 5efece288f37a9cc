#pragma once
// The version page of one sonar row: the program's identity and the values the head reported
// in discovery, a copy button, the head's firmware version and "Upgrade Firmware".

#include "Dialogs/ConnectionDialog/ConnectionId.h"
#include "Engine/ConnectionStatus.h"

#include <QWidget>

#include <memory>

class QLabel;
class QPlainTextEdit;
class QPushButton;
class SonarInfo;

namespace zelk_gui_facade {

class VersionWidget : public QWidget {
    Q_OBJECT
public:
    VersionWidget(QWidget* parent, std::shared_ptr<const CD::Id> id);

    void SetConnectionStatus(std::shared_ptr<ConnectionStatus> status);

    // The program block ("<application>:\n  Part Number: ...") shared with the details box.
    static QString ProgramText();
    // "Sonar: \n  " and every value of the record in key order.
    static QString SonarText(const SonarInfo& sonar);

signals:
    void UpdateFirmware(std::shared_ptr<const CD::Id> id);

private slots:
    void _CopyToClipboard();
    void _OnUpdateFirmware();

private:
    void _UpdateVersionText();
    void _ShowFirmwareVersion(const ConnectionStatus& status);

    std::shared_ptr<const CD::Id> _id;
    QPlainTextEdit* m_versionText;
    QPushButton* m_copyVersionButton;
    QPushButton* m_updateButton;
    QLabel* m_firmwareLabel;
};

}  // namespace zelk_gui_facade
