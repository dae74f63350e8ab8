#pragma once

// VELKA_IMPORT_TSS_MEASURE: the import dialog of snow densities and heights.
void cmdImportTssMeasure();
