// Sorting a result store of one million entries by each column, as a click on a column header
// of the result list does.
#include <benchmark/benchmark.h>

#include <random>

#include "engine/mfsADS.h"

namespace {

std::unique_ptr<Tmfs> makeStore(int count)
{
    auto store = std::make_unique<Tmfs>();
    std::mt19937 random(42);
    const char* streams[] = {":Zone.Identifier:$DATA", ":SummaryInformation:$DATA", ":favicon:$DATA"};
    for (int i = 0; i < count; ++i) {
        std::string path = "/home/user/Downloads/Projekt ";
        path.append(std::to_string(random() % 2000)).append("/Datei ").append(std::to_string(random()));
        path.append(i % 3 ? ".pdf" : ".exe");
        auto entry = std::make_unique<TFileObject>("01.01.2020 10:00", 40000 + random() % 10000,
                                                   random() % 100000000, path, false, random() % 64);
        TStreamRecord s;
        s.RawName = streams[random() % 3];
        entry->Streams.push_back(s);
        store->Add(std::move(entry));
    }
    return store;
}

void sortByColumn(benchmark::State& state)
{
    const auto column = static_cast<unsigned>(state.range(0));
    auto store = makeStore(1'000'000);
    bool ascending = true;
    for (auto _ : state) {
        store->SortBy(column, ascending);
        ascending = !ascending;  // each round sorts an already sorted store the other way
    }
    state.SetLabel(std::array{"name", "date", "size", "attributes", "streams"}[column]);
}
BENCHMARK(sortByColumn)->DenseRange(0, 4)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

BENCHMARK_MAIN();
