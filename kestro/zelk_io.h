#pragma once
// Hardware model of the head: the FPGA register file, the FPGA configuration blocks, the Vexa
// transmitter register store and the converter boards. In this build the register file is a
// memory array and the block accessors check access and report the block size.

#include <cstddef>
#include <cstdint>
#include <vector>

enum fpga_reg {
    STP_CTRL_ADDR = 0, LVDS_CTRL_ADDR, BF_CTRL_ADDR, IO_CTRL_ADDR, MFIR_SCALE_ADDR,
    RX_TRIG_DELAY_LOW_ADDR, RX_TRIG_DELAY_HIGH_ADDR, MFIR_DECIMATION, TRIGGER_CTRL,
    FRAME_CTRL_ADDR, VGA_CTRL_ADDR, TX_CTRL_ADDR, SCAN_CTRL_ADDR, TR_MODULE_CTRL_ADDR,
    PPI_NUM_LINES_ADDR, PPI_MUX_CTRL_ADDR,
    VMON = 16, RESERVED, FPGA_TEMP, IRIGB_MIN_SEC, IRIGB_HOUR, IRIGB_DOY,
    PPS_REFCOUNT_0, PPS_REFCOUNT_1, PPS_REFCOUNT_2, PPS_REFCOUNT_3,
    TX_TRIG_REFCNT_0, TX_TRIG_REFCNT_1, TX_TRIG_REFCNT_2, TX_TRIG_REFCNT_3,
    BATHY_IRQ_CNT, IRIGB_CTRL, IRIGB_YEAR, BF_PEAK_VAL, BF_PEAK_CHAN, BP_PEAK_VAL, BP_PEAK_CHAN,
    MF_PEAK_VAL, MF_PEAK_CHAN, SNAP_REFCNT_0, SNAP_REFCNT_1, SNAP_REFCNT_2, SNAP_REFCNT_3,
    AD_PEAK_VAL, AD_PEAK_CHAN, VEXA_STEER_SLOPE,
    NUM_FPGA_REGS = 46
};
constexpr int NUM_FPGA_RW_REGS = 16;
// The head's Vexa interface window, reached through the single-register accessors.
constexpr uint32_t VEXA_WINDOW_FIRST = 0x1C00;
constexpr uint32_t VEXA_WINDOW_LAST = 0x1CFF;

extern const char* const fpgaregs_rw_names[16];
extern const char* const fpgaregs_ro_names[34];

extern int fpgaregs_dev_fd;
extern int mapped_fpgaregs_buf;
extern int mapped_fpgaregs_prot;

// 1 when index names a register of the file or of the Vexa window.
int fpgareg_index_valid(uint32_t index);
const char* fpgareg_name(uint32_t index);

int map_fpgaregs(int prot);
void unmap_fpgaregs();
// Restores the start values of the simulated register file (for a fresh boot in tests).
void reset_fpgaregs();
// Number of register and block writes so far (both count once per call).
uint32_t fpga_write_count();

uint16_t read_mapped_fpgareg(uint32_t index);
uint16_t write_mapped_fpgareg(uint32_t index, uint16_t value);
uint16_t* read_mapped_fpgaregs(uint16_t* out);
const uint16_t* write_mapped_fpgaregs(const uint16_t* in);
uint32_t read_mapped_block(uint32_t offset, void* buffer, uint32_t length);
uint32_t write_mapped_block(uint32_t offset, const void* buffer, uint32_t length);

uint32_t write_mapped_dly_apz(const void* buf);
uint32_t read_mapped_revision(char* buf);  // fills at most 128 bytes, zero-terminated
uint32_t write_mapped_bpfir(const void* taps, uint32_t length);
uint32_t read_mapped_mfir(void* buf);
uint32_t write_mapped_mfir(const void* buf);
uint32_t read_mapped_tp(void* buf);
uint32_t write_mapped_tp(const void* buf);
uint32_t read_mapped_tx(void* buf);
uint32_t write_mapped_tx(const void* buf);
uint32_t read_mapped_vga(void* buf);
uint32_t write_mapped_vga(const void* buf);
uint32_t read_mapped_phase_bottom_params(void* buf);
uint32_t write_mapped_phase_bottom_params(const void* buf);
uint32_t write_mapped_bcf(const void* buf);
uint32_t write_mapped_err_th(const void* buf);
uint32_t write_mapped_phase_offset(const void* buf);
uint32_t write_mapped_phase_hor_skew(const void* buf);
uint32_t read_mapped_amplitude_bottom_params(void* buf);
uint32_t write_mapped_amplitude_bottom_params(const void* buf);
uint32_t read_mapped_vert_filter(void* buf);
uint32_t write_mapped_vert_filter(const void* buf);
uint32_t read_mapped_weighted_sum(void* buf);
uint32_t write_mapped_weighted_sum(const void* buf);
uint32_t write_mapped_peak_detection_0(const void* buf);
uint32_t write_mapped_peak_detection_1(const void* buf);
uint32_t write_mapped_peak_detection_2(const void* buf);
uint32_t write_mapped_peak_detection_3(const void* buf);
uint32_t read_mapped_subarray_beamformer(void* buf);
uint32_t write_mapped_subarray_beamformer(const void* buf);
uint32_t read_mapped_snippet_data(void* buf);
uint32_t read_mapped_sidescan_data(void* buf);
uint32_t write_mapped_snippet_config(const void* buf);
uint32_t write_mapped_sidescan_config(const void* buf);

// Vexa transmitter boards: 4 boards of 16 registers; out-of-range numbers read 0 and store nothing.
constexpr int VEXA_MAX_BOARDS = 4;
constexpr int VEXA_REGS_PER_BOARD = 16;
uint16_t read_mapped_vexareg(uint32_t board, uint32_t reg);
uint16_t write_mapped_vexareg(uint32_t board, uint32_t reg, uint16_t value);
// Block access to the first seven registers of board 0.
uint16_t* read_mapped_vexaregs(uint16_t* out);
const uint16_t* write_mapped_vexaregs(const uint16_t* in);
void reset_vexaregs();

// Simulated Vexa boards behind the window 0x1C00-0x1CFF: I2C master, buffer-load and programming
// ports, each board's I2C space (version text at 0x00, steering at 0x60-0x63, check byte at 0x79)
// and board voltages that follow the charge settings. The fields are test hooks.
struct vexa_sim_state {
    bool record = true;             // keep the command words written to the ports
    bool i2c_busy = false;          // the I2C master never becomes idle
    bool buf_busy = false;          // the buffer-load port stays busy
    bool prog_busy = false;         // the programming port stays busy
    bool prog_done = false;         // configuration-done bit
    bool prog_done_stays_clear = false;
    int fail_checks = 0;            // number of block checks that read a bad check byte
    int good_checks_first = 0;      // good checks before those fail
    bool simulate_voltages = true;  // voltage registers follow the charge settings
    int vin = 270;                  // supply input in 0.1 V
    int vin_sag = 0;                // drop of the input while charging (0.1 V)
    int vout_override[VEXA_MAX_BOARDS] = {-1, -1, -1, -1};  // fixed output voltage in 0.1 V
    int prog_blocks = 0, prog_words = 0, buf_words = 0;
    uint8_t i2c[VEXA_MAX_BOARDS][256] = {};
};
struct vexa_sim_event {
    uint32_t addr;
    uint16_t value;
};
vexa_sim_state& vexa_sim_control();
// The recorded port writes (read it while no transfer runs).
const std::vector<vexa_sim_event>& vexa_sim_log();
void vexa_sim_clear_log();
void vexa_sim_reset();
void vexa_sim_set_version(int board, const char* text);

// Converter boards (stubs).
int adc_write_all(uint16_t address, uint16_t value);
int adc_write_single(int adc, uint16_t address, uint16_t value);
int adc_read_single(int adc, uint16_t address, uint16_t* value);
int adc_write_all_confirm_retry(uint16_t address, uint16_t value);
int adc_write(int board, int adc, uint16_t address, uint16_t value);
int adboard_write(int board, uint16_t address, uint16_t value);
int adboard_read(int board, uint16_t address, uint16_t* value);

// Swaps the two bytes of every whole 16-bit pair; a trailing odd byte stays as it is.
void sb2(void* data, size_t length);

// Simulated interrupt counter (the module ping counter): advanced once per simulated ping;
// BATHY_IRQ_CNT holds its low 16 bits.
uint32_t sim_ping_tick();
uint32_t sim_ping_counter();
// Waits until the counter differs from last, at most timeout_ms; 0 when it did, -1 on time-out.
int sim_wait_for_ping_after(uint32_t last, int timeout_ms, uint32_t* now);
void reset_ping_counter();
uint32_t get_ping_number_from_irq_count();
// The module counter value whose low 16 bits are irq_count (the latest such value).
uint32_t get_ping_number_from_irq_count_value(uint16_t irq_count);

// Simulated snippet data device (below the simulation root): one record per ping, from the demo
// snippet or sidescan generator. Requests: 1 mode (1 snippets, 0 sidescan), 3 enable, 4 decimation.
constexpr uint32_t SNIPPET_RECORD_SIZE = 132188;
constexpr uint32_t SNIPPET_SAMPLES_OFFSET = 1116;
int snippet_dev_open(const char* head_path);
void snippet_dev_close();
int snippet_dev_request(int request, int value);
// Blocks until the next record is due (at most timeout_ms); returns its length, 0 on time-out,
// -1 when the device is not open or not enabled.
int snippet_dev_read(uint8_t* buffer, uint32_t max, int timeout_ms);
int snippet_dev_mode();
int snippet_dev_decimation();
// Wait for n simulated pings / the next one; each wait ends after wait_irq_timeout_ms.
void wait_n_pings(int n);
void wait_for_irq();
extern int wait_irq_timeout_ms;
