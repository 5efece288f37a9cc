#pragma once
// Stands in for the 7k server node in the live graph until that node is available: passes
// every packet on unchanged.

#include "model/ProcessPacketNodeBase.h"

class S7kServerPlaceholderNode : public ProcessPacketNodeNoChange {};
