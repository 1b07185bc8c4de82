// Reading and writing back a settings file of many keys, as the window does at its start and at
// closing: the time must grow in step with the number of keys (the fitted complexity says O(N)).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QTemporaryDir>

#include "ui/settings/IniFile.h"

namespace {

void writeKeys(const QString& fileName, int64_t keys)
{
    QByteArray text = "[Form1]\nBounds=10;10;800;600;0;\n";
    for (int64_t i = 0; i < keys; ++i)
        text += "Key" + QByteArray::number(i) + "=value " + QByteArray::number(i) + '\n';
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        std::abort();
}

void readSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("qenADS.ini"));
    writeKeys(fileName, state.range(0));
    for (auto _ : state) {
        const TMemIniFile ini(fileName);
        benchmark::DoNotOptimize(ini.ReadString(QStringLiteral("Form1"), QStringLiteral("Bounds"), {}));
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(readSettings)
    ->RangeMultiplier(4)
    ->Range(10000, 640000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

void rewriteSettings(benchmark::State& state)
{
    QTemporaryDir dir;
    const QString fileName = dir.filePath(QStringLiteral("qenADS.ini"));
    writeKeys(fileName, state.range(0));
    for (auto _ : state) {
        TMemIniFile ini(fileName);
        ini.WriteString(QStringLiteral("Form1"), QStringLiteral("Bounds"),
                        QStringLiteral("12;12;800;600;0;"));
        ini.WriteString(QStringLiteral("Form1"), QStringLiteral("pnl2"), QStringLiteral("200"));
        if (!ini.UpdateFile())
            std::abort();
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(rewriteSettings)
    ->RangeMultiplier(4)
    ->Range(10000, 640000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

}  // namespace

BENCHMARK_MAIN();
