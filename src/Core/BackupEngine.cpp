#include "Core/BackupEngine.h"

#include <cstdio>
#include <cstdlib>

namespace Headless {

void run(bool manual) {
    (void)manual;
    std::fputs("quillmar: the headless backup run is not built yet\n", stderr);
    std::exit(1);
}

}  // namespace Headless
