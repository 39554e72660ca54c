#pragma once
// The power source, read from the kernel's power-supply class.
#include <string>

namespace Power {
inline constexpr const char* defaultRoot = "/sys/class/power_supply";

// True when a battery discharges and no mains supply is online. A machine that reports no supply
// at all (a desktop, a virtual machine) or a folder that cannot be read is not on battery.
bool onBattery(const std::string& root = defaultRoot);
}  // namespace Power
