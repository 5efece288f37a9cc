/*
 * Passes slider moves to the filter as its new threshold; without a filter they are ignored.
 */
#include "plugins/test/TestWidget.h"

#include "plugins/test/TestFilter.h"
#include "ui_TestWidget.h"

#include <QMessageLogger>

TestWidget::TestWidget(TestFilter* filter, QWidget* parent)
    : QWidget(parent), ui(new Ui::TestWidget), m_filter(filter)
{
    ui->setupUi(this);  // also connects slots by name
    // Must follow setupUi, which creates the slider.
    connect(ui->horizontalSlider, &QSlider::valueChanged, this, &TestWidget::OnValueChanged);
}

TestWidget::~TestWidget()
{
    QMessageLogger(__FILE__, __LINE__, Q_FUNC_INFO).debug("TestWidget::~TestWidget");
    // The form object has no QObject parent to free it, so it goes here.
    delete ui;
}

void TestWidget::OnValueChanged(int value)
{
    if (m_filter)
        m_filter->SetThreshold(value);
}

#include "moc_TestWidget.cpp"
