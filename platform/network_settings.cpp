#include "network_settings.h"

#if defined(Q_OS_LINUX)
#include <linux/neighbour.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fstream>
#include <functional>
#include <span>
#include <vector>
#elif defined(Q_OS_WIN)
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <netioapi.h>
#include <windows.h>

#include <QString>

#include <algorithm>
#include <atomic>
#endif

namespace korvane {

#if defined(Q_OS_LINUX)

namespace {

constexpr int kNetAdmin = 12;  // CAP_NET_ADMIN

// One rtnetlink request of a header, a fixed part and attributes.
class Request {
public:
    Request(std::uint16_t type, std::uint16_t flags, const void* fixed, std::size_t size)
    {
        bytes_.resize(NLMSG_SPACE(size));
        auto* header = reinterpret_cast<nlmsghdr*>(bytes_.data());
        header->nlmsg_type = type;
        header->nlmsg_flags = std::uint16_t(flags | NLM_F_REQUEST | NLM_F_ACK);
        header->nlmsg_seq = 1;
        std::memcpy(NLMSG_DATA(header), fixed, size);
        header->nlmsg_len = std::uint32_t(NLMSG_LENGTH(size));
    }
    void attribute(std::uint16_t type, const void* value, std::size_t size)
    {
        const std::size_t at = NLMSG_ALIGN(header()->nlmsg_len);
        bytes_.resize(at + RTA_SPACE(size));
        auto* attribute = reinterpret_cast<rtattr*>(bytes_.data() + at);
        attribute->rta_type = type;
        attribute->rta_len = std::uint16_t(RTA_LENGTH(size));
        std::memcpy(RTA_DATA(attribute), value, size);
        header()->nlmsg_len = std::uint32_t(at + RTA_SPACE(size));
    }
    std::span<const std::uint8_t> bytes() const { return {bytes_.data(), header()->nlmsg_len}; }

private:
    nlmsghdr* header() { return reinterpret_cast<nlmsghdr*>(bytes_.data()); }
    const nlmsghdr* header() const { return reinterpret_cast<const nlmsghdr*>(bytes_.data()); }
    std::vector<std::uint8_t> bytes_;
};

// Sends the request; calls each answer that is not the acknowledgement.
// Gives the system's error number, 0 when it was done.
int exchange(const Request& request, const std::function<void(const nlmsghdr&)>& answer = {})
{
    const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (socket < 0)
        return errno;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    const auto bytes = request.bytes();
    int error = 0;
    if (::sendto(socket, bytes.data(), bytes.size(), 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) < 0)
        error = errno;
    std::array<std::uint8_t, 8192> buffer{};
    for (bool done = error != 0; !done;) {
        const ssize_t size = ::recv(socket, buffer.data(), buffer.size(), 0);
        if (size < 0) {
            error = errno;
            break;
        }
        int left = int(size);
        for (auto* header = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(header, left); header = NLMSG_NEXT(header, left)) {
            if (header->nlmsg_type == NLMSG_ERROR) {
                nlmsgerr result{};
                std::memcpy(&result, NLMSG_DATA(header), sizeof result);
                error = -result.error;
                done = true;
                break;
            }
            if (header->nlmsg_type == NLMSG_DONE) {
                done = true;
                break;
            }
            if (answer)
                answer(*header);
        }
    }
    ::close(socket);
    return error;
}

std::optional<std::string> reasonOf(int error)
{
    if (error == 0)
        return std::nullopt;
    return std::string(std::strerror(error));
}

ifaddrmsg addressMessage(int adapter, int prefix)
{
    ifaddrmsg message{};
    message.ifa_family = AF_INET;
    message.ifa_prefixlen = std::uint8_t(prefix);
    message.ifa_scope = RT_SCOPE_UNIVERSE;
    message.ifa_index = std::uint32_t(adapter);
    return message;
}

// A request about the neighbour entry of address on the adapter.
Request neighbourRequest(std::uint16_t type, std::uint16_t flags, int adapter, quint32 address, std::uint16_t state)
{
    ndmsg message{};
    message.ndm_family = AF_INET;
    message.ndm_ifindex = adapter;
    message.ndm_state = state;
    Request request(type, flags, &message, sizeof message);
    const std::uint32_t wire = htonl(address);
    request.attribute(NDA_DST, &wire, sizeof wire);
    return request;
}

} // namespace

bool mayChangeNetwork()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("CapEff:", 0) != 0)
            continue;
        const unsigned long long effective = std::stoull(line.substr(7), nullptr, 16);
        return (effective >> kNetAdmin) & 1u;
    }
    return false;
}

std::optional<std::string> addTemporaryAddress(int adapter, quint32 address, int prefix, int validSeconds)
{
    const ifaddrmsg message = addressMessage(adapter, prefix);
    Request request(RTM_NEWADDR, NLM_F_CREATE | NLM_F_EXCL, &message, sizeof message);
    const std::uint32_t wire = htonl(address);
    request.attribute(IFA_LOCAL, &wire, sizeof wire);
    request.attribute(IFA_ADDRESS, &wire, sizeof wire);
    const std::uint32_t mask = prefix == 0 ? 0 : ~std::uint32_t(0) << (32 - prefix);
    const std::uint32_t broadcast = htonl(address | ~mask);
    request.attribute(IFA_BROADCAST, &broadcast, sizeof broadcast);
    ifa_cacheinfo lifetime{};
    lifetime.ifa_prefered = 0;
    lifetime.ifa_valid = std::uint32_t(validSeconds);
    request.attribute(IFA_CACHEINFO, &lifetime, sizeof lifetime);
    return reasonOf(exchange(request));
}

std::optional<std::string> removeAddress(int adapter, quint32 address, int prefix)
{
    const ifaddrmsg message = addressMessage(adapter, prefix);
    Request request(RTM_DELADDR, 0, &message, sizeof message);
    const std::uint32_t wire = htonl(address);
    request.attribute(IFA_LOCAL, &wire, sizeof wire);
    return reasonOf(exchange(request));
}

std::optional<std::string> pinNeighbour(int adapter, quint32 address, std::span<const std::uint8_t, 6> mac)
{
    Request request = neighbourRequest(RTM_NEWNEIGH, NLM_F_CREATE | NLM_F_REPLACE, adapter, address, NUD_PERMANENT);
    request.attribute(NDA_LLADDR, mac.data(), mac.size());
    return reasonOf(exchange(request));
}

std::optional<std::string> removeNeighbour(int adapter, quint32 address)
{
    return reasonOf(exchange(neighbourRequest(RTM_DELNEIGH, 0, adapter, address, 0)));
}

namespace {

// Made ready while the program runs normally; read by a signal handler.
std::array<std::uint8_t, 64> armedRemoval{};
volatile std::sig_atomic_t armedSize = 0;

} // namespace

void armNeighbourRemoval(int adapter, quint32 address)
{
    armedSize = 0;
    const Request request = neighbourRequest(RTM_DELNEIGH, 0, adapter, address, 0);
    const auto bytes = request.bytes();
    if (bytes.size() > armedRemoval.size())
        return;
    std::copy(bytes.begin(), bytes.end(), armedRemoval.begin());
    armedSize = std::sig_atomic_t(bytes.size());
}

void disarmNeighbourRemoval()
{
    armedSize = 0;
}

void removeArmedNeighbour() noexcept
{
    const std::size_t size = std::size_t(armedSize);
    if (size == 0)
        return;
    const int socket = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE);
    if (socket < 0)
        return;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    [[maybe_unused]] const auto sent = ::sendto(socket, armedRemoval.data(), size, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel);
    ::close(socket);
}

bool neighbourAnswered(int adapter, quint32 address)
{
    const Request request = neighbourRequest(RTM_GETNEIGH, 0, adapter, address, 0);
    bool answered = false;
    exchange(request, [&](const nlmsghdr& header) {
        if (header.nlmsg_type != RTM_NEWNEIGH)
            return;
        ndmsg found{};
        std::memcpy(&found, NLMSG_DATA(&header), sizeof found);
        answered = (found.ndm_state & (NUD_REACHABLE | NUD_STALE | NUD_DELAY | NUD_PROBE | NUD_PERMANENT | NUD_NOARP)) != 0;
    });
    return answered;
}

#elif defined(Q_OS_WIN)

namespace {

// Found at run time, not imported: a Windows without them (or wine, which
// has none of the ...2 and unicast entry calls) still starts the program,
// and a change there is refused with a reason.
template <class Function>
Function* helper(const char* name)
{
    HMODULE module = ::GetModuleHandleW(L"iphlpapi.dll");
    if (!module)
        module = ::LoadLibraryW(L"iphlpapi.dll");
    return module ? reinterpret_cast<Function*>(reinterpret_cast<void*>(::GetProcAddress(module, name))) : nullptr;
}

std::optional<std::string> missing(const char* name)
{
    return std::string(name) + " is not available on this system";
}

std::optional<std::string> reasonOf(DWORD error)
{
    if (error == NO_ERROR)
        return std::nullopt;
    wchar_t* text = nullptr;
    const DWORD size = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    std::string reason = size > 0 ? QString::fromWCharArray(text, int(size)).trimmed().toStdString()
                                  : "error " + std::to_string(error);
    if (text)
        ::LocalFree(text);
    return reason;
}

SOCKADDR_INET ipv4(quint32 address)
{
    SOCKADDR_INET socketAddress{};
    socketAddress.Ipv4.sin_family = AF_INET;
    socketAddress.Ipv4.sin_addr.s_addr = htonl(address);
    return socketAddress;
}

MIB_IPNET_ROW2 neighbourRow(int adapter, quint32 address)
{
    MIB_IPNET_ROW2 row{};
    row.Address = ipv4(address);
    row.InterfaceIndex = NET_IFINDEX(adapter);
    return row;
}

} // namespace

bool mayChangeNetwork()
{
    // Without the calls (wine) nothing could be changed: the callers then
    // say what to do by hand, or go one unit at a time.
    for (const char* name : {"InitializeUnicastIpAddressEntry", "CreateUnicastIpAddressEntry", "DeleteUnicastIpAddressEntry",
                             "CreateIpNetEntry2", "DeleteIpNetEntry2"})
        if (!helper<void()>(name))
            return false;
    // Windows changes addresses and neighbour entries only for an elevated
    // administrator: with UAC, a member of Administrators is not until asked.
    HANDLE token = nullptr;
    if (!::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token))
        return false;
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    const bool elevated = ::GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size) && elevation.TokenIsElevated;
    ::CloseHandle(token);
    return elevated;
}

std::optional<std::string> addTemporaryAddress(int adapter, quint32 address, int prefix, int validSeconds)
{
    const auto initialize = helper<decltype(InitializeUnicastIpAddressEntry)>("InitializeUnicastIpAddressEntry");
    const auto create = helper<decltype(CreateUnicastIpAddressEntry)>("CreateUnicastIpAddressEntry");
    if (!initialize || !create)
        return missing("CreateUnicastIpAddressEntry");
    MIB_UNICASTIPADDRESS_ROW row{};
    initialize(&row);
    row.Address = ipv4(address);
    row.InterfaceIndex = NET_IFINDEX(adapter);
    row.OnLinkPrefixLength = UINT8(prefix);
    row.PrefixOrigin = IpPrefixOriginManual;
    row.SuffixOrigin = IpSuffixOriginManual;
    row.ValidLifetime = ULONG(validSeconds);
    // Preferred for as long as it lives: Windows takes no deprecated address
    // as the source towards its own network while another one is preferred.
    row.PreferredLifetime = ULONG(validSeconds);
    row.DadState = IpDadStatePreferred;
    return reasonOf(create(&row));
}

std::optional<std::string> removeAddress(int adapter, quint32 address, int prefix)
{
    const auto initialize = helper<decltype(InitializeUnicastIpAddressEntry)>("InitializeUnicastIpAddressEntry");
    const auto remove = helper<decltype(DeleteUnicastIpAddressEntry)>("DeleteUnicastIpAddressEntry");
    if (!initialize || !remove)
        return missing("DeleteUnicastIpAddressEntry");
    MIB_UNICASTIPADDRESS_ROW row{};
    initialize(&row);
    row.Address = ipv4(address);
    row.InterfaceIndex = NET_IFINDEX(adapter);
    row.OnLinkPrefixLength = UINT8(prefix);
    return reasonOf(remove(&row));
}

std::optional<std::string> pinNeighbour(int adapter, quint32 address, std::span<const std::uint8_t, 6> mac)
{
    const auto create = helper<decltype(CreateIpNetEntry2)>("CreateIpNetEntry2");
    const auto remove = helper<decltype(DeleteIpNetEntry2)>("DeleteIpNetEntry2");
    if (!create || !remove)
        return missing("CreateIpNetEntry2");
    MIB_IPNET_ROW2 row = neighbourRow(adapter, address);
    // Replaced, as `ip neigh replace`: a create meets an entry already there.
    remove(&row);
    std::copy(mac.begin(), mac.end(), row.PhysicalAddress);
    row.PhysicalAddressLength = ULONG(mac.size());
    row.State = NlnsPermanent;
    return reasonOf(create(&row));
}

std::optional<std::string> removeNeighbour(int adapter, quint32 address)
{
    const auto remove = helper<decltype(DeleteIpNetEntry2)>("DeleteIpNetEntry2");
    if (!remove)
        return missing("DeleteIpNetEntry2");
    const MIB_IPNET_ROW2 row = neighbourRow(adapter, address);
    return reasonOf(remove(&row));
}

namespace {

std::atomic<bool> armed{false};
std::atomic<int> armedAdapter{0};
std::atomic<quint32> armedAddress{0};

} // namespace

void armNeighbourRemoval(int adapter, quint32 address)
{
    armedAdapter = adapter;
    armedAddress = address;
    armed = true;
}

void disarmNeighbourRemoval()
{
    armed = false;
}

void removeArmedNeighbour() noexcept
{
    if (armed.exchange(false))
        removeNeighbour(armedAdapter, armedAddress);
}

bool neighbourAnswered(int adapter, quint32 address)
{
    const auto table = helper<decltype(GetIpNetTable2)>("GetIpNetTable2");
    const auto release = helper<decltype(FreeMibTable)>("FreeMibTable");
    if (!table || !release)
        return false;
    PMIB_IPNET_TABLE2 entries = nullptr;
    if (table(AF_INET, &entries) != NO_ERROR)
        return false;
    bool answered = false;
    for (ULONG i = 0; i < entries->NumEntries; ++i) {
        const MIB_IPNET_ROW2& row = entries->Table[i];
        if (row.InterfaceIndex != NET_IFINDEX(adapter) || row.Address.Ipv4.sin_addr.s_addr != htonl(address))
            continue;
        // Wine lists an entry still being resolved as reachable, with a link
        // address of zeros: no unit has that address.
        const auto mac = std::span(row.PhysicalAddress, std::min<ULONG>(row.PhysicalAddressLength, IF_MAX_PHYS_ADDRESS_LENGTH));
        answered = std::any_of(mac.begin(), mac.end(), [](UCHAR byte) { return byte != 0; })
            && (row.State == NlnsReachable || row.State == NlnsStale || row.State == NlnsDelay || row.State == NlnsProbe
                || row.State == NlnsPermanent);
    }
    release(entries);
    return answered;
}

#else

bool mayChangeNetwork()
{
    return false;
}

std::optional<std::string> addTemporaryAddress(int, quint32, int, int)
{
    return std::string("not built for this system");
}

std::optional<std::string> removeAddress(int, quint32, int)
{
    return std::string("not built for this system");
}

std::optional<std::string> pinNeighbour(int, quint32, std::span<const std::uint8_t, 6>)
{
    return std::string("not built for this system");
}

std::optional<std::string> removeNeighbour(int, quint32)
{
    return std::string("not built for this system");
}

void armNeighbourRemoval(int, quint32) {}

void disarmNeighbourRemoval() {}

void removeArmedNeighbour() noexcept {}

bool neighbourAnswered(int, quint32)
{
    return false;
}

#endif

} // namespace korvane
