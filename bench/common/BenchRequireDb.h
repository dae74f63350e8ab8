#pragma once

#include "support/TestDatabase.h"

#include <benchmark/benchmark.h>

// Ends the benchmark with an error when no test cluster is configured
// (scripts/bench starts one and sets the VELKA_TEST_PG* variables).
#define VELKA_BENCH_REQUIRE_DB(state)                                                       \
    do {                                                                                    \
        if (!TestDatabase::available()) {                                                   \
            (state).SkipWithError("no test PostgreSQL cluster (VELKA_TEST_PG* variables)"); \
            return;                                                                         \
        }                                                                                   \
    } while (0)
