// Discovery responder: answers the sonar discovery probe on a UDP port with a text that
// describes a simulated head.

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "protocol/SonarModels.h"

namespace {

// The limits count characters without the terminator; the buffers in main are one byte larger.
constexpr size_t EXPECTED_MAX = 255;
constexpr size_t REPLY_MAX = 2047;
constexpr size_t REPLY_PATH_MAX = 127;
constexpr int DEFAULT_PORT = 7000;
const char kDefaultExpected[] = "[zelkgui] detect sonar";

std::string default_reply(sonar_models::ModelRow row) {
    return std::string("<zelk><partno>") + sonar_models::PartNumberText(row) + "-x</partno></zelk>";
}

// Copies at most cap characters and then terminates, so dst must hold cap + 1 bytes. Longer text
// is cut without a message.
void set_capped(char* dst, size_t cap, const char* src) {
    const size_t n = strnlen(src, cap);
    memcpy(dst, src, n);
    dst[n] = 0;
}

void showUsage(const char* program, const char* fwd_reply) {
    printf("Usage: %s [OPTIONS] \n", program);
    printf(
        "Listen for a given string from on a UDP connection, and reply if correct.\n\t-b \t report with a bathy "
        "sonar serial number (fwd is default)\n\t-p port  \t UDP-port to listen to (default:%d)\n\t-e expected "
        "data\t String to wait for (default:%s)\n\t-r responce\t String to return (default:%s)\n\t-f responce "
        "file\t Get return string from file\n\t-R N\t Rerun for N polls, 0 for forever\n",
        DEFAULT_PORT, kDefaultExpected, fwd_reply);
}

}  // namespace

int main(int argc, char** argv) {
    const std::string fwd = default_reply(sonar_models::DefaultForwardLookingModel());
    const std::string bathy = default_reply(sonar_models::DefaultBathyModel());
    char expected[EXPECTED_MAX + 1];
    char reply[REPLY_MAX + 1];
    char reply_path[REPLY_PATH_MAX + 1] = "";
    set_capped(expected, EXPECTED_MAX, kDefaultExpected);
    // The options -b and -r write this same buffer, so the later one on the command line wins. A
    // reply file is read after all options and replaces either.
    set_capped(reply, REPLY_MAX, fwd.c_str());
    bool posing_bathy = false;
    int port = DEFAULT_PORT;
    // The number of polls to serve; a negative value means no end.
    long polls = 1;
    bool verbose = false;

    // Silences getopt's own messages; an unknown option then arrives as '?' and prints the usage.
    opterr = 0;
    int opt;
    while ((opt = getopt(argc, argv, "b::p:e:r:f:R:?hv")) != -1) {
        switch (opt) {
            case 'b':
                printf("Posing as a bathy sonar\n");
                posing_bathy = true;
                set_capped(reply, REPLY_MAX, bathy.c_str());
                break;
            case 'p': {
                char* end = nullptr;
                const long p = strtol(optarg, &end, 10);
                // Testing *end refuses trailing text such as "70a". Port 0 passes, and bind then
                // lets the system choose a port.
                if (!end || *end || p < 0 || p > 65535) {
                    fprintf(stderr, "Not a UDP port: %s\n", optarg);
                    return 1;
                }
                port = int(p);
                break;
            }
            case 'e': set_capped(expected, EXPECTED_MAX, optarg); break;
            case 'r': set_capped(reply, REPLY_MAX, optarg); break;
            case 'f':
                // A path that is too long is refused and not cut, because a shortened path could
                // name another file.
                if (strlen(optarg) > REPLY_PATH_MAX) {
                    fprintf(stderr, "Reply file path longer than %zu characters\n", REPLY_PATH_MAX);
                    return 1;
                }
                set_capped(reply_path, REPLY_PATH_MAX, optarg);
                break;
            case 'R': {
                const long n = atol(optarg);
                // atol returns 0 for text without a number, so such text runs without end, just as
                // 0 does.
                polls = n > 0 ? n : -1;
                break;
            }
            case 'v': verbose = true; break;
            case 'h':
            case '?':
            default: showUsage(argv[0], fwd.c_str()); return 1;
        }
    }

    if (reply_path[0]) {
        if (verbose) printf("Reading reply from file %s\n", reply_path);
        FILE* f = fopen(reply_path, "r");
        if (!f) {
            fprintf(stderr, "Could not open file %s for reply\n", reply_path);
            return 0;
        }
        char line[REPLY_MAX + 1];
        // Only the first line is used, and fgets keeps its newline as part of the reply. An empty
        // file gives the forward-looking default.
        if (fgets(line, sizeof(line), f) && line[0])
            set_capped(reply, REPLY_MAX, line);
        else
            set_capped(reply, REPLY_MAX, fwd.c_str());
        fclose(f);
    }
    (void)posing_bathy;

    if (verbose) printf("Listening for: '%s' on port %d\nWill reply with: '%s'\n", expected, port, reply);
    fflush(stdout);

    const size_t expected_len = strlen(expected);
    const size_t reply_len = strlen(reply);
    // Every poll opens a socket, takes one datagram and closes the socket again. A datagram that
    // does not match also counts, so -R 3 ends after three of them, answered or not. Datagrams
    // still queued at the close are dropped.
    for (long done = 0; polls < 0 || done < polls; ++done) {
        const int s = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        if (s < 0) {
            printf("socket call failed");
            fflush(stdout);
            return -1;
        }
        struct sockaddr_in a;
        memset(&a, 0, sizeof(a));
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_ANY);
        a.sin_port = htons(uint16_t(port));
        if (bind(s, (struct sockaddr*)&a, sizeof(a)) < 0) {
            printf("bind to port number %d ,IP address INADDR_ANY failed\n", port);
            fflush(stdout);
            close(s);
            return -1;
        }
        char buf[256];
        struct sockaddr_in from;
        socklen_t flen = sizeof(from);
        ssize_t n;
        // A signal that interrupts the wait does not use up a poll.
        do {
            // One byte is left free for the terminator. The 255 bytes that remain equal
            // EXPECTED_MAX, so even the longest expected text can be received whole.
            n = recvfrom(s, buf, sizeof(buf) - 1, 0, (struct sockaddr*)&from, &flen);
        } while (n < 0 && errno == EINTR);
        // An empty datagram or a receive error gets no reply.
        if (n >= 1) {
            buf[n] = 0;
            char addr[INET_ADDRSTRLEN] = "?";
            inet_ntop(AF_INET, &from.sin_addr, addr, sizeof(addr));
            if (verbose) printf("Receiving '%s' from %s\n", buf, addr);
            // Compares only the beginning: the default text has 22 characters, and a datagram that
            // adds a newline to it still matches.
            if (strncmp(buf, expected, expected_len) == 0 && size_t(n) >= expected_len) {
                if (sendto(s, reply, reply_len, 0, (struct sockaddr*)&from, flen) < 0)
                    fprintf(stderr, "Server-send() error %s\n", strerror(errno));
                if (verbose) printf("Replying with '%s'\n", reply);
            }
            // Flushed in every round, so that the text shows at once when stdout is a pipe or a
            // file.
            fflush(stdout);
        }
        close(s);
    }
    return 0;
}
