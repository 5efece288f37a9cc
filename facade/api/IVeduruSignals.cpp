/*
 * Constructs the signal object, registering the hint metatypes before anything can connect to it.
 */
#include "facade/api/IVeduruSignals.h"

namespace zelk_gui_facade {

IVeduruSignals::IVeduruSignals(QObject* parent) : QObject(parent) { RegisterVeduruHintMetaTypes(); }

IVeduruSignals::~IVeduruSignals() = default;

}  // namespace zelk_gui_facade

#include "moc_IVeduruSignals.cpp"
