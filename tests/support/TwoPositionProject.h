#pragma once

class TestDatabase;

// The smallest project tree with two positions: project 1 "Проект" > object 10 "О"
// > subobject 100 "П" > positions 1000 "П-1" and 1001 "П-2" (type 0, in that order).
void insertTwoPositionProject(TestDatabase& db);
