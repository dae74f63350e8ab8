; Hatch patterns of soils for the geology columns of the VELKA module.
; Written for this module in the .pat format: "*NAME, description", then line families.
; Names follow the soil kinds of the EGE catalogue.
*SAND, Песок
0, 0,0, 0.05,0.1, 0.02,-0.08
*SANDY_LOAM, Супесь
0, 0,0, 0.06,0.1, 0.08,-0.04,0.02,-0.04
*LOAM, Суглинок
0, 0,0, 0.07,0.1, 0.14,-0.06
*CLAY, Глина
0, 0,0, 0,0.08
*PEAT, Торф
0, 0,0, 0,0.16
90, 0,0, 0.08,0.12, 0.06,-0.1
*ICE, Лёд
90, 0,0, 0,0.08, 0.12,-0.04
