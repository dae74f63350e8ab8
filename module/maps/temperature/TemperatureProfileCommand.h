#pragma once

// VELKA_TEMPERATURE_PROFILE: the temperatures of one cycle along a profile line.
void temperatureProfileCommand();
// VELKA_TEMP_DIFF_PROFILE: the change of temperature between the base and the current cycle.
void temperatureDiffProfileCommand();
