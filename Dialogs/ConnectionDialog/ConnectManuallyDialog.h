#pragma once
// The small modal dialog in which the user types the IP address of a head that discovery does
// not find. The caller checks the address.

#include <QDialog>

class QLineEdit;
class QPushButton;

class ConnectManuallyDialog : public QDialog {
    Q_OBJECT
public:
    explicit ConnectManuallyDialog(QWidget* parent = nullptr);

    QString GetIpAddress() const { return m_ipAddress; }
    void SetIpAddress(const QString& text);

public slots:
    int exec() override;
    void ipSelected(const QModelIndex& index);
    void cancel();
    void accept() override;

private:
    QLineEdit* m_field;
    QPushButton* m_addButton;
    QString m_ipAddress = QStringLiteral("000.000.000.000");
};
