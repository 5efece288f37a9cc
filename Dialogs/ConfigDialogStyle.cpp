#include "Dialogs/ConfigDialogStyle.h"

namespace zelk_gui_facade {

QString ConfigDialogStyle()
{
    return QStringLiteral(
        "QDialog { background-color: rgb(38,38,38); color: white; font-family: \"Segoe UI\"; }\n"
        "QDialog:hover { background-color: rgb(44,44,44); }\n"
        "QPushButton { color: #CCCCCC; border-width: 1px; border-style: solid; border-radius: 3px;"
        " border-color: rgba(204,204,204,75%); min-width: 60px; min-height: 25px; }\n"
        "QPushButton:hover { color: white; border-width: 2px; }\n"
        "QPushButton:!enabled { color: #A0A0A0; }\n"
        "QLabel { color: white; }\n"
        "QLineEdit { background-color: rgb(76,76,76); color: white; border: 1px solid grey; }\n"
        "QLineEdit:hover { border: 1px solid rgb(152,152,152); }\n"
        "QTextEdit { background-color: rgb(64,64,64); color: white; }\n"
        "QSpinBox, QDoubleSpinBox, QComboBox { font-size: 9pt; background-color: rgb(76,76,76); color: white; }\n"
        "QSpinBox::down-arrow, QDoubleSpinBox::down-arrow, QComboBox::down-arrow {"
        " image: url(:/spinbox_down_arrow); }\n"
        "QSpinBox::up-arrow, QDoubleSpinBox::up-arrow { image: url(:/spinbox_up_arrow); }\n"
        "QSpinBox:disabled, QDoubleSpinBox:disabled, QComboBox:disabled { color: #A0A0A0; }\n"
        "QTabBar::tab { background-color: rgb(51,51,51); color: rgb(200,200,200); padding: 4px 10px; }\n"
        "QTabBar::tab:selected { background-color: rgb(64,64,64); color: white; }\n"
        "QTabBar::tab:disabled { color: #A0A0A0; }\n"
        "QTabWidget::pane { background-color: rgb(64,64,64); border: none; }\n");
}

}  // namespace zelk_gui_facade
