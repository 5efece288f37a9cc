/*
 * Hands each event to the stored callback, or to QObject's own filter when the callback is empty.
 */
#include "CustomControls/EventFilter.h"

EventFilter::EventFilter(Callback callback, QObject* parent) : QObject(parent), m_callback(std::move(callback)) {}

bool EventFilter::eventFilter(QObject* watched, QEvent* event)
{
    return m_callback ? m_callback(watched, event) : QObject::eventFilter(watched, event);
}
