#pragma once
// The product's keyring items as libsecret sees them, for tests that call libsecret themselves.
#include <libsecret/secret.h>

namespace TestSupport {

// Items by service and account, as the product stores them.
const SecretSchema* keychainSchema();

}  // namespace TestSupport
