// The window's side of a read with many devices: every reply goes through the
// data-available handler, a batch at a time, and each new device becomes a
// pop-up row. Measures
// how long the event loop is busy with one full read cycle's replies.

#include "app/frm_main.h"
#include "platform/byte_array_bridge.h"
#include "platform/device_link.h"
#include "protocol/block_reply.h"
#include "protocol/parameter_memory.h"
#include "protocol/read_sequence.h"

#include <QApplication>
#include <QComboBox>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

using namespace korvane;

namespace {

// Sends nowhere; the benchmark plays the devices.
class LoopbackFreeLink : public DeviceLink {
public:
    void bind() override {}
    void send(const QString&, const QByteArray&) override {}
    void broadcast(const QByteArray&) override {}
    void deliverBatch(const DatagramBatch& batch) { deliver(batch); }
};

struct Reply {
    QString source;
    std::string sourceUtf8;
    QByteArray bytes;
};

// About what the receiving thread takes in one pause while thousands of
// devices answer.
constexpr std::size_t kBatch = 256;

std::vector<Reply> readCycle(int devices)
{
    std::vector<Reply> replies;
    std::vector<korvane::ParameterMemory> memories(static_cast<std::size_t>(devices));
    for (int d = 0; d < devices; ++d) {
        auto bytes = memories[static_cast<std::size_t>(d)].bytes();
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(d)) | 1);
    }
    for (const auto offset : korvane::kReadSequenceOffsets)
        for (int d = 0; d < devices; ++d) {
            const auto block = memories[static_cast<std::size_t>(d)].readBlock(offset);
            const auto datagram = korvane::encodeBlockReply(offset, block->data);
            const QString source = QStringLiteral("198.18.%1.%2").arg(d / 250).arg(d % 250 + 2);
            replies.push_back({source, source.toStdString(), toByteArray(datagram)});
        }
    return replies;
}

void BM_WindowReadCycle(benchmark::State& state)
{
    const auto replies = readCycle(static_cast<int>(state.range(0)));
    std::vector<DatagramBatch> batches;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (i % kBatch == 0)
            batches.emplace_back();
        batches.back().append(replies[i].source, replies[i].sourceUtf8, asBytes(replies[i].bytes));
    }
    for (auto _ : state) {
        state.PauseTiming();
        auto link = std::make_unique<LoopbackFreeLink>();
        auto window = std::make_unique<frmMain>(*link, [](const QString&) {});
        state.ResumeTiming();
        for (const DatagramBatch& batch : batches)
            link->deliverBatch(batch);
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
