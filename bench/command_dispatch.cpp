// A part, not a command: the dispatch that every command goes through, timed apart since no
// command's own work may hide it.
// Command dispatch by name: lookup and invocation through the host's command
// stack with a group as large as the module's (79 commands).

#include "nrxhostgate/edcommandstack.h"

#include <benchmark/benchmark.h>

#include <cwctype>
#include <string>
#include <vector>

namespace {

int g_calls = 0;
void handler() { ++g_calls; }

std::vector<std::wstring> registerGroup(int count)
{
    std::vector<std::wstring> names;
    NcEdCommandStack* stack = GetCommandStack();
    for (int i = 0; i < count; ++i) {
        const std::wstring local = L"BENCH_COMMAND_" + std::to_wstring(i);
        const std::wstring global = L"_" + local;
        stack->addCommand(L"BENCH", global.c_str(), local.c_str(), NCRX_CMD_TRANSPARENT, handler);
        names.push_back(local);
    }
    return names;
}

void BM_LookupByLocalName(benchmark::State& state)
{
    const auto names = registerGroup(79);
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetCommandStack()->lookupCmd(names[i % names.size()].c_str()));
        ++i;
    }
    GetCommandStack()->removeGroup(L"BENCH");
}
BENCHMARK(BM_LookupByLocalName);

void BM_InvokeByGlobalNameAnyCase(benchmark::State& state)
{
    const auto names = registerGroup(79);
    std::vector<std::wstring> typed;
    for (const auto& n : names) {
        std::wstring t = L"_" + n;
        for (auto& c : t)
            c = wchar_t(std::towlower(c));
        typed.push_back(t);
    }
    std::size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(GetCommandStack()->invokeCommand(typed[i % typed.size()].c_str()));
        ++i;
    }
    GetCommandStack()->removeGroup(L"BENCH");
}
BENCHMARK(BM_InvokeByGlobalNameAnyCase);

void BM_RegisterAndRemoveGroup(benchmark::State& state)
{
    for (auto _ : state) {
        registerGroup(79);
        GetCommandStack()->removeGroup(L"BENCH");
    }
}
BENCHMARK(BM_RegisterAndRemoveGroup);

} // namespace

BENCHMARK_MAIN();
