/*
 * Exercises the register file and the image port through free functions that share state between
 * calls: the access mode, the register values and the settings queued for the next image. The
 * register and image tests set the access mode they rely on. Queued image settings take hold when
 * the next image is fetched, and the last line count and length are read after that fetch.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "kestro/ppi_data.h"
#include "kestro/zelk_io.h"

namespace {

TEST(RegisterFile, AccessBitsAndRange) {
    unmap_fpgaregs();
    reset_fpgaregs();
    EXPECT_EQ(read_mapped_fpgareg(FRAME_CTRL_ADDR), 0);
    EXPECT_EQ(write_mapped_fpgareg(STP_CTRL_ADDR, 7), 0);
    uint16_t regs[NUM_FPGA_REGS];
    EXPECT_EQ(read_mapped_fpgaregs(regs), nullptr);
    EXPECT_EQ(write_mapped_vga(nullptr), 0u);

    map_fpgaregs(2);  // write only
    EXPECT_EQ(write_mapped_fpgareg(STP_CTRL_ADDR, 7), 7);
    EXPECT_EQ(read_mapped_fpgareg(STP_CTRL_ADDR), 0);
    EXPECT_EQ(read_mapped_vga(nullptr), 0u);
    // The result follows the access mode, not the buffer: the same null pointer gave 0 while
    // unmapped and gives 16384 once writing is allowed.
    EXPECT_EQ(write_mapped_vga(nullptr), 16384u);

    map_fpgaregs(3);
    // The 7 stored under the write-only mode shows up now, so changing the mode keeps the register
    // values and the earlier 0 was a refused read.
    EXPECT_EQ(read_mapped_fpgareg(STP_CTRL_ADDR), 7);
    EXPECT_EQ(read_mapped_fpgareg(FRAME_CTRL_ADDR), 1);
    EXPECT_EQ(read_mapped_fpgareg(TX_CTRL_ADDR), 15);
    EXPECT_EQ(read_mapped_fpgareg(SCAN_CTRL_ADDR), 128);
    EXPECT_EQ(read_mapped_fpgareg(PPI_NUM_LINES_ADDR), 1024);
    EXPECT_EQ(read_mapped_fpgareg(PPI_MUX_CTRL_ADDR), 5);
    // Numbers outside the file and the Vexa window read 0 and store nothing.
    for (uint32_t bad : {46u, 100u, 0x1BFFu, 0x1D00u, 0xFFFFFFFFu}) {
        // Index 45 is the last one in the file, so 46 is the first past it; 0x1BFF and 0x1D00 lie
        // on either side of the window that holds 0x1C10.
        EXPECT_FALSE(fpgareg_index_valid(bad)) << bad;
        EXPECT_EQ(write_mapped_fpgareg(bad, 5), 0) << bad;
        EXPECT_EQ(read_mapped_fpgareg(bad), 0) << bad;
    }
    EXPECT_TRUE(fpgareg_index_valid(0x1C10));
    EXPECT_EQ(write_mapped_fpgareg(0x1C10, 9), 9);
    EXPECT_EQ(read_mapped_fpgareg(0x1C10), 9);
    EXPECT_NE(read_mapped_fpgaregs(regs), nullptr);
    EXPECT_EQ(regs[STP_CTRL_ADDR], 7);
    EXPECT_STREQ(fpgareg_name(30), "BATHY_IRQ_CNT");
    EXPECT_STREQ(fpgareg_name(45), "VEXA_STEER_SLOPE");
    EXPECT_STREQ(fpgareg_name(60), "reserved");
    char rev[128];
    EXPECT_EQ(read_mapped_revision(rev), 128u);
    EXPECT_GT(strlen(rev), 0u);
}

TEST(RegisterFile, VexaBoardsAndByteSwap) {
    reset_vexaregs();
    // Board 3 with register 15 is the highest pair accepted: board 4 and register 16 are each
    // refused with 0.
    EXPECT_EQ(write_mapped_vexareg(3, 15, 0xabcd), 0xabcd);
    EXPECT_EQ(read_mapped_vexareg(3, 15), 0xabcd);
    EXPECT_EQ(write_mapped_vexareg(4, 0, 1), 0);
    EXPECT_EQ(write_mapped_vexareg(0, 16, 1), 0);
    EXPECT_EQ(read_mapped_vexareg(0, 16), 0);
    EXPECT_EQ(read_mapped_vexareg(99, 2), 0);

    // An odd length swaps the whole pairs and leaves the last byte and everything after alone.
    uint8_t buf[6] = {1, 2, 3, 4, 5, 0xee};
    sb2(buf, 5);
    const uint8_t want[6] = {2, 1, 4, 3, 5, 0xee};
    EXPECT_EQ(memcmp(buf, want, 6), 0);
}

TEST(ImagePort, LineLengthsAndReseed) {
    EXPECT_EQ(linelen_from_mux(11, 3), 128);
    EXPECT_EQ(linelen_from_mux(5, 0), 1);
    EXPECT_EQ(linelen_from_mux(55, 0), 0);
    EXPECT_EQ(linelen_from_mux(37, 1), 256);
    EXPECT_FLOAT_EQ(fs_from_tp(2, 2), 156250.0f);
    EXPECT_EQ(im_ssize_from_tp(18), 1);
    EXPECT_EQ(im_ssize_from_tp(37), 4);

    map_fpgaregs(3);
    ppi_set_next_numlines(64);
    ppi_set_next_mux_ctrl(11);
    ppi_set_next_frame_ctrl(0x0700);  // 64 samples per line
    std::vector<uint16_t> img(PPI_MAX_SAMPLES);
    uint16_t regs[NUM_FPGA_REGS];
    fetch_next_image_from_ppi(img.data(), regs);
    EXPECT_EQ(ppi_last_lines(), 64);
    EXPECT_EQ(ppi_last_linelen(), 64);
    EXPECT_EQ(regs[PPI_NUM_LINES_ADDR], 64);
    size_t seeded = 0;
    for (size_t i = 0; i < 64 * 64; ++i) {
        EXPECT_TRUE(img[i] == 0 || img[i] == 8192);
        seeded += img[i] == 8192;
    }
    // The loop above would also accept an image of zeros, so at least one of the 64 * 64 = 4096
    // samples must be a seed.
    EXPECT_GT(seeded, 0u);
    fetch_next_image_from_ppi(img.data(), nullptr);  // one step of the pattern
    // A new line count restarts from seeds; the huge one is kept inside the buffers.
    ppi_set_next_numlines(65535);
    ppi_set_next_frame_ctrl(0);
    fetch_next_image_from_ppi(img.data(), nullptr);
    EXPECT_LE(uint32_t(ppi_last_lines()) * ppi_last_linelen(), PPI_MAX_SAMPLES);
    ppi_set_next_numlines(0);
    fetch_next_image_from_ppi(img.data(), nullptr);
    EXPECT_EQ(ppi_last_lines(), 0);
}

}  // namespace
