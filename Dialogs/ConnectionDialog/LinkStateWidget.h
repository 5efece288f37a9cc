#pragma once
// A small square that shows the state of one step of a connection: green, red or grey when
// settled, a turning busy or failure picture while the step runs. GUI thread only.

#include <QString>
#include <QWidget>

class QGridLayout;
class QLabel;
class QTimer;

class LinkStateWidget : public QWidget {
public:
    explicit LinkStateWidget(QWidget* parent = nullptr);
    ~LinkStateWidget() override;

    void SetOk();
    void SetError();
    void SetIdle();
    void SetBusy();
    void SetBusyFail();
    // Stops the animation and hides the indicator.
    void StopAndHide();

    // The animation's state, for the owner's checks.
    int Angle() const { return m_angle; }
    bool IsAnimating() const { return m_timer != nullptr; }
    // The first picture of the running (or last) animation.
    const QString& AnimationPicture() const { return m_first; }
    // Interval of the animation steps (ms).
    static constexpr int kStepMs = 150;

private:
    void _SetSettled(const QString& style);
    void _SetSquareStyle(const QString& style);
    void _StartAnimation(const QString& first, const QString& second);
    void _StopAnimation();
    void _AnimationStep();

    QGridLayout* m_gridLayout;
    QWidget* m_widget;
    QGridLayout* m_gridLayout2;
    QLabel* m_label;
    QTimer* m_timer = nullptr;
    int m_angle = 0;
    QString m_first;
    QString m_second;
};
