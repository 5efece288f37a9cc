/*
 * Creates the child controls of the bar's two halves, lays each half out in one row and gives it
 * its start state and its texts. A caller makes a form object, calls setupUi once with the widget
 * to fill and then works on the public pointers, which are null until that call. setupUi ends with
 * retranslateUi, which needs the controls to exist. The widget owns the controls through Qt's
 * parent links, so the form objects delete nothing and their pointers are valid only while that
 * widget lives.
 */
#pragma once
// The two forms of the forward-looking control bar, built in code with their designer object
// names, texts and tool tips (translated in the form's own context).

#include "BottomPanelControls/FormHelpers.h"
#include "CustomControls/EditableDoubleSlider.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>
#include <QWidget>

namespace Ui {

// Left half, with fixed-size buttons and three sliders. Slider ranges, names and units aren't set
// here but in FwdSonarControlsView::_ConnectControls.
class FwdSonarControlsViewLeft {
public:
    QHBoxLayout* horizontalLayout = nullptr;
    QHBoxLayout* dockpanelControlsLayout = nullptr;
    QPushButton* pTimeTraceToggleButton = nullptr;
    QPushButton* pSettingsToggleButton = nullptr;
    QPushButton* pINSSettingsToggleButton = nullptr;
    QPushButton* pPredefinedSettingsButton = nullptr;
    QPushButton* pHelpButton = nullptr;
    QPushButton* pPlayButton = nullptr;
    QPushButton* pRecordButton = nullptr;
    QPushButton* pTagButton = nullptr;
    ::EditableDoubleSlider* BrightnessControl = nullptr;
    ::EditableDoubleSlider* ContrastControl = nullptr;
    ::EditableDoubleSlider* GammaCorrectionControl = nullptr;

    // The widget must have no layout yet, as Qt lets a widget take only one. The order in which
    // items are added is the order in the row.
    void setupUi(QWidget* form)
    {
        using namespace zelk_gui_facade::bars;
        form->setObjectName(QStringLiteral("FwdSonarControlsViewLeft"));
        form->resize(718, 40);
        form->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        // Room for the 40 pixel buttons and sliders with 4 pixels to spare, which is why the
        // layout margins below are zero: 9 pixels above and below would need 58.
        form->setMinimumHeight(40);
        form->setMaximumHeight(44);

        horizontalLayout = new QHBoxLayout(form);
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        horizontalLayout->setContentsMargins(0, 0, 0, 0);

        // Made without a parent, because the form already has its layout; addLayout below hands it
        // over to that one.
        dockpanelControlsLayout = new QHBoxLayout();
        dockpanelControlsLayout->setObjectName(QStringLiteral("dockpanelControlsLayout"));
        pTimeTraceToggleButton = MakeButton(form, "pTimeTraceToggleButton", 20, true);
        pSettingsToggleButton = MakeButton(form, "pSettingsToggleButton", 20, true);
        pSettingsToggleButton->setChecked(true);
        pINSSettingsToggleButton = MakeButton(form, "pINSSettingsToggleButton", 20, true);
        // A changed copy of the button's font, so the three letters of INS get room on 20 pixels
        // and the other toggles keep their size.
        QFont small = pINSSettingsToggleButton->font();
        small.setPointSize(6);
        pINSSettingsToggleButton->setFont(small);
        pINSSettingsToggleButton->setChecked(true);
        pPredefinedSettingsButton = MakeButton(form, "pPredefinedSettingsButton", 20, true);
        for (QPushButton* b : {pTimeTraceToggleButton, pSettingsToggleButton, pINSSettingsToggleButton,
                               pPredefinedSettingsButton})
            dockpanelControlsLayout->addWidget(b);
        horizontalLayout->addLayout(dockpanelControlsLayout);
        horizontalLayout->addItem(MakeSpacer());

        pHelpButton = MakeButton(form, "pHelpButton", 40, false, QStringLiteral(":/actions-help-contents.png"));
        horizontalLayout->addWidget(pHelpButton);
        horizontalLayout->addItem(MakeSpacer());

        pPlayButton = MakeButton(form, "pPlayButton", 40, true, QStringLiteral(":/media-playback-start.png"));
        // Play, record and tag start disabled, so no click can come before the view has read the
        // sonar's state.
        pPlayButton->setEnabled(false);
        pRecordButton = MakeButton(form, "pRecordButton", 40, true, QStringLiteral(":/media-record.png"));
        pRecordButton->setEnabled(false);
        pTagButton = MakeButton(form, "pTagButton", 40, true, QStringLiteral(":/tag.png"));
        pTagButton->setEnabled(false);
        horizontalLayout->addWidget(pPlayButton);
        horizontalLayout->addWidget(pRecordButton);
        horizontalLayout->addWidget(pTagButton);
        horizontalLayout->addItem(MakeSpacer());

        // Makes the three sliders alike: at least 120 by 40 pixels, and taking focus by Tab as
        // well as by click.
        auto slider = [form](const char* name) {
            auto* s = new ::EditableDoubleSlider(form);
            s->setObjectName(QString::fromLatin1(name));
            s->setMinimumSize(120, 40);
            s->setFocusPolicy(Qt::StrongFocus);
            return s;
        };
        BrightnessControl = slider("BrightnessControl");
        BrightnessControl->setEnabled(false);
        ContrastControl = slider("ContrastControl");
        ContrastControl->setEnabled(false);
        // Stays enabled, unlike the two before it: gamma is one of the facade's options and not
        // part of the sonar state, and the view's _SetControlsEnabled leaves it alone as well.
        GammaCorrectionControl = slider("GammaCorrectionControl");
        horizontalLayout->addWidget(BrightnessControl);
        horizontalLayout->addWidget(ContrastControl);
        horizontalLayout->addWidget(GammaCorrectionControl);

        // Qt's default is the order of creation, which would put play before the sliders. Each
        // call places its second widget after its first, so the calls must run along the chain:
        // brightness, contrast, play, record, tag.
        QWidget::setTabOrder(BrightnessControl, ContrastControl);
        QWidget::setTabOrder(ContrastControl, pPlayButton);
        QWidget::setTabOrder(pPlayButton, pRecordButton);
        QWidget::setTabOrder(pRecordButton, pTagButton);

        retranslateUi(form);
    }

    // Sets texts only, so it can run again after a change of language without touching check
    // states or values.
    void retranslateUi(QWidget* form)
    {
        // Qt finds a translation by this context together with the source text. Changing either,
        // even by a space, loses the translation and shows the source text.
        auto tr = [](const char* text) { return QCoreApplication::translate("FwdSonarControlsViewLeft", text); };
        form->setWindowTitle(tr("Form"));
        pTimeTraceToggleButton->setText(tr("T"));
        pTimeTraceToggleButton->setToolTip(tr("Toggle the time trace view"));
        pSettingsToggleButton->setText(tr("S"));
        pSettingsToggleButton->setToolTip(tr("Toggle the settings view"));
        pINSSettingsToggleButton->setText(tr("INS"));
        pINSSettingsToggleButton->setToolTip(tr("Toggle the INS settings view"));
        pPredefinedSettingsButton->setText(tr("P"));
        pPredefinedSettingsButton->setToolTip(tr("Toggle the predefined settings player"));
        pHelpButton->setToolTip(tr("Open the user manual"));
        pPlayButton->setToolTip(tr("Start aquiring sonar data and display it"));
        pRecordButton->setToolTip(tr("Start recording the sonar data "));
        pTagButton->setToolTip(tr("Insert a tag to remind  you of an important event"));
        BrightnessControl->setToolTip(tr("Change the threshold value on the sonar"));
        ContrastControl->setToolTip(tr("Change the saturation on the sonar"));
        GammaCorrectionControl->setToolTip(tr("Change the saturation on the sonar"));
    }
};

// Right half, with the colour map list, the zoom buttons and the pointer read-out. The list is
// empty after setupUi; the view fills it.
class FwdSonarControlsViewRight {
public:
    QHBoxLayout* mainlayout = nullptr;
    ::EditableDoubleSlider* pMedianFilterControl = nullptr;
    QVBoxLayout* ColorMapComboLayout = nullptr;
    QLabel* pColorMapLabel = nullptr;
    QComboBox* pColorMapComboBox = nullptr;
    QPushButton* pAcousticZoomToggleButton = nullptr;
    QPushButton* pGraphicalZoomToggleButton = nullptr;
    QLabel* mousePositionLabel = nullptr;

    void setupUi(QWidget* form)
    {
        using namespace zelk_gui_facade::bars;
        form->setObjectName(QStringLiteral("FwdSonarControlsViewRight"));
        form->resize(495, 44);
        form->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::Fixed);
        form->setMinimumHeight(40);
        form->setMaximumHeight(44);

        mainlayout = new QHBoxLayout(form);
        mainlayout->setObjectName(QStringLiteral("mainlayout"));
        mainlayout->setSpacing(6);
        mainlayout->setContentsMargins(0, 0, 0, 0);

        pMedianFilterControl = new ::EditableDoubleSlider(form);
        pMedianFilterControl->setObjectName(QStringLiteral("pMedianFilterControl"));
        pMedianFilterControl->setMinimumSize(120, 40);
        pMedianFilterControl->setFocusPolicy(Qt::StrongFocus);
        pMedianFilterControl->setEnabled(false);
        mainlayout->addWidget(pMedianFilterControl);
        mainlayout->addItem(MakeSpacer());

        ColorMapComboLayout = new QVBoxLayout();
        ColorMapComboLayout->setObjectName(QStringLiteral("ColorMapComboLayout"));
        ColorMapComboLayout->setSpacing(0);
        // The column keeps the style's own margin on the right and at the bottom and none on the
        // left and top. Label and list are at most 20 pixels high each with no spacing, so
        // together they match the 40 pixel buttons.
        const int styleRight = form->style()->pixelMetric(QStyle::PM_LayoutRightMargin);
        const int styleBottom = form->style()->pixelMetric(QStyle::PM_LayoutBottomMargin);
        ColorMapComboLayout->setContentsMargins(0, 0, styleRight, styleBottom);
        pColorMapLabel = new QLabel(form);
        pColorMapLabel->setObjectName(QStringLiteral("pColorMapLabel"));
        pColorMapLabel->setMaximumHeight(20);
        pColorMapLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        pColorMapComboBox = new QComboBox(form);
        pColorMapComboBox->setObjectName(QStringLiteral("pColorMapComboBox"));
        pColorMapComboBox->setMaximumHeight(20);
        pColorMapComboBox->setEnabled(false);
        ColorMapComboLayout->addWidget(pColorMapLabel);
        ColorMapComboLayout->addWidget(pColorMapComboBox);
        mainlayout->addLayout(ColorMapComboLayout);

        pAcousticZoomToggleButton =
            MakeButton(form, "pAcousticZoomToggleButton", 40, true, QStringLiteral(":/detect-motion-background.png"));
        // Both zoom buttons wait, like the list above, for the view's _SetControlsEnabled(true).
        pAcousticZoomToggleButton->setEnabled(false);
        pGraphicalZoomToggleButton =
            MakeButton(form, "pGraphicalZoomToggleButton", 40, true, QStringLiteral(":/zoom-in.png"));
        pGraphicalZoomToggleButton->setEnabled(false);
        mainlayout->addWidget(pAcousticZoomToggleButton);
        mainlayout->addWidget(pGraphicalZoomToggleButton);
        mainlayout->addItem(MakeSpacer());

        mousePositionLabel = new QLabel(form);
        mousePositionLabel->setObjectName(QStringLiteral("mousePositionLabel"));
        // A fixed width keeps the row still while the text changes with the pointer.
        mousePositionLabel->setFixedWidth(200);
        // Shown as it is; QLabel would otherwise guess from the text whether it's rich text.
        mousePositionLabel->setTextFormat(Qt::PlainText);
        mainlayout->addWidget(mousePositionLabel);

        QWidget::setTabOrder(pMedianFilterControl, pColorMapComboBox);
        QWidget::setTabOrder(pColorMapComboBox, pAcousticZoomToggleButton);
        QWidget::setTabOrder(pAcousticZoomToggleButton, pGraphicalZoomToggleButton);

        retranslateUi(form);
    }

    void retranslateUi(QWidget* form)
    {
        // Its own context: a text shared with the left form, such as "Form", is translated
        // separately for each.
        auto tr = [](const char* text) { return QCoreApplication::translate("FwdSonarControlsViewRight", text); };
        form->setWindowTitle(tr("Form"));
        pMedianFilterControl->setToolTip(tr("Apply a median filter of the desired mask size to the data topside"));
        pColorMapLabel->setText(tr("Color Map"));
        pColorMapComboBox->setToolTip(tr("Change the colormap used to display the data"));
        pAcousticZoomToggleButton->setToolTip(tr("Apply acoustic zoom on the sonar"));
        pGraphicalZoomToggleButton->setToolTip(
            tr("Launch a graphical zoom tool to view details of the data being displayed on the screen"));
    }
};

}  // namespace Ui
