#include "own_address_filter.h"

#if defined(Q_OS_LINUX)
#include <linux/filter.h>
#include <linux/if_ether.h>
#include <sys/socket.h>

#include <cstdint>
#include <vector>
#endif

namespace korvane {

#if defined(Q_OS_LINUX)

bool dropDatagramsFrom(qintptr descriptor, std::span<const quint32> addresses)
{
    const int socket = int(descriptor);
    // Nothing may be left dropping the addresses of an adapter that has gone
    // (an address another machine may have now).
    const auto detach = [socket] {
        // The system reads an int here too, though it uses none.
        const int unused = 0;
        ::setsockopt(socket, SOL_SOCKET, SO_DETACH_FILTER, &unused, sizeof unused);
        return false;
    };
    if (addresses.empty() || addresses.size() > kMostFilteredAddresses)
        return detach();
    // Classic socket filter: for an IPv4 packet, load its source address
    // (offsets from SKF_NET_OFF count from the network header), compare it
    // with each address in turn, and keep the datagram whole unless one
    // matched.
    const std::size_t count = addresses.size();
    std::vector<sock_filter> code;
    code.reserve(count + 5);
    code.push_back(BPF_STMT(BPF_LD | BPF_H | BPF_ABS, std::uint32_t(SKF_AD_OFF + SKF_AD_PROTOCOL)));
    code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, ETH_P_IP, 0, std::uint8_t(count + 1)));
    code.push_back(BPF_STMT(BPF_LD | BPF_W | BPF_ABS, std::uint32_t(SKF_NET_OFF + 12)));
    for (std::size_t i = 0; i < count; ++i)
        code.push_back(BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, addresses[i], std::uint8_t(count - i), 0));
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0xFFFFFFFFu));  // keep, whole
    code.push_back(BPF_STMT(BPF_RET | BPF_K, 0));            // drop
    const sock_fprog program{static_cast<unsigned short>(code.size()), code.data()};
    return ::setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program) == 0 || detach();
}

#else

bool dropDatagramsFrom(qintptr, std::span<const quint32>)
{
    return false;
}

#endif

} // namespace korvane
