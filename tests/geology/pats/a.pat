; duplicates and edge cases
*DUP, first
0, 0,0, 0,0.1
*DUP, second
0, 0,0, 0,0.2
*
0, 0,0, 0,0.3
*NOFAMILY, empty
*,LEADING
0, 0,0, 0,0.1
*TRAIL,
0, 0,0, 0,0.1
