#pragma once

// What the benchmarks share: the CPU the process has spent, and one read
// cycle's replies of many devices, to replay into the window without a
// network. A benchmark that needs a link to deliver them through uses the
// tests' in-memory link (tests/support/memory_link.h).

#include "platform/byte_array_bridge.h"
#include "platform/datagram_batch.h"
#include "protocol/block_reply.h"
#include "protocol/parameter_memory.h"
#include "protocol/read_sequence.h"

#include <QByteArray>
#include <QString>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/resource.h>
#endif

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace korvane::bench {

#if defined(_WIN32)
// User and kernel CPU time of this process so far (GetProcessTimes), in
// milliseconds, each or together.
struct ProcessTimes {
    double userMs = 0;
    double kernelMs = 0;
};
inline ProcessTimes processTimes()
{
    FILETIME created{}, exited{}, kernel{}, user{};
    if (!::GetProcessTimes(::GetCurrentProcess(), &created, &exited, &kernel, &user))
        return {};
    // In units of 100 ns.
    const auto ms = [](const FILETIME& time) {
        return double((std::uint64_t(time.dwHighDateTime) << 32) | time.dwLowDateTime) / 1e4;
    };
    return {ms(user), ms(kernel)};
}

inline double cpuMs()
{
    const ProcessTimes times = processTimes();
    return times.userMs + times.kernelMs;
}
#else
// User and system CPU time of this process so far, in milliseconds.
inline double cpuMs()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
}
#endif

struct Reply {
    QString source;
    std::string sourceUtf8;
    QByteArray bytes;
};

// Every reply of a read of this many devices (198.18.1.1 onwards), in the
// order the read asks for the blocks: every device's block 0, then every
// device's block 16, and so on. Each device's memory holds bytes of its own,
// none of them zero.
inline std::vector<Reply> readCycle(int devices)
{
    std::vector<ParameterMemory> memories(static_cast<std::size_t>(devices));
    for (int d = 0; d < devices; ++d) {
        auto bytes = memories[static_cast<std::size_t>(d)].bytes();
        for (std::size_t i = 0; i < bytes.size(); ++i)
            bytes[i] = static_cast<std::uint8_t>((i * 7 + static_cast<std::size_t>(d)) | 1);
    }
    // One text per device, shared by its replies, as the link does.
    std::vector<QString> sources;
    for (int d = 0; d < devices; ++d)
        sources.push_back(QStringLiteral("198.18.%1.%2").arg(1 + d / 250).arg(d % 250 + 1));
    std::vector<Reply> replies;
    for (const auto offset : kReadSequenceOffsets)
        for (int d = 0; d < devices; ++d) {
            const auto block = memories[static_cast<std::size_t>(d)].readBlock(offset);
            const auto datagram = encodeBlockReply(offset, block->data);
            replies.push_back({sources[std::size_t(d)], sources[std::size_t(d)].toStdString(), toByteArray(datagram)});
        }
    return replies;
}

// The replies in batches of this many, as the receiving thread hands them
// over. The batches point into the replies.
inline std::vector<DatagramBatch> inBatches(const std::vector<Reply>& replies, std::size_t size)
{
    std::vector<DatagramBatch> batches;
    for (std::size_t i = 0; i < replies.size(); ++i) {
        if (i % size == 0)
            batches.emplace_back();
        batches.back().append(replies[i].source, replies[i].sourceUtf8, asBytes(replies[i].bytes));
    }
    return batches;
}

} // namespace korvane::bench
