/*
 * Shows two GNSS receivers on two tabs, each with a plot above a table that share one view model.
 * A POS status arrives in _OnApplanixStatusChanged, is stored, and is passed to both models while
 * the dialog is visible. The models' change signals then redraw the plots and tables, so nothing
 * here touches the views after construction.
 */
#include "navigation/gui/SkyPlotDialog.h"

#include "CustomControls/StyleSheets.h"
#include "CustomControls/ToolWindow.h"
#include "navigation/gui/SkyPlot.h"
#include "navigation/gui/SkyPlotViewModel.h"

#include <QGridLayout>
#include <QHeaderView>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Makes a read-only table owned by parent, whose vertical header names the fields.
QTableView* MakeTable(QWidget* parent, const QString& name)
{
    auto* t = new QTableView(parent);
    t->setObjectName(name);
    t->setEditTriggers(QAbstractItemView::NoEditTriggers);
    t->setSelectionMode(QAbstractItemView::NoSelection);
    t->setAlternatingRowColors(false);
    t->setCornerButtonEnabled(false);
    // The column headers would show just a running index, so they are hidden.
    t->horizontalHeader()->setVisible(false);
    // The size hint follows the contents and the height is fixed to it, which leaves the remaining
    // height of the tab to the plot.
    t->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    t->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    // The field rows are drawn in white: a dark base keeps them readable.
    t->setStyleSheet(QStringLiteral("QTableView{background-color: rgb(64,64,64); gridline-color: gray;}"
                                    "QHeaderView::section{background-color: rgb(51,51,51); color: white;}"));
    return t;
}

}  // namespace

// The form is built first because the models are attached to its plots and tables.
SkyPlotDialog::SkyPlotDialog(QWidget* parent) : QDialog(parent)
{
    _BuildForm();
    primaryModel = std::make_shared<SkyPlotViewModel>();
    secondaryModel = std::make_shared<SkyPlotViewModel>();
    primaryPlot->SetModel(primaryModel);
    // A view does not own its model. The dialog's shared pointer has to keep it alive for as long
    // as the table exists.
    primaryTable->setModel(primaryModel.get());
    secondaryPlot->SetModel(secondaryModel);
    secondaryTable->setModel(secondaryModel.get());
    // Changing window flags hides a window that is already shown, so this belongs here, before the
    // first show.
    setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
}

// Members are destroyed before the QWidget base deletes its children. Left to that order, the
// tables would still exist when the dialog lets go of the models.
SkyPlotDialog::~SkyPlotDialog()
{
    // The tables go before the models they show.
    delete tabs;
    tabs = nullptr;
}

// Creates the widgets without any model. The pages get their parent when addTab takes them over.
void SkyPlotDialog::_BuildForm()
{
    setObjectName(QStringLiteral("SkyPlotDialog"));
    setWindowTitle(QStringLiteral("Sky Plot"));
    resize(600, 600);
    setStyleSheet(StyleSheets::TabDialogStyle());
    auto* grid = new QGridLayout(this);
    tabs = new QTabWidget(this);
    tabs->setObjectName(QStringLiteral("tabWidget"));
    QFont f = tabs->font();
    f.setPointSize(10);
    tabs->setFont(f);
    grid->addWidget(tabs, 0, 0);
    auto* closeRow = new QVBoxLayout;
    tool_window::AddCloseButton(this, closeRow);
    grid->addLayout(closeRow, 1, 0);

    auto* primaryTab = new QWidget;
    primaryTab->setObjectName(QStringLiteral("primaryTab"));
    auto* primaryGrid = new QGridLayout(primaryTab);
    primaryPlot = new SkyPlot(primaryTab);
    primaryPlot->setObjectName(QStringLiteral("primarySkyPlot"));
    primaryPlot->setStyleSheet(QStringLiteral("background: transparent;"));
    primaryPlot->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    primaryTable = MakeTable(primaryTab, QStringLiteral("primaryTableView"));
    primaryGrid->addWidget(primaryPlot, 0, 0);
    primaryGrid->addWidget(primaryTable, 1, 0, Qt::AlignBottom);
    tabs->addTab(primaryTab, QStringLiteral("Primary"));

    auto* secondaryTab = new QWidget;
    secondaryTab->setObjectName(QStringLiteral("secondaryTab"));
    auto* secondaryGrid = new QGridLayout(secondaryTab);
    secondaryPlot = new SkyPlot(secondaryTab);
    secondaryPlot->setObjectName(QStringLiteral("secondarySkyPlot"));
    secondaryPlot->setStyleSheet(QStringLiteral("background: transparent;"));
    secondaryPlot->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    secondaryPlot->setAutoFillBackground(false);
    secondaryTable = MakeTable(secondaryTab, QStringLiteral("secondaryTableView"));
    secondaryGrid->addWidget(secondaryPlot, 0, 0);
    secondaryGrid->addWidget(secondaryTable, 1, 0);
    tabs->addTab(secondaryTab, QStringLiteral("Secondary"));
    tabs->setCurrentIndex(0);
    // Both tab titles stay whole at the smallest size.
    ensurePolished();
    // The width is read after polishing, since the style sheet can change the size of the tabs.
    // The hint covers the tab bar alone, so the layout's side margins are added for the dialog's
    // own minimum.
    const QMargins m = grid->contentsMargins();
    setMinimumWidth(tabs->tabBar()->sizeHint().width() + m.left() + m.right() + 8);
}

// The record is stored even while hidden. After the dialog is shown, the next status fills the
// models.
void SkyPlotDialog::_OnApplanixStatusChanged(const zelk_gui_facade::ApplanixStatusInfo& info)
{
    record = info;
    // Hidden, the models keep what was last shown.
    if (!isVisible())
        return;
    // Visibility is tested for the dialog, not for a tab, so both receivers are updated whichever
    // tab is in front.
    primaryModel->SetChannels(record.primarySatellites);
    secondaryModel->SetChannels(record.secondarySatellites);
}
