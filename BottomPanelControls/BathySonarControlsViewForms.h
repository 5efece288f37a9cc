/*
 * Each form class fills a widget handed in by the caller with child controls and layouts, then
 * sets the visible texts. The members are plain pointers that are null before setupUi; the widgets
 * belong to the form through Qt's parent relation and die with it. No signals are connected and no
 * facade is known here: BathySonarControlsView does that work, and it also hides some controls and
 * sets the slider ranges. Within setupUi the widgets have to exist before retranslateUi, which
 * uses them without a check.
 */
#pragma once
// The two forms of the bathymetric control bar, built in code with their designer object names,
// texts and tool tips (translated in the form's own context).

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

// The left half of the bar: view toggles, help, play and record, and three sliders. An instance
// serves one form, and its pointers must not be used after that form is destroyed.
class BathySonarControlsViewLeft {
public:
    QHBoxLayout* horizontalLayout_2 = nullptr;
    // Groups the small toggles for the views, so they sit together at the start of the row.
    QHBoxLayout* dockpanelControlsLayout = nullptr;
    QPushButton* pTimeTraceToggleButton = nullptr;
    QPushButton* pSettingsToggleButton = nullptr;
    QPushButton* pINSSettingsToggleButton = nullptr;
    QPushButton* pPredefinedSettingsButton = nullptr;
    QPushButton* pHelpButton = nullptr;
    // Groups play and record between two spacers, apart from help and the sliders.
    QHBoxLayout* bigButtonsLayout = nullptr;
    QPushButton* pPlayButton = nullptr;
    QPushButton* pRecordButton = nullptr;
    ::EditableDoubleSlider* sideScanLength = nullptr;
    ::EditableDoubleSlider* BrightnessControl = nullptr;
    ::EditableDoubleSlider* ContrastControl = nullptr;

    // Meant to run once for a form that has no layout yet, because the outer layout installs
    // itself on the form. A second run would create a second set of children and lose the pointers
    // to the first.
    void setupUi(QWidget* form)
    {
        using namespace zelk_gui_facade::bars;
        form->setObjectName(QStringLiteral("BathySonarControlsViewLeft"));
        form->resize(718, 40);
        form->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        // With the maximum on the next line this holds the form between 40 and 44 pixels high,
        // whatever the size policy would allow.
        form->setMinimumHeight(40);
        form->setMaximumHeight(44);

        horizontalLayout_2 = new QHBoxLayout(form);
        horizontalLayout_2->setObjectName(QStringLiteral("horizontalLayout_2"));
        horizontalLayout_2->setContentsMargins(0, 0, 0, 0);

        // Made without a parent; addLayout below hands it to the outer layout, which then owns it.
        dockpanelControlsLayout = new QHBoxLayout();
        dockpanelControlsLayout->setObjectName(QStringLiteral("dockpanelControlsLayout"));
        pTimeTraceToggleButton = MakeButton(form, "pTimeTraceToggleButton", 20, true);
        pSettingsToggleButton = MakeButton(form, "pSettingsToggleButton", 20, true);
        // A starting value that sends no request, as nothing is connected yet. The first refresh
        // replaces it with the state of the settings dock.
        pSettingsToggleButton->setChecked(true);
        pINSSettingsToggleButton = MakeButton(form, "pINSSettingsToggleButton", 20, true);
        // The font is a copy, so the smaller size takes effect only through setFont. This button's
        // text has three letters where its neighbours have one.
        QFont small = pINSSettingsToggleButton->font();
        small.setPointSize(6);
        pINSSettingsToggleButton->setFont(small);
        pINSSettingsToggleButton->setChecked(true);
        pPredefinedSettingsButton = MakeButton(form, "pPredefinedSettingsButton", 20, true);
        // The order in this list is the order of the buttons in the row.
        for (QPushButton* b : {pTimeTraceToggleButton, pSettingsToggleButton, pINSSettingsToggleButton,
                               pPredefinedSettingsButton})
            dockpanelControlsLayout->addWidget(b);
        horizontalLayout_2->addLayout(dockpanelControlsLayout);
        horizontalLayout_2->addItem(MakeSpacer());

        pHelpButton = MakeButton(form, "pHelpButton", 40, false, QStringLiteral(":/actions-help-contents.png"));
        horizontalLayout_2->addWidget(pHelpButton);
        horizontalLayout_2->addItem(MakeSpacer());

        bigButtonsLayout = new QHBoxLayout();
        bigButtonsLayout->setObjectName(QStringLiteral("bigButtonsLayout"));
        pPlayButton = MakeButton(form, "pPlayButton", 40, true, QStringLiteral(":/media-playback-start.png"));
        // Play and record start disabled, since no facade has reported a state yet.
        pPlayButton->setEnabled(false);
        pRecordButton = MakeButton(form, "pRecordButton", 40, true, QStringLiteral(":/media-record.png"));
        pRecordButton->setEnabled(false);
        bigButtonsLayout->addWidget(pPlayButton);
        bigButtonsLayout->addWidget(pRecordButton);
        horizontalLayout_2->addLayout(bigButtonsLayout);
        horizontalLayout_2->addItem(MakeSpacer());

        // Gives the three sliders the same set-up. The form is their parent and deletes them;
        // strong focus lets them be reached by Tab as well as by a click, which the tab order
        // below relies on.
        auto slider = [form](const char* name) {
            auto* s = new ::EditableDoubleSlider(form);
            s->setObjectName(QString::fromLatin1(name));
            s->setMinimumSize(40, 40);
            s->setFocusPolicy(Qt::StrongFocus);
            return s;
        };
        // Unlike the next two, this slider is not disabled here; the view's refresh sets it by
        // whether the side scan is displayed.
        sideScanLength = slider("sideScanLength");
        BrightnessControl = slider("BrightnessControl");
        BrightnessControl->setEnabled(false);
        ContrastControl = slider("ContrastControl");
        ContrastControl->setEnabled(false);
        horizontalLayout_2->addWidget(sideScanLength);
        horizontalLayout_2->addWidget(BrightnessControl);
        horizontalLayout_2->addWidget(ContrastControl);

        // The calls build one chain, each placing its second widget after its first, so the end of
        // one pair is the start of the next. A control put into the chain needs both neighbouring
        // pairs changed.
        QWidget::setTabOrder(pSettingsToggleButton, pPredefinedSettingsButton);
        QWidget::setTabOrder(pPredefinedSettingsButton, pPlayButton);
        QWidget::setTabOrder(pPlayButton, pRecordButton);
        QWidget::setTabOrder(pRecordButton, sideScanLength);
        QWidget::setTabOrder(sideScanLength, BrightnessControl);
        QWidget::setTabOrder(BrightnessControl, ContrastControl);

        // Comes last because it writes to the widgets created above.
        retranslateUi(form);
    }

    // Sets texts only, so it can run again after a change of language without building anything.
    // The play button gets the tip for the stopped state, which the view's refresh replaces when
    // data is running.
    void retranslateUi(QWidget* form)
    {
        // The context name and the source text together are the key for a translation. Changing
        // either, even by a space, loses the translated text, and the source text is then shown as
        // it stands.
        auto tr = [](const char* text) { return QCoreApplication::translate("BathySonarControlsViewLeft", text); };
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
        sideScanLength->setToolTip(tr("Change the length of the side scan history, in seconds"));
        BrightnessControl->setToolTip(tr("Change the brightness for the water column image"));
        ContrastControl->setToolTip(tr("Change the contrast of the water column image"));
    }
};

// The right half of the bar: gamma, colour map, graphical zoom, link button and pointer read-out.
// The bathymetric view hides the gamma and colour map controls after set-up, but they still have
// to exist.
class BathySonarControlsViewRight {
public:
    QHBoxLayout* mainlayout = nullptr;
    ::EditableDoubleSlider* GammaCorrectionControl = nullptr;
    // Stacks the colour map label above its combo box.
    QVBoxLayout* ColorMapComboLayout = nullptr;
    QLabel* pColorMapLabel = nullptr;
    QComboBox* pColorMapComboBox = nullptr;
    QHBoxLayout* horizontalLayout = nullptr;
    QPushButton* graphicalZoomPushButton = nullptr;
    QPushButton* pLinkButton = nullptr;
    // Receives the two-line text from BathyPointerText; it is empty until the first pointer
    // position arrives.
    QLabel* mousePositionLabel = nullptr;

    // Follows the same order as the left form: outer layout, then widgets from left to right, then
    // the texts. It too is meant for a single run on a form without a layout.
    void setupUi(QWidget* form)
    {
        using namespace zelk_gui_facade::bars;
        form->setObjectName(QStringLiteral("BathySonarControlsViewRight"));
        form->resize(718, 40);
        form->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        form->setMinimumHeight(40);
        form->setMaximumHeight(44);

        mainlayout = new QHBoxLayout(form);
        mainlayout->setObjectName(QStringLiteral("mainlayout"));
        mainlayout->setSpacing(6);
        mainlayout->setContentsMargins(0, 0, 0, 0);

        GammaCorrectionControl = new ::EditableDoubleSlider(form);
        GammaCorrectionControl->setObjectName(QStringLiteral("GammaCorrectionControl"));
        GammaCorrectionControl->setMinimumSize(40, 40);
        mainlayout->addWidget(GammaCorrectionControl);

        ColorMapComboLayout = new QVBoxLayout();
        ColorMapComboLayout->setObjectName(QStringLiteral("ColorMapComboLayout"));
        ColorMapComboLayout->setSpacing(0);
        // The right and bottom margins are taken from the form's style, while left and top stay at
        // 0.
        const int styleRight = form->style()->pixelMetric(QStyle::PM_LayoutRightMargin);
        const int styleBottom = form->style()->pixelMetric(QStyle::PM_LayoutBottomMargin);
        ColorMapComboLayout->setContentsMargins(0, 0, styleRight, styleBottom);
        pColorMapLabel = new QLabel(form);
        pColorMapLabel->setObjectName(QStringLiteral("pColorMapLabel"));
        // Label and combo box are held to 20 pixels each; with no spacing between them they take
        // 40 together, the form's minimum height.
        pColorMapLabel->setMaximumHeight(20);
        pColorMapLabel->setSizePolicy(QSizePolicy::MinimumExpanding, QSizePolicy::MinimumExpanding);
        pColorMapComboBox = new QComboBox(form);
        pColorMapComboBox->setObjectName(QStringLiteral("pColorMapComboBox"));
        pColorMapComboBox->setMaximumHeight(20);
        ColorMapComboLayout->addWidget(pColorMapLabel);
        ColorMapComboLayout->addWidget(pColorMapComboBox);
        mainlayout->addLayout(ColorMapComboLayout);

        horizontalLayout = new QHBoxLayout();
        horizontalLayout->setObjectName(QStringLiteral("horizontalLayout"));
        graphicalZoomPushButton = MakeButton(form, "graphicalZoomPushButton", 40, true, QStringLiteral(":/zoom-in.png"));
        // Enabled by the view together with play, brightness and contrast.
        graphicalZoomPushButton->setEnabled(false);
        pLinkButton = MakeButton(form, "pLinkButton", 40, true, QStringLiteral(":/link_icon"));
        horizontalLayout->addWidget(graphicalZoomPushButton);
        horizontalLayout->addWidget(pLinkButton);
        mainlayout->addLayout(horizontalLayout);
        mainlayout->addItem(MakeSpacer());
        // Gives the spare width to the spacer just added, which pushes the read-out to the far
        // end. The index is that of the last item, so this has to stay between adding the spacer
        // and adding the label.
        mainlayout->setStretch(mainlayout->count() - 1, 1);

        mousePositionLabel = new QLabel(form);
        mousePositionLabel->setObjectName(QStringLiteral("mousePositionLabel"));
        // Keeps room for the read-out while the label is still empty.
        mousePositionLabel->setMinimumWidth(200);
        // The text is shown literally, so its line break is kept and nothing in it is taken as
        // markup.
        mousePositionLabel->setTextFormat(Qt::PlainText);
        mainlayout->addWidget(mousePositionLabel);

        retranslateUi(form);
    }

    // The link button gets no tool tip here: the view sets it, because the wording depends on
    // whether the button is checked.
    void retranslateUi(QWidget* form)
    {
        auto tr = [](const char* text) { return QCoreApplication::translate("BathySonarControlsViewRight", text); };
        form->setWindowTitle(tr("Form"));
        pColorMapLabel->setText(tr("Color Map"));
        pColorMapComboBox->setToolTip(tr("Change the colormap used to display the data"));
        graphicalZoomPushButton->setToolTip(
            tr("Launch a graphical zoom tool to view details of the data being displayed on the screen"));
    }
};

}  // namespace Ui
