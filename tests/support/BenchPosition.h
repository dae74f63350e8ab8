#pragma once

class TestDatabase;

// The project tree of the benchmarks that work in one position: project 1 "bench"
// > object 1 > subobject 1 > position 1 "П1", and cycles 1 and 2 (2024-01-01, 2024-02-01).
void insertBenchPosition(TestDatabase& db);
