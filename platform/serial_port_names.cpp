/*
 * Asks Qt for the ports afresh on each call; with no ports the list is empty.
 */
#include "serial_port_names.h"

#include <QSerialPortInfo>

namespace korvane {

QStringList serialPortNames()
{
    QStringList names;
    const auto ports = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo& port : ports)
        names.append(port.portName());
    return names;
}

} // namespace korvane
