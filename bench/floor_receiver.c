/* The floor for a read: the least a program can spend on it. Sends the same
 * 37 broadcast read requests 40 ms apart as the window, takes the replies off
 * the socket with recvmmsg into fixed buffers and only counts them. What the
 * window spends beyond this is its own.
 *
 * Usage: floor_receiver --broadcast ADDRESS [--broadcast ...] --expect DATAGRAMS
 *                       [--quiet-ms MS] [--port PORT] [--gather-ms MS]
 * --gather-ms waits that long after each drain of the socket before the next,
 * as the program does, so a burst is taken in a few batches.
 * --scan-wait-ms does what korvane scan does instead of stopping at --expect:
 * after the last request it listens exactly that long, then leaves. Timed as
 * a whole process, it is the scan's floor on this machine with this emulator.
 * Prints one line: datagrams=N cpu_ms=X user_ms=X sys_ms=X wall_ms=X sources=N burst_ms=X
 *                  [instr_user=N instr_kernel=N]
 * instr_user and instr_kernel count the instructions retired from the first
 * request on, as the window's read benchmark does (absent where the system
 * refuses the counters).
 * burst_ms is the longest time from a request to the last reply to it: how
 * close together the devices answered.
 */
#define _GNU_SOURCE
#include <arpa/inet.h>
#include <linux/perf_event.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

enum { kBatch = 64, kMostBroadcasts = 16, kRequests = 37, kIntervalMs = 40 };

static double now_ms(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

static double cpu_ms(double *user, double *sys)
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    *user = usage.ru_utime.tv_sec * 1e3 + usage.ru_utime.tv_usec / 1e3;
    *sys = usage.ru_stime.tv_sec * 1e3 + usage.ru_stime.tv_usec / 1e3;
    return *user + *sys;
}

/* Instructions of this process in user (kernel = 0) or kernel mode, or -1. */
static int open_instructions(int kernel)
{
    struct perf_event_attr attr;
    memset(&attr, 0, sizeof attr);
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.exclude_kernel = !kernel;
    attr.exclude_user = kernel;
    attr.exclude_hv = 1;
    return (int)syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0);
}

static unsigned long long read_counter(int fd)
{
    unsigned long long value = 0;
    if (fd < 0 || read(fd, &value, sizeof value) != sizeof value)
        return 0;
    return value;
}

static int request_step(unsigned offset)
{
    static const uint16_t first[] = {0, 16, 48, 64, 80};
    for (int i = 0; i < 5; ++i)
        if (offset == first[i])
            return i;
    if (offset >= 256 && offset <= 752 && offset % 16 == 0)
        return 5 + (int)(offset - 256) / 16;
    return -1;
}

static uint16_t request_offset(int step)
{
    static const uint16_t first[] = {0, 16, 48, 64, 80};
    return step < 5 ? first[step] : (uint16_t)(256 + 16 * (step - 5));
}

/* Distinct senders, in a small open-addressing table. */
static uint32_t *sources;
static size_t source_slots, source_count;

static void note_source(uint32_t address)
{
    size_t i = (address * 2654435761u) & (source_slots - 1);
    while (sources[i] != 0) {
        if (sources[i] == address)
            return;
        i = (i + 1) & (source_slots - 1);
    }
    sources[i] = address;
    ++source_count;
}

int main(int argc, char **argv)
{
    struct in_addr broadcasts[kMostBroadcasts];
    int broadcast_count = 0;
    long expect = 0, quiet_ms = 1000, gather_ms = 0, scan_wait_ms = -1;
    int port = 8888;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (strcmp(argv[i], "--broadcast") == 0 && broadcast_count < kMostBroadcasts
            && inet_pton(AF_INET, argv[i + 1], &broadcasts[broadcast_count]) == 1)
            ++broadcast_count;
        else if (strcmp(argv[i], "--expect") == 0)
            expect = atol(argv[i + 1]);
        else if (strcmp(argv[i], "--quiet-ms") == 0)
            quiet_ms = atol(argv[i + 1]);
        else if (strcmp(argv[i], "--scan-wait-ms") == 0)
            scan_wait_ms = atol(argv[i + 1]);
        else if (strcmp(argv[i], "--gather-ms") == 0)
            gather_ms = atol(argv[i + 1]);
        else if (strcmp(argv[i], "--port") == 0)
            port = atoi(argv[i + 1]);
        else {
            fprintf(stderr, "floor_receiver: bad argument %s\n", argv[i]);
            return 2;
        }
    }
    if (broadcast_count == 0 || expect <= 0) {
        fprintf(stderr, "usage: floor_receiver --broadcast ADDRESS [--broadcast ...] --expect DATAGRAMS [--quiet-ms MS]\n");
        return 2;
    }
    source_slots = 1;
    while (source_slots < (size_t)expect)
        source_slots <<= 1;
    sources = calloc(source_slots, sizeof *sources);

    int s = socket(AF_INET, SOCK_DGRAM | SOCK_NONBLOCK, 0);
    int on = 1, buffer = 4 * 1024 * 1024; /* what the window asks for */
    setsockopt(s, SOL_SOCKET, SO_BROADCAST, &on, sizeof on);
    setsockopt(s, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    struct sockaddr_in local = {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr.s_addr = htonl(INADDR_ANY)};
    if (bind(s, (struct sockaddr *)&local, sizeof local) != 0) {
        perror("floor_receiver: bind");
        return 3;
    }

    static unsigned char data[kBatch][2048];
    struct mmsghdr headers[kBatch];
    struct iovec vectors[kBatch];
    struct sockaddr_in senders[kBatch];

    const int instr_user = open_instructions(0), instr_kernel = open_instructions(1);
    const unsigned long long instr_user0 = read_counter(instr_user), instr_kernel0 = read_counter(instr_kernel);
    double user0, sys0;
    const double cpu0 = cpu_ms(&user0, &sys0);
    const double start = now_ms();
    long received = 0;
    int sent = 0;
    double next_send = start, last_heard = start;
    double sent_at[kRequests] = {0}, last_reply[kRequests] = {0};

    for (;;) {
        double now = now_ms();
        if (sent < kRequests && now >= next_send) {
            const uint16_t offset = request_offset(sent);
            const unsigned char request[4] = {1, 10, (unsigned char)(offset & 0xFF), (unsigned char)(offset >> 8)};
            for (int b = 0; b < broadcast_count; ++b) {
                struct sockaddr_in to = {.sin_family = AF_INET, .sin_port = htons(port), .sin_addr = broadcasts[b]};
                sendto(s, request, sizeof request, 0, (struct sockaddr *)&to, sizeof to);
            }
            sent_at[sent] = now;
            ++sent;
            next_send += kIntervalMs;
        }
        const double scan_end = sent_at[kRequests - 1] + scan_wait_ms;
        if (scan_wait_ms >= 0) {
            if (sent == kRequests && now >= scan_end)
                break;
        } else {
            if (received >= expect)
                break;
            if (sent == kRequests && now - last_heard > quiet_ms)
                break;
        }
        int wait = sent < kRequests ? (int)(next_send - now) + 1 : scan_wait_ms >= 0 ? (int)(scan_end - now) + 1 : (int)quiet_ms;
        struct pollfd readable = {s, POLLIN, 0};
        if (poll(&readable, 1, wait < 0 ? 0 : wait) <= 0)
            continue;
        for (;;) {
            for (int i = 0; i < kBatch; ++i) {
                vectors[i].iov_base = data[i];
                vectors[i].iov_len = sizeof data[i];
                memset(&headers[i].msg_hdr, 0, sizeof headers[i].msg_hdr);
                headers[i].msg_hdr.msg_name = &senders[i];
                headers[i].msg_hdr.msg_namelen = sizeof senders[i];
                headers[i].msg_hdr.msg_iov = &vectors[i];
                headers[i].msg_hdr.msg_iovlen = 1;
            }
            const int n = recvmmsg(s, headers, kBatch, MSG_DONTWAIT, NULL);
            if (n <= 0)
                break;
            last_heard = now_ms();
            for (int i = 0; i < n; ++i) {
                /* Own broadcasts come back too: only replies count. */
                if (headers[i].msg_len >= 4 && data[i][0] == 0xFE && data[i][1] == 0x0A) {
                    ++received;
                    note_source(senders[i].sin_addr.s_addr);
                    const int step = request_step(data[i][2] | (unsigned)data[i][3] << 8);
                    if (step >= 0)
                        last_reply[step] = last_heard;
                }
            }
            if (n < kBatch)
                break;
        }
        if (gather_ms > 0) {
            const struct timespec pause = {gather_ms / 1000, (gather_ms % 1000) * 1000000L};
            nanosleep(&pause, NULL);
        }
    }

    double user1, sys1;
    const double cpu1 = cpu_ms(&user1, &sys1);
    const unsigned long long instr_user1 = read_counter(instr_user), instr_kernel1 = read_counter(instr_kernel);
    double burst = 0;
    for (int i = 0; i < kRequests; ++i)
        if (last_reply[i] > 0 && last_reply[i] - sent_at[i] > burst)
            burst = last_reply[i] - sent_at[i];
    printf("datagrams=%ld cpu_ms=%.1f user_ms=%.1f sys_ms=%.1f wall_ms=%.0f sources=%zu burst_ms=%.1f", received,
           cpu1 - cpu0, user1 - user0, sys1 - sys0, now_ms() - start, source_count, burst);
    if (instr_user >= 0 && instr_kernel >= 0)
        printf(" instr_user=%llu instr_kernel=%llu", instr_user1 - instr_user0, instr_kernel1 - instr_kernel0);
    printf("\n");
    close(s);
    free(sources);
    return received >= expect ? 0 : 1;
}
