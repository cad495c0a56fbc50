#include "host_namespace.h"

#include <filesystem>
#include <system_error>

#include <sys/stat.h>

namespace korvane::emulator {

namespace {

bool sameNamespace(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

} // namespace

std::optional<bool> inHostNetworkNamespace()
{
    struct stat own {};
    if (::stat("/proc/self/ns/net", &own) != 0)
        return std::nullopt;

    struct stat host {};
    if (::stat("/proc/1/ns/net", &host) == 0)
        return sameNamespace(own, host);

    // Containers often hide process 1 even from root; a namespace that "ip
    // netns add" made is still known by its name.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
        struct stat named {};
        if (::stat(entry.path().c_str(), &named) == 0 && sameNamespace(own, named))
            return false;
    }
    return std::nullopt;
}

} // namespace korvane::emulator
