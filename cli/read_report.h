#pragma once

#include "protocol/identity_proof.h"

#include "platform/device_reader.h"

#include <QList>
#include <QString>

namespace korvane {

// The progress line of a read: requests sent, devices heard, blocks missing.
QString readProgressText(const DeviceReader::Progress& progress);

// Names every device that did not send all 37 blocks on standard error;
// gives how many there were.
int reportIncomplete(const QList<DeviceReading>& readings);

// Names every address that more than one device answered from, with the
// MACs heard, on standard error; gives how many there were.
int reportConflicts(const QList<DeviceReading>& readings);

// Which MACs answered from which address, for the proofs of identity_proof.h.
std::vector<HeardAddress> heardAddresses(const QList<DeviceReading>& readings);

// Names every MAC that answered from more than one address, with those
// addresses, on standard error; only the MAC of onlyFor when it is given.
// Gives how many there were.
int reportSameMac(const QList<DeviceReading>& readings, const QString& onlyFor = {});

// "同一 MAC 从多个地址应答：02:4B:56:12:01:0A（198.18.1.10 198.18.1.11）".
QString sameMacText(const QString& mac, const QStringList& addresses);

// One line on standard error naming the devices outside every network of
// the machine and the adapter each is sent to through; gives how many.
int reportOtherSubnets(const QList<DeviceReading>& readings);

// "地址冲突：198.18.1.10（02:4B:56:12:01:0A 02:4B:57:12:01:0A）".
QString conflictText(const DeviceReading& reading);

} // namespace korvane
