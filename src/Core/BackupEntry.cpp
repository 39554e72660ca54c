// The one symbol of the backup library (libquillmar-backup.so): the executable opens the library
// and calls it only for the backup role.
#include <type_traits>

#include "Core/BackupEngine.h"
#include "Core/RoleLibrary.h"

extern "C" __attribute__((visibility("default"))) [[noreturn]] void quillmar_backup_main(bool manual) {
    Headless::run(manual);
}

static_assert(std::is_same_v<decltype(&quillmar_backup_main), RoleLibrary::BackupEntry>);
