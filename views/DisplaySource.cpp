/*
 * Supplies the constructor, which passes the parent on, and the defaulted destructor.
 */
#include "views/DisplaySource.h"

namespace zelk_gui_facade {

DisplaySource::DisplaySource(QObject* parent) : IVeduruSignals(parent) {}

DisplaySource::~DisplaySource() = default;

}  // namespace zelk_gui_facade
