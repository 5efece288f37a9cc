#include "kestro/calib_file.h"

#include <cstring>

// The header parser and the per-frequency tables are built on this entry point; until then a
// readable, non-empty file counts as valid and gives its first line as the header text.
int read_info_from_calib_file(FILE* fp, char* info, int size, int16_t* version, int16_t* D, int16_t* d,
                              int16_t* D_scale, float) {
    if (info && size > 0) info[0] = 0;
    if (version) *version = 0;
    if (D) *D = 0;
    if (d) *d = 0;
    if (D_scale) *D_scale = -1;
    if (!fp || !info || size <= 1) return -1;
    rewind(fp);
    if (!fgets(info, size, fp)) return -1;
    return 0;
}
