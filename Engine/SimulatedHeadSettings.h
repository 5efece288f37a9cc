// The first settings of a simulated head, stored before the head is first connected.
#pragma once

class SonarInfo;

// Time source "Free run": the head's time follows the host clock (a PC has no IRIG-B signal).
constexpr int kSimulatedHeadTimeSource = 8;

// Stores the factory's settings for the head, as a first connection would take them, with the
// time source "Free run". Settings already stored for the head (the user's) stay as they are.
// True when the head has stored settings afterwards.
bool SeedSimulatedHeadSettings(const SonarInfo& head);
