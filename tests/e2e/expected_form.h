#pragma once

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>

#include <cstdint>
#include <vector>

// What the parameter form must show for a device, worked out from the bytes
// of its memory and from which of its replies arrived, independently of the
// program's own decoders.
struct ExpectedForm {
    QString serverAddr;
    QString serverPort;
    QString mac;
    QString deviceId;
    QString manageCard;  // the 8-digit form (the ten-digit box stays unchecked)
    QString ipAddr;
    QString mask;
    QString gateway;
    QString dns;
    bool dhcp = false;

    bool operator==(const ExpectedForm&) const = default;
};

// All parameter blocks arrived.
ExpectedForm expectedForm(const QByteArray& memory);

// Only the blocks in arrived did; the rest show the form's defaults.
ExpectedForm expectedForm(const QByteArray& memory, const QSet<quint16>& arrived);

// The card numbers in memory order, entry 0 to 127.
std::vector<std::uint32_t> cardNumbers(const QByteArray& memory);

// The card numbers of the card blocks among offsets, in that order: what a
// device's card list holds after those replies arrived in that order.
std::vector<std::uint32_t> cardNumbersOf(const QByteArray& memory, const QList<quint16>& offsets);

QString describe(const ExpectedForm& form);
