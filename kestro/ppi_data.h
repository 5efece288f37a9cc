#pragma once
// Parallel image port: water-column images. In this build the image is a synthetic animated
// pattern (a cellular automaton whose dying cells fade).

#include <cstdint>

struct sonar_config_t;

extern uint16_t ppi_numlines;
extern uint16_t ppi_mux_ctrl;
extern uint16_t ppi_frame_ctrl;

void ppi_set_next_numlines(uint16_t n);
void ppi_set_next_mux_ctrl(uint16_t m);
void ppi_set_next_frame_ctrl(uint16_t f);
void ppi_set_next_scan_ctrl(uint16_t s);
void ppi_set_next_mfir_scale(uint16_t s);
void ppi_set_next_bf_scale(uint16_t s);
void ppi_set_fd(int fd);
void ppi_set_scan_skew(int skew);
void ppi_set_scan_tune(int tune);
void ppi_set_disable_config_in_irq(int v);

// With pacing on, each image waits for the next simulated ping (at most 1 s; -1 on time-out).
void ppi_set_paced(int on);
// Number of samples of the largest image the port delivers (size of dst in 16-bit samples).
constexpr uint32_t PPI_MAX_SAMPLES = 524288;
// Delivers the next image (line count x line length samples) into dst and, when regs is given,
// a snapshot of the 46 registers.
int fetch_next_image_from_ppi(uint16_t* dst, uint16_t* regs);
uint16_t ppi_last_lines();
uint16_t ppi_last_linelen();

uint16_t linelen_from_mux(uint16_t mux, uint16_t h_decimation);
float fs_from_tp(int tp, int decimation);
float fs_from_fpgaregs(const uint16_t* regs);
int im_ssize_from_tp(int tp);
void update_tp_dataformat(sonar_config_t* record);
