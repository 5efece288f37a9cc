#pragma once
// Demonstration data of the head: a drifting synthetic bottom with scrolling banner text for the
// bathymetry stream, sidescan rows showing lines of text, and snippet ramps.

#include <cstdint>
#include <cstdio>

constexpr uint32_t DEMO_SIDESCAN_SAMPLES = 16384;

// Fills a detection array (512 (sample, strength) pairs, then 512 amplitudes) for one ping.
void fetch_demo_bath_data(uint16_t* detections);
// Fills the two amplitudes of 16384 samples of a sidescan record (92-byte snapshot, then 8-byte
// samples); the beam words stay as they are.
void fetch_demo_sidescan_data(uint8_t* record);
// Fills the 65536 snippet samples of a snippet record (at byte 1116): group k holds 0, k, 2k, ...
void fetch_demo_snippet_data(uint8_t* record);

// Reads one line (without its break) into buffer; at the end of the file it rewinds, and a line
// that would start at the very end is read from the start of the file instead.
int readline(FILE* file, char* buffer, int length);
// The same over the built-in text.
int readline_demo(char* buffer, int length);

// Forgets the generators' state (first call again); the text file is closed.
void reset_demo_data();
