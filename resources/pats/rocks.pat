; Hatch patterns of coarse and rock soils for the geology columns of the VELKA module.
; Written for this module in the .pat format: "*NAME, description", then line families.
; Names follow the soil kinds of the EGE catalogue.
*GRAVEL, Гравийный грунт
45, 0,0, 0,0.14, 0.05,-0.09
135, 0,0, 0,0.14, 0.05,-0.09
*ROCK, Скальный грунт
45, 0,0, 0,0.12
135, 0,0, 0,0.12
*FILL, Насыпной грунт
45, 0,0, 0,0.1
135, 0,0, 0.05,0.2, 0.06,-0.08
