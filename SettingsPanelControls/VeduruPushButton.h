#pragma once
// A push button that runs an action on the dialog part of the facade while the facade lives.

#include <QPushButton>

#include <functional>
#include <memory>

namespace zelk_gui_facade {
class IDialogVeduru;
}

class VeduruPushButton : public QPushButton {
    Q_OBJECT
public:
    using Action = std::function<void(const std::shared_ptr<zelk_gui_facade::IDialogVeduru>&)>;

    VeduruPushButton(const QString& text, Action action, QWidget* parent = nullptr);
    // The action asks for the connection dialog.
    explicit VeduruPushButton(const QString& text, QWidget* parent = nullptr);

    void SetVeduru(const std::shared_ptr<zelk_gui_facade::IDialogVeduru>& veduru);

private:
    void _OnClicked();

    std::weak_ptr<zelk_gui_facade::IDialogVeduru> veduru;
    Action action;
};
