#pragma once
// One GPIO output that routes the serial port to the processor (1) or to the FPGA (0).
// The device lies below the simulation root.

int gpio_open();
void gpio_close();
int set_rs232_dsp_nfpga(int on);
int gpio_value();  // last value requested (for the simulator)
