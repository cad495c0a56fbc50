#include "on_link_send.h"

#if defined(Q_OS_WIN)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <netinet/in.h>
#include <sys/socket.h>
#include <cerrno>
#include <cstring>
#endif

namespace korvane {

#if defined(Q_OS_LINUX)

bool askArrivalAdapter(qintptr descriptor)
{
    const int on = 1;
    return ::setsockopt(int(descriptor), IPPROTO_IP, IP_PKTINFO, &on, sizeof on) == 0
        && ::setsockopt(int(descriptor), IPPROTO_IP, IP_RECVTTL, &on, sizeof on) == 0;
}

int sendOnLink(qintptr descriptor, quint32 destination, quint16 port, int adapter, std::span<const std::uint8_t> bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(destination);
    iovec vector{const_cast<std::uint8_t*>(bytes.data()), bytes.size()};
    alignas(cmsghdr) char control[CMSG_SPACE(sizeof(in_pktinfo))] = {};
    msghdr message{};
    message.msg_name = &to;
    message.msg_namelen = sizeof to;
    message.msg_iov = &vector;
    message.msg_iovlen = 1;
    message.msg_control = control;
    message.msg_controllen = sizeof control;
    cmsghdr* header = CMSG_FIRSTHDR(&message);
    header->cmsg_level = IPPROTO_IP;
    header->cmsg_type = IP_PKTINFO;
    header->cmsg_len = CMSG_LEN(sizeof(in_pktinfo));
    in_pktinfo info{};
    info.ipi_ifindex = adapter;
    std::memcpy(CMSG_DATA(header), &info, sizeof info);
    // The adapter alone would still follow a default route through it to
    // the gateway; MSG_DONTROUTE leaves only its link, and with no route
    // there the system takes the address for a neighbour on it.
    return ::sendmsg(int(descriptor), &message, MSG_DONTROUTE) < 0 ? errno : 0;
}

#elif defined(Q_OS_WIN)

bool askArrivalAdapter(qintptr descriptor)
{
    // Qt's own reading asks for these already; asked again, so that it
    // does not depend on Qt's choice.
    const DWORD on = 1;
    const bool adapter = ::setsockopt(SOCKET(descriptor), IPPROTO_IP, IP_PKTINFO, reinterpret_cast<const char*>(&on), sizeof on) == 0;
#if defined(IP_RECVTTL)
    ::setsockopt(SOCKET(descriptor), IPPROTO_IP, IP_RECVTTL, reinterpret_cast<const char*>(&on), sizeof on);
#endif
    return adapter;
}

int sendOnLink(qintptr descriptor, quint32 destination, quint16 port, int adapter, std::span<const std::uint8_t> bytes)
{
    const SOCKET socket = SOCKET(descriptor);
    // IPv4 takes the index in network byte order here.
    const DWORD index = htonl(DWORD(adapter));
    if (::setsockopt(socket, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&index), sizeof index) != 0)
        return ::WSAGetLastError();
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(destination);
    const int sent = ::sendto(socket, reinterpret_cast<const char*>(bytes.data()), int(bytes.size()), 0,
                              reinterpret_cast<const sockaddr*>(&to), sizeof to);
    const int error = sent < 0 ? ::WSAGetLastError() : 0;
    // The socket's other sends follow the routes again.
    const DWORD none = 0;
    ::setsockopt(socket, IPPROTO_IP, IP_UNICAST_IF, reinterpret_cast<const char*>(&none), sizeof none);
    return error;
}

#else

bool askArrivalAdapter(qintptr)
{
    return false;
}

// Elsewhere the routes decide, as for any other send.
int sendOnLink(qintptr descriptor, quint32 destination, quint16 port, int, std::span<const std::uint8_t> bytes)
{
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(destination);
    return ::sendto(int(descriptor), bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&to), sizeof to) < 0 ? errno : 0;
}

#endif

} // namespace korvane
