#pragma once

namespace sql {

// How many statements exec and execParams have sent since the program
// started; benchmarks read it to count the round trips of a step.
long long statementsSent();

} // namespace sql
