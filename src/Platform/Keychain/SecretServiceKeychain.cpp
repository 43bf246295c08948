/*
 * Keeps secrets as Secret Service items that are found by two attributes, service and account.
 * Each public operation starts with lookup(), which connects, searches and returns the service
 * together with the matching items; the operation then reads, updates, creates or deletes from
 * that result. This code keeps no state between calls. The lock state of an item is tested before
 * its secret is touched, and libsecret's own errors leave through toKeychainError(), which also
 * frees them.
 */
#include "SecretServiceKeychain.h"

#include <libsecret/secret.h>

#include <memory>

namespace {

const SecretSchema* schema() {
    // With SECRET_SCHEMA_NONE the schema's name takes part in matching, so changing the name or an
    // attribute would leave items already saved unfindable. The null name ends the attribute list.
    static const SecretSchema value = {"com.zelk.screenshot.GenericPassword",
                                       SECRET_SCHEMA_NONE,
                                       {{"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
                                        {nullptr, {}}},
                                       0,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr,
                                       nullptr};
    return &value;
}

struct GErrorFree {
    void operator()(GError* e) const { g_error_free(e); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

// Takes ownership of the error and frees it on return, after its text has been copied. A null
// error is accepted and gives failed with status 0. The domain is compared along with the code,
// since GLib codes are only unique within their domain.
KeychainError toKeychainError(GError* error) {
    ErrorPtr owned(error);
    const QString message =
        error ? QString::fromUtf8(error->message) : QStringLiteral("Secret Service error");
    if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return {KeychainError::Code::locked, error->code, message};
    if (error && error->domain == SECRET_ERROR && error->code == SECRET_ERROR_NO_SUCH_OBJECT)
        return {KeychainError::Code::notFound, error->code, message};
    // D-Bus and I/O errors mean the conversation with the service broke down, which says nothing
    // about whether the item exists.
    if (error && (error->domain == G_DBUS_ERROR || error->domain == G_IO_ERROR))
        return {KeychainError::Code::serviceUnavailable, error->code, message};
    return {KeychainError::Code::failed, error ? error->code : 0, message};
}

struct ObjectUnref {
    void operator()(gpointer p) const {
        if (p)
            g_object_unref(p);
    }
};
template <typename T> using GObjectPtr = std::unique_ptr<T, ObjectUnref>;

// Owns the list and one reference to each item. A copy would release both twice, so search() fills
// the list in place.
struct ItemList {
    GList* items = nullptr;
    ~ItemList() { g_list_free_full(items, g_object_unref); }
};

// The table has no destroy functions and only borrows its strings: the two byte arrays must live,
// unmodified, as long as it does. The destructor drops the table first, while they still exist.
struct Attributes {
    GHashTable* table;
    QByteArray service, account;
    Attributes(const QString& s, const QString& a) : service(s.toUtf8()), account(a.toUtf8()) {
        table = g_hash_table_new(g_str_hash, g_str_equal);
        g_hash_table_insert(table, const_cast<char*>("service"), service.data());
        g_hash_table_insert(table, const_cast<char*>("account"), account.data());
    }
    ~Attributes() { g_hash_table_unref(table); }
};

std::expected<GObjectPtr<SecretService>, KeychainError> connect() {
    GError* error = nullptr;
    // The open session is what secrets are transferred through later.
    SecretService* service = secret_service_get_sync(
        SecretServiceFlags(SECRET_SERVICE_OPEN_SESSION | SECRET_SERVICE_LOAD_COLLECTIONS), nullptr, &error);
    if (!service) {
        KeychainError e = toKeychainError(error);
        // Whatever the cause, no connection means no service; the original status and message are
        // kept.
        e.code = KeychainError::Code::serviceUnavailable;
        return std::unexpected(e);
    }
    return GObjectPtr<SecretService>(service);
}

// Every matching item, locked ones included; no search ever unlocks (that would prompt).
std::expected<void, KeychainError> search(SecretService* service, const QString& s, const QString& a,
                                          ItemList& out) {
    Attributes attributes(s, a);
    GError* error = nullptr;
    out.items =
        secret_service_search_sync(service, schema(), attributes.table, SECRET_SEARCH_ALL, nullptr, &error);
    // The error decides, not the list: a null list without an error is a successful search that
    // matched nothing.
    if (error)
        return std::unexpected(toKeychainError(error));
    return {};
}

// Members are destroyed in reverse order, so the items are released before the service they came
// from.
struct Lookup {
    GObjectPtr<SecretService> service;
    ItemList found;
};

// Connects and finds the items of (service, account).
std::expected<std::unique_ptr<Lookup>, KeychainError> lookup(const QString& s, const QString& a) {
    auto service = connect();
    if (!service)
        return std::unexpected(service.error());
    auto result = std::make_unique<Lookup>();
    result->service = std::move(*service);
    if (auto searched = search(result->service.get(), s, a, result->found); !searched)
        return std::unexpected(searched.error());
    return result;
}

// For locks found by asking an item, where libsecret raised no error; it carries the same code and
// status that toKeychainError() gives a reported lock.
KeychainError lockedError() {
    return {KeychainError::Code::locked, SECRET_ERROR_IS_LOCKED,
            QStringLiteral("The keyring holding the item is locked")};
}

} // namespace

// Returns the first secret that can be read. Locked items are passed over rather than ending the
// search: with one locked and one unlocked match, the unlocked one answers. The locked error comes
// only after the whole list gave no secret, and notFound only when the list was empty.
std::expected<QByteArray, KeychainError> SecretServiceKeychain::readPassword(const QString& s,
                                                                             const QString& a) {
    auto match = lookup(s, a);
    if (!match)
        return std::unexpected(match.error());
    if (!(*match)->found.items)
        return std::unexpected(
            KeychainError{KeychainError::Code::notFound, 0, QStringLiteral("No such item")});
    for (GList* it = (*match)->found.items; it; it = it->next) {
        SecretItem* item = SECRET_ITEM(it->data);
        if (secret_item_get_locked(item))
            continue;
        GError* error = nullptr;
        // The search did not ask for secrets, so each has to be fetched before
        // secret_item_get_secret() can return it.
        if (!secret_item_load_secret_sync(item, nullptr, &error))
            return std::unexpected(toKeychainError(error));
        SecretValue* value = secret_item_get_secret(item);
        if (!value)
            continue;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value, &length);
        // Built from pointer and length, so zero bytes inside a secret survive, and copied before
        // the value is released.
        QByteArray secret(bytes, qsizetype(length));
        secret_value_unref(value);
        return secret;
    }
    return std::unexpected(lockedError());
}

// Updates the first match only. If that item is locked the save fails instead of adding a second
// item for the same pair.
std::expected<void, KeychainError> SecretServiceKeychain::savePassword(const QString& s, const QString& a,
                                                                       const QByteArray& secret) {
    auto match = lookup(s, a);
    if (!match)
        return std::unexpected(match.error());

    // The value holds its own copy of the bytes; the guard below releases it on every way out.
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "application/octet-stream");
    struct ValueUnref {
        SecretValue* v;
        ~ValueUnref() { secret_value_unref(v); }
    } valueGuard{value};

    if ((*match)->found.items) {
        SecretItem* item = SECRET_ITEM((*match)->found.items->data);
        if (secret_item_get_locked(item))
            return std::unexpected(lockedError());
        GError* error = nullptr;
        if (!secret_item_set_secret_sync(item, value, nullptr, &error))
            return std::unexpected(toKeychainError(error));
        return {};
    }

    GError* error = nullptr;
    // A null collection without an error means that no keyring has the default alias, hence the
    // two separate checks.
    GObjectPtr<SecretCollection> collection(secret_collection_for_alias_sync(
        (*match)->service.get(), SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error));
    if (error)
        return std::unexpected(toKeychainError(error));
    if (!collection)
        return std::unexpected(KeychainError{KeychainError::Code::failed, SECRET_ERROR_NO_SUCH_OBJECT,
                                             QStringLiteral("There is no default keyring")});
    // Checked before creating, because a create request on a locked keyring could lead to a
    // prompt.
    if (secret_collection_get_locked(collection.get()))
        return std::unexpected(KeychainError{KeychainError::Code::locked, SECRET_ERROR_IS_LOCKED,
                                             QStringLiteral("The default keyring is locked")});
    Attributes attributes(s, a);
    // The label is for people browsing the keyring, for example "mail (work)" for service mail and
    // account work. Searches use the attributes, not this text.
    const QByteArray label = (s + QStringLiteral(" (") + a + QLatin1Char(')')).toUtf8();
    GObjectPtr<SecretItem> created(secret_item_create_sync(collection.get(), schema(), attributes.table,
                                                           label.constData(), value, SECRET_ITEM_CREATE_NONE,
                                                           nullptr, &error));
    if (!created)
        return std::unexpected(toKeychainError(error));
    return {};
}

// Deletes every match, so duplicates of a pair go too. It stops at the first locked item or
// failure, and items deleted before that stay deleted.
std::expected<void, KeychainError> SecretServiceKeychain::deletePassword(const QString& s, const QString& a) {
    auto match = lookup(s, a);
    if (!match)
        return std::unexpected(match.error());
    for (GList* it = (*match)->found.items; it; it = it->next) {
        SecretItem* item = SECRET_ITEM(it->data);
        if (secret_item_get_locked(item))
            return std::unexpected(lockedError());
        GError* error = nullptr;
        if (!secret_item_delete_sync(item, nullptr, &error))
            return std::unexpected(toKeychainError(error));
    }
    return {};
}
