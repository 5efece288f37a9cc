#pragma once
// Slider that sets the threshold of a TestFilter.

#include <QWidget>

class TestFilter;
namespace Ui {
class TestWidget;
}

class TestWidget : public QWidget {
    Q_OBJECT
public:
    explicit TestWidget(TestFilter* filter, QWidget* parent = nullptr);
    ~TestWidget() override;

public slots:
    void OnValueChanged(int value);

private:
    Ui::TestWidget* ui;
    TestFilter* m_filter;  // not owned
};
