#pragma once
// Transducer calibration file of the head.

#include <cstdint>
#include <cstdio>

// Reads the header of the open calibration file for the given transmit frequency (Hz) into info
// (at most size bytes, zero-terminated) with the version and the split-beamformer values
// (a value that the file does not give: D and d 0, D_scale -1). Returns 0 for a valid file.
int read_info_from_calib_file(FILE* fp, char* info, int size, int16_t* version, int16_t* D, int16_t* d,
                              int16_t* D_scale, float tx_freq);
