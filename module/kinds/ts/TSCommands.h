#pragma once

// VELKA_IMPORT_TS_MEASURE: the import of thermometric measurements from logger files.
void cmdImportTsMeasure();
