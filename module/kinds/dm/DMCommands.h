#pragma once

// VELKA_IMPORT_DM_MEASURE: the DM measurement import on the host's main window.
void cmdImportDmMeasure();

// VELKA_DEFORMATION_PREDICTION: the deformation prediction of the current project.
void cmdDeformationPrediction();
