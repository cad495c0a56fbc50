#include "host_namespace.h"

#include <sys/stat.h>

namespace korvane::emulator {

std::optional<bool> inHostNetworkNamespace()
{
    struct stat own {};
    struct stat host {};
    if (::stat("/proc/self/ns/net", &own) != 0 || ::stat("/proc/1/ns/net", &host) != 0)
        return std::nullopt;
    return own.st_dev == host.st_dev && own.st_ino == host.st_ino;
}

} // namespace korvane::emulator
