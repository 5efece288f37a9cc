// The workstation program zelkgui.
#include "app/Application.h"

int main(int argc, char** argv) { return RunZelkGui(argc, argv); }
