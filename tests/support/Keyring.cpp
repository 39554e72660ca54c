/*
 * Reaches the session's secret service by two routes: plain D-Bus calls to make, lock, search and
 * delete, and libsecret to store an item. A KeyringCollection opens the bus and creates its
 * collection on construction, then keeps the object path that storing, locking and the final
 * deletion all use. Failed service calls are recorded as test failures and also returned, so
 * callers can stop early. GLib values are released by hand, and borrowed strings are used before
 * their owner goes.
 */
#include "Keyring.h"

#include "KeyringSchema.h"

#include <gtest/gtest.h>

#include "Core/Keychain.h"

namespace TestSupport {
namespace {

// Takes over `args` when it is a floating value, as a fresh g_variant_new is. The caller owns the
// reply and must unref it. A reply of another type than `replyType` counts as an error, and on
// error or after 10 seconds without an answer the test is marked failed and null comes back.
GVariant* call(GDBusConnection* bus, const char* path, const char* interface, const char* method, GVariant* args,
               const char* replyType) {
    GError* error = nullptr;
    GVariant* reply =
        g_dbus_connection_call_sync(bus, "org.freedesktop.secrets", path, interface, method, args,
                                    G_VARIANT_TYPE(replyType), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, &error);
    EXPECT_TRUE(reply) << method << ": " << (error ? error->message : "");
    if (error) g_error_free(error);
    return reply;
}

}  // namespace

const SecretSchema* keychainSchema() {
    // With SECRET_SCHEMA_NONE libsecret compares the schema name too, so an item stored under
    // another name does not match. The null entry ends the attribute list.
    static const SecretSchema value = {
        "org.quillmar.Quillmar",
        SECRET_SCHEMA_NONE,
        {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
         {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
    };
    return &value;
}

KeyringCollection::KeyringCollection(const std::string& label) {
    GError* error = nullptr;
    bus_ = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    EXPECT_TRUE(bus_) << (error ? error->message : "");
    if (error) g_error_free(error);
    if (!bus_) return;
    // A "plain" session sends secrets unencrypted over the bus, so its input is an empty string
    // and the secret below carries an empty parameter array.
    GVariant* opened = call(bus_, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "OpenSession",
                            g_variant_new("(sv)", "plain", g_variant_new_string("")), "(vo)");
    if (!opened) return;
    GVariant* output = nullptr;
    const char* session = nullptr;
    // `output` is a new reference, released at the end, while `session` points into `opened`,
    // which must therefore live until the secret has been built.
    g_variant_get(opened, "(v&o)", &output, &session);
    const std::string password = "lock-test";
    GVariant* secret = g_variant_new(
        "(o@ay@ays)", session, g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, "", 0, 1),
        g_variant_new_fixed_array(G_VARIANT_TYPE_BYTE, password.data(), password.size(), 1), "text/plain");
    GVariantBuilder props;
    g_variant_builder_init(&props, G_VARIANT_TYPE("a{sv}"));
    g_variant_builder_add(&props, "{sv}", "org.freedesktop.Secret.Collection.Label",
                          g_variant_new_string(label.c_str()));
    // g_variant_new ends the `props` builder and absorbs the floating `secret`, so neither is
    // released here.
    GVariant* created =
        call(bus_, "/org/freedesktop/secrets", "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface",
             "CreateWithMasterPassword", g_variant_new("(a{sv}@(oayays))", &props, secret), "(o)");
    if (created) {
        const char* p = nullptr;
        g_variant_get(created, "(&o)", &p);
        // Copied before the unref, because "&o" only lends a pointer into `created`.
        path_ = p;
        g_variant_unref(created);
    }
    g_variant_unref(output);
    g_variant_unref(opened);
}

KeyringCollection::~KeyringCollection() {
    // An empty path means the collection was never made, so there is nothing to delete. The bus
    // goes last, since the deletion still needs it.
    if (bus_ && !path_.empty()) {
        if (GVariant* gone = call(bus_, path_.c_str(), "org.freedesktop.Secret.Collection", "Delete", nullptr, "(o)"))
            g_variant_unref(gone);
    }
    if (bus_) g_object_unref(bus_);
}

bool KeyringCollection::store(const std::string& account, const std::string& value) {
    GError* error = nullptr;
    // libsecret accepts a collection's object path here, which keeps the item out of the default
    // keyring. The attribute pairs must end with a null.
    const bool stored =
        secret_password_store_sync(keychainSchema(), path_.c_str(), "test item", value.c_str(), nullptr, &error,
                                   "service", Keychain::service, "account", account.c_str(), nullptr);
    EXPECT_TRUE(stored) << (error ? error->message : "");
    if (error) g_error_free(error);
    return stored;
}

bool KeyringCollection::lock() {
    GVariantBuilder objects;
    g_variant_builder_init(&objects, G_VARIANT_TYPE("ao"));
    g_variant_builder_add(&objects, "o", path_.c_str());
    GVariant* locked = call(bus_, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "Lock",
                            g_variant_new("(ao)", &objects), "(aoo)");
    if (!locked) return false;
    g_variant_unref(locked);
    return true;
}

// True also when there was nothing to delete; false when the bus or the search fails, or when any
// one deletion does. A failed deletion does not stop the others.
bool emptyKeyring() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (error) g_error_free(error);
    if (!bus) return false;
    // No attribute asked for matches every item, unlocked and locked alike.
    GVariantBuilder none;
    g_variant_builder_init(&none, G_VARIANT_TYPE("a{ss}"));
    GVariant* found = call(bus, "/org/freedesktop/secrets", "org.freedesktop.Secret.Service", "SearchItems",
                           g_variant_new("(a{ss})", &none), "(aoao)");
    bool emptied = found != nullptr;
    if (found) {
        GVariantIter *unlocked = nullptr, *locked = nullptr;
        g_variant_get(found, "(aoao)", &unlocked, &locked);
        for (GVariantIter* items : {unlocked, locked}) {
            const char* item = nullptr;
            // The loop lends `item` from `found`, so `found` is released only after both iterators
            // are freed.
            while (g_variant_iter_loop(items, "&o", &item)) {
                GVariant* gone = call(bus, item, "org.freedesktop.Secret.Item", "Delete", nullptr, "(o)");
                if (gone) g_variant_unref(gone);
                emptied = emptied && gone;
            }
            g_variant_iter_free(items);
        }
        g_variant_unref(found);
    }
    g_object_unref(bus);
    return emptied;
}

}  // namespace TestSupport
