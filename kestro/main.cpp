/*
 * Passes the command line to kestro_main and returns its result.
 */
#include "kestro/kestro.h"

int main(int argc, char** argv) { return kestro_main(argc, argv); }
