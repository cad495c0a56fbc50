/*
 * Works out from a device's raw memory image what the parameter form and the card list should
 * hold. Small readers turn bytes into numbers, dotted addresses and texts, and the two
 * expectedForm functions place them in the form's fields, with defaults for blocks that did not
 * arrive. Nothing here keeps state or checks the image's size, so the image must cover the offsets
 * read, up to byte 767 for the card numbers.
 */
#include "expected_form.h"

#include <QStringList>

namespace {

// Plain char may be signed: a byte 0xE3 would then widen to -29 and spoil the values that are ORed
// together from it.
quint8 byteAt(const QByteArray& memory, int at)
{
    return static_cast<quint8>(memory.at(at));
}

quint32 le32(const QByteArray& memory, int at)
{
    // The top byte is widened to unsigned before its shift, since 0x80 << 24 does not fit an int.
    // The bytes FE CA AD 0B give 0x0BADCAFE.
    return byteAt(memory, at) | byteAt(memory, at + 1) << 8 | byteAt(memory, at + 2) << 16 | static_cast<quint32>(byteAt(memory, at + 3)) << 24;
}

QString dotted(const QByteArray& memory, int at)
{
    return QStringLiteral("%1.%2.%3.%4").arg(byteAt(memory, at)).arg(byteAt(memory, at + 1)).arg(byteAt(memory, at + 2)).arg(byteAt(memory, at + 3));
}

QByteArray bytesUntilZero(const QByteArray& memory, int at, int size)
{
    // A text that fills its area has no zero, and then the whole area is the text.
    const QByteArray area = memory.mid(at, size);
    const qsizetype zero = area.indexOf('\0');
    return zero < 0 ? area : area.left(zero);
}

QString textUntilZero(const QByteArray& memory, int at, int size)
{
    return QString::fromUtf8(bytesUntilZero(memory, at, size));
}

} // namespace

ExpectedForm expectedForm(const QByteArray& memory)
{
    return expectedForm(memory, {0, 16, 48, 64, 80});
}

ExpectedForm expectedForm(const QByteArray& memory, const QSet<quint16>& arrived)
{
    ExpectedForm form;
    if (arrived.contains(0)) {
        QStringList mac;
        for (int i = 0; i < 6; ++i)
            mac << QStringLiteral("%1").arg(byteAt(memory, i), 2, 16, QLatin1Char('0')).toUpper();
        form.mac = mac.join(QLatin1Char(':'));
        form.serverPort = QString::number(byteAt(memory, 6) | byteAt(memory, 7) << 8);
        form.dhcp = byteAt(memory, 8) != 0;
        form.manageCard = QStringLiteral("%1").arg(le32(memory, 12), 8, 16, QLatin1Char('0')).toUpper();
    } else {
        form.mac = QStringLiteral("NULL");
        form.serverPort = QStringLiteral("80");
    }
    if (arrived.contains(16)) {
        form.ipAddr = dotted(memory, 16);
        form.gateway = dotted(memory, 20);
        form.mask = dotted(memory, 24);
        form.dns = dotted(memory, 28);
    }
    // The text is taken from the first 12 bytes at 48, although the next field starts at 64.
    form.deviceId = arrived.contains(48) ? textUntilZero(memory, 48, 12) : QStringLiteral("QZ");
    // The address is whole when both halves came, whatever their order; the
    // second half alone is not shown. The halves are joined as bytes, since a
    // character may be cut in two by them.
    if (arrived.contains(64))
        form.serverAddr = QString::fromUtf8(bytesUntilZero(memory, 64, 16)
                                            + (arrived.contains(80) ? bytesUntilZero(memory, 80, 16) : QByteArray()));
    else
        form.serverAddr = QStringLiteral("192.168.35.58");
    return form;
}

std::vector<std::uint32_t> cardNumbers(const QByteArray& memory)
{
    std::vector<std::uint32_t> cards;
    for (int k = 0; k < 128; ++k)
        cards.push_back(le32(memory, 256 + 4 * k));
    return cards;
}

std::vector<std::uint32_t> cardNumbersOf(const QByteArray& memory, const QList<quint16>& offsets)
{
    std::vector<std::uint32_t> cards;
    for (const quint16 offset : offsets) {
        // Parameter blocks are skipped. The last card block starts at 752 and ends at 768, where
        // the 128 numbers of 4 bytes from 256 end too.
        if (offset < 256 || offset > 752)
            continue;
        for (int at = 0; at < 16; at += 4)
            cards.push_back(le32(memory, offset + at));
    }
    return cards;
}

QString describe(const ExpectedForm& form)
{
    return QStringLiteral("server=%1 port=%2 mac=%3 id=%4 card=%5 ip=%6 mask=%7 gw=%8 dns=%9 dhcp=%10")
        .arg(form.serverAddr, form.serverPort, form.mac, form.deviceId, form.manageCard, form.ipAddr, form.mask, form.gateway, form.dns)
        .arg(form.dhcp);
}
