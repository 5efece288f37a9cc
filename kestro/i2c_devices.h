#pragma once
// Temperature and pressure sensors on the I2C bus (fixed values in this build).

#include <cstdint>

int i2c_open(const char* device);
float i2c_read_temp();
int i2c_has_temp();
int i2c_read_psens1_reg(int reg, int len, uint32_t* value);
float i2c_read_psens1_pressure();
float i2c_read_psens1_temperature();
int i2c_has_psens1();
int i2c_read_psens2_reg(int reg, int len, uint32_t* value);
void i2c_update_psens2();
float i2c_read_psens2_pressure();
float i2c_read_psens2_temperature();
int i2c_has_psens2();
