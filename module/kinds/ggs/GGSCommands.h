#pragma once

// VELKA_IMPORT_GGS_MEASURE: the import dialog of ground-water levels.
void cmdImportGgsMeasure();
