/* Hosts that forge replies, for the tests and benchmarks that run inside
 * network namespaces: sends one block reply (FE 0A, the offset, 16 bytes)
 * to DESTINATION:8888 from each of COUNT source addresses starting at FIRST.
 * The sources need not be the machine's own: IP_FREEBIND lets a socket take
 * any address, and the namespace's local route for them (ip route add local
 * 198.18.16.0/20 dev lo) makes the program's re-asks arrive somewhere.
 *
 * Usage: forge_replies FIRST COUNT DESTINATION [OFFSET]   (OFFSET default 0)
 * Replies leave from port 8888 where it is free, from another port otherwise.
 * Block 0 carries a MAC made from the source, so every source looks like a
 * device of its own. Replies leave with a time to live of 63, as from hosts
 * one router away, so the program's re-asks follow its routes (a host on its
 * link with an address outside its networks would be asked on that link).
 * Exit status 0 when every reply went out. */

#include <arpa/inet.h>
#include <netinet/in.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc < 4) {
        fprintf(stderr, "usage: %s FIRST COUNT DESTINATION [OFFSET]\n", argv[0]);
        return 2;
    }
    struct in_addr first, destination;
    if (inet_pton(AF_INET, argv[1], &first) != 1 || inet_pton(AF_INET, argv[3], &destination) != 1) {
        fprintf(stderr, "forge_replies: FIRST and DESTINATION are dotted IPv4 addresses\n");
        return 2;
    }
    const long count = strtol(argv[2], NULL, 10);
    const long offset = argc > 4 ? strtol(argv[4], NULL, 10) : 0;
    if (count < 1 || count > 65536 || offset < 0 || offset > 65535) {
        fprintf(stderr, "forge_replies: COUNT from 1 to 65536, OFFSET from 0 to 65535\n");
        return 2;
    }
    struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(8888), .sin_addr = destination};
    int failed = 0;
    for (long i = 0; i < count; ++i) {
        const uint32_t source = ntohl(first.s_addr) + (uint32_t)i;
        const int s = socket(AF_INET, SOCK_DGRAM, 0);
        const int on = 1;
        struct sockaddr_in from = {.sin_family = AF_INET, .sin_port = htons(8888), .sin_addr = {htonl(source)}};
        int bound = s >= 0 && setsockopt(s, IPPROTO_IP, IP_FREEBIND, &on, sizeof on) == 0
                 && setsockopt(s, IPPROTO_IP, IP_TTL, &(int){63}, sizeof(int)) == 0
                 && setsockopt(s, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) == 0
                 && bind(s, (struct sockaddr*)&from, sizeof from) == 0;
        /* An emulator bound to every address of the namespace holds port
         * 8888: then the reply comes from another port, as from a host that
         * does not care which. */
        if (!bound && s >= 0) {
            from.sin_port = 0;
            bound = bind(s, (struct sockaddr*)&from, sizeof from) == 0;
        }
        if (!bound) {
            perror("forge_replies: socket");
            if (s >= 0)
                close(s);
            ++failed;
            continue;
        }
        uint8_t reply[20] = {0xFE, 0x0A, (uint8_t)(offset & 0xFF), (uint8_t)(offset >> 8)};
        const uint8_t mac[6] = {0x02, 0xF0, (uint8_t)(source >> 24), (uint8_t)(source >> 16), (uint8_t)(source >> 8),
                                (uint8_t)source};
        memcpy(reply + 4, mac, sizeof mac);
        if (sendto(s, reply, sizeof reply, 0, (struct sockaddr*)&to, sizeof to) != (ssize_t)sizeof reply) {
            perror("forge_replies: sendto");
            ++failed;
        }
        close(s);
    }
    return failed == 0 ? 0 : 1;
}
