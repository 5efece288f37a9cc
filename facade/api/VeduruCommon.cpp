/*
 * Reads the protege's id here, where GUIProtege is a complete type.
 */
#include "facade/api/VeduruCommon.h"

#include "facade/api/GUIProtege.h"

namespace zelk_gui_facade {

int VeduruCommonBase::GetProtegeId() { return m_protege ? m_protege->id : 0; }

}  // namespace zelk_gui_facade
