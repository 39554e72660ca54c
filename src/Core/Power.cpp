/*
 * Decides whether the machine runs on battery by reading small text files in each supply's folder.
 * An online mains supply settles the answer at once, but a discharging battery is only remembered,
 * since a mains entry may still follow in the listing.
 */
#include "Core/Power.h"

#include <filesystem>
#include <fstream>

namespace {

// A missing or unreadable file gives an empty string, which matches none of the values compared
// below.
std::string attribute(const std::filesystem::path& supply, const char* name) {
    std::ifstream f(supply / name);
    std::string value;
    std::getline(f, value);
    while (!value.empty() && (value.back() == '\n' || value.back() == ' ' || value.back() == '\r')) value.pop_back();
    return value;
}

}  // namespace

namespace Power {

bool onBattery(const std::string& root) {
    std::error_code ec;
    std::filesystem::directory_iterator it(root, ec);
    if (ec) return false;
    bool discharging = false;
    for (const auto& entry : it) {
        // Entries are symbolic links into /sys/devices; follow them.
        const auto& supply = entry.path();
        const std::string type = attribute(supply, "type");
        if (type == "Mains" && attribute(supply, "online") == "1") return false;
        if (type == "Battery" && attribute(supply, "status") == "Discharging") discharging = true;
    }
    return discharging;
}

}  // namespace Power
