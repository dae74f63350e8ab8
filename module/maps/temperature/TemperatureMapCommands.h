#pragma once

#include <functional>
#include <memory>

class QWidget;
class TemperatureMapFormBase;

// VELKA_TEMPERATURE_MAP
void cmdTemperatureMap();
// VELKA_TEMP_DIFF_MAP
void cmdTempDiffMap();

// The run both temperature map commands share: connection and position checks,
// the boundary prompt (or the position's first stored contour), the form, the
// contouring dialog with the form's points and boundary, one map build after
// OK and the value labels when asked for. The form is made by `makeForm`, the
// level map id read from `levelMapId` when the contouring dialog is prepared.
void runTemperatureMapCommand(const std::function<std::unique_ptr<TemperatureMapFormBase>(QWidget*)>& makeForm,
                              const std::function<int()>& levelMapId);
