#pragma once
// The machine-command value types the component setters take, declared without their
// definitions (machines/SonarControls.h defines them with these underlying types); PingMode
// comes whole from the model.

#include "model/StateEnums.h"

#include <cstdint>

enum WedgeDisplayPreference : int32_t;
enum UnitSystem : int32_t;
enum BathyPresetColors : int32_t;
enum ApertureWidth : int32_t;
enum TriggerEdge : int32_t;
