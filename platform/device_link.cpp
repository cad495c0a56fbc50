/*
 * Hands received datagrams to listeners, first as one batch and then, only while something is
 * connected to the single-datagram signal, each with its own copy of the bytes.
 */
#include "device_link.h"

#include "platform/byte_array_bridge.h"

#include <QMetaMethod>

#include <string>

namespace korvane {

void DeviceLink::deliver(const DatagramBatch& batch)
{
    if (batch.empty())
        return;
    emit datagramsReceived(batch);
    if (!oneByOneListened())
        return;
    const auto datagrams = batch.datagrams();
    for (std::size_t i = 0; i < datagrams.size(); ++i)
        emit datagramReceived(batch.source(i), toByteArray(datagrams[i].bytes));
}

bool DeviceLink::oneByOneListened() const
{
    static const QMetaMethod oneByOne = QMetaMethod::fromSignal(&DeviceLink::datagramReceived);
    return isSignalConnected(oneByOne);
}

void DeviceLink::deliver(const QString& source, const QByteArray& datagram)
{
    // The batch keeps a view of this text and a pointer to source, so both must live until the
    // emit has returned.
    const std::string sourceUtf8 = source.toStdString();
    DatagramBatch batch;
    batch.append(source, sourceUtf8, asBytes(datagram));
    emit datagramsReceived(batch);
    if (oneByOneListened())
        emit datagramReceived(source, datagram);
}

} // namespace korvane
