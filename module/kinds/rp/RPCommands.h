#pragma once

// VELKA_IMPORT_RP_MEASURE: the RP measurement import on the host's main window.
void cmdImportRpMeasure();
