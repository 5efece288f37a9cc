/*
 * Hands the arguments to zqm::Run and exits with its result.
 */
#include "zqm_tool/CommandLine.h"

int main(int argc, char** argv) { return zqm::Run(argc, argv); }
