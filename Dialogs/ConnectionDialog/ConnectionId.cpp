#include "Dialogs/ConnectionDialog/ConnectionId.h"

namespace zelk_gui_facade {
namespace CD {

void RegisterIdMetaTypes()
{
    qRegisterMetaType<Id>("zelk_gui_facade::CD::Id");
    qRegisterMetaType<Id>("CD::Id");
    qRegisterMetaType<std::shared_ptr<const Id>>("std::shared_ptr<const zelk_gui_facade::CD::Id>");
    qRegisterMetaType<std::shared_ptr<const Id>>("std::shared_ptr<const CD::Id>");
}

}  // namespace CD
}  // namespace zelk_gui_facade
