#pragma once
// The headless backup run.

namespace Headless {
// Runs one whole backup and ends the process with its status.
[[noreturn]] void run(bool manual);
}
