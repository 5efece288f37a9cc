/*
 * Answers the sensor calls with constants: opening succeeds, the sensors are reported present,
 * pressures read 1000 and temperatures 0, and register reads store 0 when given a pointer and
 * return success.
 */
#include "kestro/i2c_devices.h"

int i2c_open(const char*) { return 0; }
float i2c_read_temp() { return 0.0f; }
int i2c_has_temp() { return 1; }
int i2c_read_psens1_reg(int, int, uint32_t* value) {
    if (value) *value = 0;
    return 0;
}
float i2c_read_psens1_pressure() { return 1000.0f; }
float i2c_read_psens1_temperature() { return 0.0f; }
int i2c_has_psens1() { return 1; }
int i2c_read_psens2_reg(int, int, uint32_t* value) {
    if (value) *value = 0;
    return 0;
}
void i2c_update_psens2() {}
float i2c_read_psens2_pressure() { return 1000.0f; }
float i2c_read_psens2_temperature() { return 0.0f; }
int i2c_has_psens2() { return 1; }
