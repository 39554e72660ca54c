#include "Core/ProcessValue.h"

#include <algorithm>

namespace ProcessValues {

namespace {
struct Registry {
    std::mutex lock;
    std::vector<Forgettable*> values;
};
// Made by the first value's constructor, so it is destroyed after every value.
Registry& registry() {
    static Registry r;
    return r;
}
}  // namespace

Forgettable::Forgettable() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    r.values.push_back(this);
}

Forgettable::~Forgettable() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    std::erase(r.values, this);
}

void forgetAll() {
    Registry& r = registry();
    std::lock_guard guard(r.lock);
    for (Forgettable* value : r.values) value->forget();
}

}  // namespace ProcessValues
