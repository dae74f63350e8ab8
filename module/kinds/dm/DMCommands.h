#pragma once

// VELKA_IMPORT_DM_MEASURE: the DM measurement import on the host's main window.
void cmdImportDmMeasure();
