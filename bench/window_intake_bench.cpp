// The window's side of a read with many devices: every reply goes through the
// data-available handler, a batch at a time, and each new device becomes a
// pop-up row. Measures
// how long the event loop is busy with one full read cycle's replies.

#include "app/frm_main.h"
#include "bench/bench_support.h"
#include "tests/support/memory_link.h"

#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// About what the receiving thread takes in one pause while thousands of
// devices answer.
constexpr std::size_t kBatch = 256;

void BM_WindowReadCycle(benchmark::State& state)
{
    const auto replies = bench::readCycle(static_cast<int>(state.range(0)));
    const auto batches = bench::inBatches(replies, kBatch);
    for (auto _ : state) {
        state.PauseTiming();
        // Sends nowhere; the benchmark plays the devices.
        auto link = std::make_unique<MemoryLink>();
        auto window = std::make_unique<frmMain>(*link, [](const QString&) {});
        state.ResumeTiming();
        for (const DatagramBatch& batch : batches)
            link->deliver(batch);
        benchmark::DoNotOptimize(window->devices().size());
        state.PauseTiming();
        window.reset();
        link.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(replies.size()));
    state.counters["datagrams"] = static_cast<double>(replies.size());
}
BENCHMARK(BM_WindowReadCycle)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
