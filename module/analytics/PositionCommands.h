#pragma once

// The position commands of the command group.
void addContourCommand();             // VELKA_POSITION_ADD_CONTOUR
void addDeformationProfileCommand();  // VELKA_POSITION_ADD_DM_PROFILE
void addThermalProfileCommand();      // VELKA_POSITION_ADD_TS_PROFILE
void drawPositionCommand();           // VELKA_POSITION_DRAW
void positionPassportCommand();       // VELKA_POSITION_PROPS
void positionSummaryCommand();        // VELKA_POSITION_SUMMARY
