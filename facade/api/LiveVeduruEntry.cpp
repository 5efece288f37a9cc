#include "facade/api/LiveVeduruEntry.h"

#include <QCoreApplication>
#include <QMetaObject>

#include <log4cpp/Category.hh>

#include <exception>

namespace zelk_gui_facade {

void PostToLiveVeduru(const LiveVeduruEntry& entry, std::function<void(IBathy&, TXVeduru&)> call)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || !call)
        return;
    // Only weak references cross the thread; they are locked (and released) on the GUI thread, so
    // a sub-facade is never destroyed on the caller's thread.
    std::weak_ptr<IBathy> bathy = entry.bathy;
    std::weak_ptr<TXVeduru> tx = entry.tx;
    QMetaObject::invokeMethod(
        app,
        [bathy, tx, call = std::move(call)] {
            auto b = bathy.lock();
            auto t = tx.lock();
            if (!b || !t)
                return;
            try {
                call(*b, *t);
            } catch (const std::exception& e) {
                log4cpp::Category::getInstance("LiveVeduruEntry").error("PostToLiveVeduru: %s", e.what());
            }
        },
        Qt::QueuedConnection);
}

}  // namespace zelk_gui_facade
