// Arbitrary bytes read as a backup (JSON). The reader must give devices or a
// message, never crash; every device it gives can be restored as it stands.

#include "cli/device_output.h"
#include "cli/site_file.h"
#include "cli/mac_text.h"
#include "protocol/ipv4.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

void require(bool condition, const char* what)
{
    if (!condition) {
        std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray json(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const auto parsed = korvane::parseSavedDevices(json);
    if (const auto* message = std::get_if<QString>(&parsed)) {
        require(!message->isEmpty(), "a refused backup says why");
        return 0;
    }
    for (const korvane::SavedDevice& device : std::get<QList<korvane::SavedDevice>>(parsed)) {
        require(korvane::Ipv4::parse(device.source.toStdString()).has_value(), "source is an address");
        require(device.mac.isEmpty() || korvane::normalizedMacText(device.mac.toStdString()) == device.mac.toStdString(),
                "mac normalised");
        require(!device.values.card || *device.values.card != 0, "a card of 0 is never restored");
    }
    return 0;
}
