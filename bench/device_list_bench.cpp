// How long the intake of one read takes when many devices answer at once:
// every device sends the 37 block replies, interleaved as they arrive on a
// busy network.

#include "form/form_view.h"
#include "protocol/block_reply.h"
#include "protocol/device_list.h"
#include "protocol/parameter_memory.h"
#include "protocol/read_sequence.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

struct Datagram {
    std::string source;
    std::array<std::uint8_t, korvane::kBlockReplySize> bytes;
};

std::vector<Datagram> readCycle(int devices)
{
    std::vector<std::string> addresses;
    std::vector<korvane::ParameterMemory> memories(static_cast<std::size_t>(devices));
    for (int d = 0; d < devices; ++d) {
        addresses.push_back("198.18." + std::to_string(d / 250) + "." + std::to_string(d % 250 + 2));
        auto bytes = memories[static_cast<std::size_t>(d)].bytes();
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(d)) | 1);
    }
    std::vector<Datagram> datagrams;
    for (const auto offset : korvane::kReadSequenceOffsets)
        for (int d = 0; d < devices; ++d) {
            const auto block = memories[static_cast<std::size_t>(d)].readBlock(offset);
            datagrams.push_back({addresses[static_cast<std::size_t>(d)], korvane::encodeBlockReply(offset, block->data)});
        }
    return datagrams;
}

void BM_ReadCycleIntake(benchmark::State& state)
{
    const auto datagrams = readCycle(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        korvane::DeviceList list;
        for (const auto& d : datagrams)
            benchmark::DoNotOptimize(list.receive(d.source, d.bytes));
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(datagrams.size()));
    state.counters["datagrams"] = static_cast<double>(datagrams.size());
}
BENCHMARK(BM_ReadCycleIntake)->Arg(1)->Arg(100)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

// One request's replies reaching the list in the middle of a read, in the
// random order devices answer in, with the caches gone cold as they are in the
// 40 ms between two requests: every reply then lands on a row that is not in
// the cache.
void BM_RequestToColdRows(benchmark::State& state)
{
    const int devices = static_cast<int>(state.range(0));
    const auto datagrams = readCycle(devices);
    // Requests already answered before the measured one: the settings, the
    // addresses and a few card blocks.
    constexpr std::size_t kAnswered = 10;
    const auto perRequest = static_cast<std::size_t>(devices);
    std::vector<korvane::IncomingDatagram> request;
    for (std::size_t d = 0; d < perRequest; ++d) {
        const Datagram& datagram = datagrams[kAnswered * perRequest + d];
        request.push_back({datagram.source, datagram.bytes});
    }
    std::mt19937 random(7);
    std::shuffle(request.begin(), request.end(), random);
    // Larger than any cache: writing it all throws the list out of them.
    std::vector<std::uint8_t> evict(std::size_t(64) << 20);
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<korvane::DeviceList>();
        for (std::size_t i = 0; i < kAnswered * perRequest; ++i)
            list->receive(datagrams[i].source, datagrams[i].bytes);
        for (std::size_t i = 0; i < evict.size(); i += 64)
            evict[i] = static_cast<std::uint8_t>(evict[i] + 1);
        state.ResumeTiming();
        benchmark::DoNotOptimize(list->receive(request));
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(request.size()));
}
BENCHMARK(BM_RequestToColdRows)->Arg(1000)->Arg(4000)->Iterations(40)->Unit(benchmark::kMicrosecond);

void BM_RecordToForm(benchmark::State& state)
{
    const auto datagrams = readCycle(1);
    korvane::DeviceList list;
    for (const auto& d : datagrams)
        list.receive(d.source, d.bytes);
    const auto& record = *list.at(0).record;
    for (auto _ : state)
        benchmark::DoNotOptimize(korvane::recordToForm(record));
}
BENCHMARK(BM_RecordToForm);

} // namespace

BENCHMARK_MAIN();
