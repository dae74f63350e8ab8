#pragma once

// VELKA_INSERT_TSGV, VELKA_INSERT_TSGN, VELKA_INSERT_TSGVN
void cmdInsertTsgv();
void cmdInsertTsgn();
void cmdInsertTsgvn();

// VELKA_IMPORT_TSG_MEASURE: the import dialog of the stabilisers' temperatures.
void cmdImportTsgMeasure();
