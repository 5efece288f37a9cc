// Water-column send path of the head (packet build, time tag, CRC, send to the client list) for
// the largest image the configuration allows, pacing off, to one TCP client on loopback. Beside
// it, plain send() of the same bytes over an identical loopback connection. Prints both rates and
// the ratio kestro/plain time.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "bench/support/MedianReporter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "kestro/bundle_data.h"
#include "kestro/convenience.h"
#include "kestro/kestro.h"
#include "kestro/kestro_threads.h"
#include "kestro/ppi_data.h"
#include "kestro/sonar_config.h"
#include "kestro/zelk_io.h"
#include "protocol/SonarPacketHeader.h"

namespace {

constexpr int kIterations = 40;

// One loopback TCP connection (listening socket on 127.0.0.1 port 0) and a thread that drains
// the receiving end until end of stream.
class DrainedConnection {
public:
    DrainedConnection() {
        const int lst = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (lst < 0) return;
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof(a);
        if (bind(lst, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0 && listen(lst, 1) == 0 &&
            getsockname(lst, reinterpret_cast<sockaddr*>(&a), &len) == 0) {
            reader_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
            if (reader_fd_ >= 0 && connect(reader_fd_, reinterpret_cast<sockaddr*>(&a), sizeof(a)) == 0)
                sender_fd_ = accept4(lst, nullptr, nullptr, SOCK_CLOEXEC);
        }
        close(lst);
        if (sender_fd_ < 0) {
            if (reader_fd_ >= 0) close(reader_fd_);
            reader_fd_ = -1;
            return;
        }
        reader_ = std::thread([this] {
            std::vector<char> buf(size_t(1) << 20);
            for (;;) {
                const ssize_t got = recv(reader_fd_, buf.data(), buf.size(), 0);
                if (got <= 0) break;
                received_ += uint64_t(got);
            }
        });
    }
    ~DrainedConnection() { Finish(); }

    bool ok() const { return sender_fd_ >= 0; }
    int sender() const { return sender_fd_; }
    // The sender was closed elsewhere (a client list dropped it).
    void Forget() { sender_fd_ = -1; }
    // Ends the stream, joins the reader; returns the bytes it received.
    uint64_t Finish() {
        if (sender_fd_ >= 0) {
            shutdown(sender_fd_, SHUT_WR);
            close(sender_fd_);
            sender_fd_ = -1;
        } else if (reader_fd_ >= 0) {
            shutdown(reader_fd_, SHUT_RDWR);  // wakes the reader however the sender went
        }
        if (reader_.joinable()) reader_.join();
        if (reader_fd_ >= 0) close(reader_fd_);
        reader_fd_ = -1;
        return received_;
    }

private:
    int sender_fd_ = -1, reader_fd_ = -1;
    std::thread reader_;
    std::atomic<uint64_t> received_{0};
};

struct Image {
    std::vector<uint8_t> packet;  // image samples in place at offset 192
    uint16_t regs[NUM_FPGA_REGS] = {};
    uint32_t size = 0;
    uint64_t data_bytes = 0;
};

// Boots the modules as the program does, then applies the largest water-column image the
// program accepts (at most 1050816 bytes): 512 beams, up to 1024 samples of 16 bits (test point 17,
// range gates out to 4800 m).
Image& Setup() {
    static Image img = [] {
        Image m;
        serial_number = 0;
        debug_serial_console = 0;
        kestro_init_state();
        reset_time_sources();
        parse_partno("62810-1");
        lowercase_partno_letters();
        normalise_partno();
        sonar_config_fpga.system_on = 0;
        init_default_setting();
        kestro_finish_boot();

        sonar_config_t& c = sonar_config_fpga;
        c.tp = 17;
        c.beams = 512;
        c.max_samples = 1024;
        c.mf_decimation = 8;
        c.gate_mode = 0;
        c.start_range = 0.2f;
        c.stop_range = 4800.0f;
        c.tp_range = -1;
        c.tp_rate = -1;
        c.trigger_mode = 2;
        c.rx_on = 1;
        recalc_config(1);
        sim_ping_rate = -1;
        ppi_set_paced(0);

        m.packet.assign(TP_PACKET_MAX_SIZE, 0);
        uint16_t* samples = reinterpret_cast<uint16_t*>(m.packet.data() + IMAGE_HEADER_SIZE);
        if (fetch_next_image_from_ppi(samples, m.regs) != 0) return m;
        m.data_bytes = tp_packet_data_bytes(m.regs);
        // The simulated port fills at most PPI_MAX_SAMPLES; the rest of the image gets a pattern.
        for (uint64_t i = PPI_MAX_SAMPLES; i < m.data_bytes / 2; ++i) samples[i] = uint16_t(i * 2654435761u >> 16);
        m.size = bundle_tp_packet(m.packet.data(), m.regs);
        calc_packet_crc(m.packet.data());
        std::printf("water column: %u lines x %u beams, tp %u, %u bytes per packet\n",
                    unsigned(m.regs[PPI_NUM_LINES_ADDR]),
                    unsigned(linelen_from_mux(m.regs[PPI_MUX_CTRL_ADDR], uint16_t(m.regs[FRAME_CTRL_ADDR] >> 8))),
                    unsigned(m.regs[PPI_MUX_CTRL_ADDR]), m.size);
        return m;
    }();
    return img;
}

// Counters of one repetition: the time spent sending, the packets and the bytes given to the client.
void Finish(benchmark::State& state, DrainedConnection& conn, uint64_t sent, uint32_t size, double seconds) {
    const uint64_t received = conn.Finish();
    if (!state.error_occurred() && received != sent)
        state.SkipWithError("reader did not receive every byte");
    const uint64_t packets = size ? sent / size : 0;  // packets the client was given
    state.counters["send_s"] = seconds;
    state.counters["packets"] = double(packets);
    state.counters["bytes"] = double(sent);
    state.SetBytesProcessed(int64_t(sent));
    state.counters["packets/s"] = benchmark::Counter(double(packets), benchmark::Counter::kIsRate);
}

void BM_KestroWaterColumnSend(benchmark::State& state) {
    Image& m = Setup();
    if (m.size == 0) {
        state.SkipWithError("no water-column image");
        return;
    }
    DrainedConnection conn;
    if (!conn.ok() || tp_data_clientlist_add(conn.sender()) != 0) {
        state.SkipWithError("no loopback client");
        return;
    }
    uint64_t sent = 0, skipped = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        const uint32_t size = bundle_tp_packet(m.packet.data(), m.regs);
        put_packet_time(m.packet.data(), 112, send_time_now());
        calc_packet_crc(m.packet.data());
        // A client whose socket is not writable skips the packet, as on the head.
        const int given = send_to_all_tp_clients(m.packet.data(), size);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (tp_data_clientlist_index(conn.sender()) < 0) {
            conn.Forget();  // dropped and closed by the sender
            state.SkipWithError("client dropped by the water-column sender");
            break;
        }
        if (given > 0) sent += size;
        else ++skipped;
    }
    if (skipped) state.counters["skipped"] = double(skipped);
    if (tp_data_clientlist_index(conn.sender()) >= 0) tp_data_clientlist_remove(conn.sender());
    Finish(state, conn, sent, m.size, seconds);
}

void BM_PlainLoopbackSend(benchmark::State& state) {
    Image& m = Setup();
    if (m.size == 0) {
        state.SkipWithError("no water-column image");
        return;
    }
    DrainedConnection conn;
    if (!conn.ok()) {
        state.SkipWithError("no loopback connection");
        return;
    }
    uint64_t sent = 0;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        size_t done = 0;
        while (done < m.size) {
            const ssize_t n = send(conn.sender(), m.packet.data() + done, m.size - done, MSG_NOSIGNAL);
            if (n <= 0) break;
            done += size_t(n);
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        sent += done;
        if (done != m.size) {
            state.SkipWithError("send failed");
            break;
        }
    }
    Finish(state, conn, sent, m.size, seconds);
}

BENCHMARK(BM_KestroWaterColumnSend)->Iterations(kIterations)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainLoopbackSend)->Iterations(kIterations)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    MedianReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    // Medians over the repetitions of each figure.
    struct Figures {
        double seconds, packets, bytes;
    };
    const auto figures = [&reporter](const char* name) {
        return Figures{reporter.Counter(name, "send_s"), reporter.Counter(name, "packets"),
                       reporter.Counter(name, "bytes")};
    };
    const Figures kestro = figures("BM_KestroWaterColumnSend"), plain = figures("BM_PlainLoopbackSend");
    if (kestro.seconds > 0 && plain.seconds > 0 && kestro.packets > 0 && plain.packets > 0) {
        std::printf(
            "kestro build+crc+send %.1f packets/s %.0f MB/s, plain send %.1f packets/s %.0f MB/s, "
            "kestro/plain time ratio %.2f\n",
            kestro.packets / kestro.seconds, kestro.bytes / kestro.seconds / 1e6, plain.packets / plain.seconds,
            plain.bytes / plain.seconds / 1e6, (kestro.seconds / kestro.packets) / (plain.seconds / plain.packets));
    }
    benchmark::Shutdown();
    return 0;
}
