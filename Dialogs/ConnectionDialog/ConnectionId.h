#pragma once
// The identity of one sonar row of the connection dialog: the GUI protege id and the head's
// record. Two ids are equal when both the protege id and the record object are the same.

#include "Engine/SonarInfo.h"

#include <QMetaType>

#include <memory>

namespace zelk_gui_facade {
namespace CD {

struct Id {
    int protegeId = 0;
    std::shared_ptr<SonarInfo> sonarInfo;

    bool operator==(const Id& other) const { return protegeId == other.protegeId && sonarInfo == other.sonarInfo; }
    bool operator!=(const Id& other) const { return !(*this == other); }
};

// Registers the id under "zelk_gui_facade::CD::Id" and "CD::Id" (and its shared pointer).
void RegisterIdMetaTypes();

}  // namespace CD
}  // namespace zelk_gui_facade

Q_DECLARE_METATYPE(zelk_gui_facade::CD::Id)
Q_DECLARE_METATYPE(std::shared_ptr<const zelk_gui_facade::CD::Id>)
