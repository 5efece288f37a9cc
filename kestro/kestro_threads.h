#pragma once
// Worker threads of the head and the state they share with the command link: the periodic
// task (sensors, heartbeat), the four streaming threads, the converter set-up at boot, the
// sound-velocity probe state and the built-in tests.

#include <cstddef>
#include <cstdint>

// Sound-velocity probe state.
extern float snd_velocity;
extern int snd_velocity_auto;
extern uint16_t snd_velocity_readout_errcnt;
extern uint16_t snd_velocity_readout_zerocnt;
int pwr_ctrl_has_svp();
int pwr_ctrl_wet();
// Probe status code: 3 fixed mode, else 2 wet, 1 dry, 0 no probe.
uint8_t svp_status_code();

// Peak values collected by the bathymetry thread (reported and cleared by peak_signal).
extern uint16_t peak_signal_adc, peak_signal_bf, peak_signal_bp, peak_signal_mf;
// Processor seconds used by each thread, and the ticks-per-second estimate.
extern double bathy_thread_clock, tp_thread_clock, snippet_thread_clock, periodic_thread_clock;
extern double ticks_per_sec;

// Power state of the receive chain at boot.
int boot_power_state();
// Three confirmed converter writes of the boot sequence.
void configure_adc();

// Starts the streaming threads and the periodic task; the termination signals stay with the
// calling thread.
void start_service_threads();
void* stream_bath_data_thread_func(void*);
void* stream_tp_data_thread_func(void*);
void* stream_snippet_data_thread_func(void*);
void* periodic_task_thread_func(void*);

// Sends len bytes to every heartbeat client; drops a client whose send fails.
void send_to_all_heartbeat_clients(const uint8_t* data, size_t len);
// One heartbeat: refresh the load figures, build the packet, CRC, send. Returns the packet size.
int periodic_send_heartbeat(uint8_t* packet);

// Built-in tests (result 0 success).
int bit_channel_order_test(int* code);
int bit_adc_noise_test();
int bit_vexa_tx_test();
