#pragma once
// An event filter whose behaviour is a callback given at construction: the callback gets the
// watched object and the event and returns true to consume the event.

#include <QObject>

#include <functional>

class EventFilter : public QObject {
public:
    using Callback = std::function<bool(QObject* watched, QEvent* event)>;

    explicit EventFilter(Callback callback, QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    Callback m_callback;
};
