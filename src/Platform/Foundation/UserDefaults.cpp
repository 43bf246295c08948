/*
 * Keeps typed settings in two maps, stored over registered, and mirrors the stored one to a JSON
 * file. Values pass through normalized() on their way in, so the readers and encode() need to
 * handle only the canonical types. A change marks the domain dirty and queues one flush, which
 * ends in synchronize(); loading runs once, in the constructor, through readStored() and decode().
 * After construction m_lock guards both maps and the two save flags, and it is released before
 * signals are emitted or the file is written.
 */
#include "UserDefaults.h"

#include "AppPaths.h"
#include "FileOperations.h"
#include "UserFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTimeZone>
#include <cmath>
#include <limits>

namespace {

// Stored encoding: texts and Booleans are plain JSON; other kinds are tagged so that an integer
// never comes back as a double, nor a text as data.
QJsonValue encode(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QString:
        return v.toString();
    case QMetaType::LongLong:
        // The digits travel as text because many JSON readers hold numbers as doubles, which
        // cannot represent 9007199254740993, for one.
        return QJsonObject{{QStringLiteral("int"), QString::number(v.toLongLong())}};
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isfinite(d))
            return QJsonObject{{QStringLiteral("double"), d}};
        // JSON has no number for NaN or the infinities, so they are written as texts under the
        // same tag.
        return QJsonObject{{QStringLiteral("double"), std::isnan(d) ? QStringLiteral("nan")
                                                      : d > 0       ? QStringLiteral("inf")
                                                                    : QStringLiteral("-inf")}};
    }
    case QMetaType::QByteArray:
        return QJsonObject{{QStringLiteral("data"), QString::fromLatin1(v.toByteArray().toBase64())}};
    case QMetaType::QDateTime:
        return QJsonObject{{QStringLiteral("date"), v.toDateTime().toUTC().toString(Qt::ISODateWithMs)}};
    case QMetaType::QVariantList: {
        QJsonArray a;
        for (const QVariant& e : v.toList())
            a.append(encode(e));
        return a;
    }
    case QMetaType::QVariantMap: {
        QJsonObject o;
        const QVariantMap m = v.toMap();
        for (auto it = m.begin(); it != m.end(); ++it)
            o.insert(it.key(), encode(it.value()));
        // The wrapper keeps a dictionary apart from a tagged value: a user's map with the single
        // key "int" is stored inside "dict" and so is not taken for an integer.
        return QJsonObject{{QStringLiteral("dict"), o}};
    }
    default:
        return QJsonValue();
    }
}

// Accepts only the shapes encode() gives to a value, so a null or a bare number yields nullopt.
// One bad element fails the whole list or dictionary around it, up to the top-level key, which
// readStored() then counts as a single dropped value.
std::optional<QVariant> decode(const QJsonValue& j) {
    if (j.isBool())
        return QVariant(j.toBool());
    if (j.isString())
        return QVariant(j.toString());
    if (j.isArray()) {
        QVariantList list;
        const QJsonArray items = j.toArray();
        for (const auto& e : items) {
            auto d = decode(e);
            if (!d)
                return std::nullopt;
            list.append(*d);
        }
        return QVariant(list);
    }
    if (!j.isObject())
        return std::nullopt;
    const QJsonObject o = j.toObject();
    // A tagged value has exactly one member, whose key is the tag.
    if (o.size() != 1)
        return std::nullopt;
    const QString tag = o.begin().key();
    const QJsonValue inner = o.begin().value();
    if (tag == QLatin1String("int")) {
        bool ok = false;
        const qlonglong n = inner.toString().toLongLong(&ok);
        return ok ? std::optional<QVariant>(QVariant(n)) : std::nullopt;
    }
    if (tag == QLatin1String("double")) {
        if (inner.isDouble())
            return QVariant(inner.toDouble());
        const QString s = inner.toString();
        // Doubles, not the float INFINITY: a float would be written back as null.
        if (s == QLatin1String("nan"))
            return QVariant(std::numeric_limits<double>::quiet_NaN());
        if (s == QLatin1String("inf"))
            return QVariant(std::numeric_limits<double>::infinity());
        if (s == QLatin1String("-inf"))
            return QVariant(-std::numeric_limits<double>::infinity());
        return std::nullopt;
    }
    if (tag == QLatin1String("data"))
        return QVariant(QByteArray::fromBase64(inner.toString().toLatin1()));
    if (tag == QLatin1String("date")) {
        const QDateTime d = QDateTime::fromString(inner.toString(), Qt::ISODateWithMs);
        return d.isValid() ? std::optional<QVariant>(QVariant(d.toUTC())) : std::nullopt;
    }
    if (tag == QLatin1String("dict") && inner.isObject()) {
        QVariantMap map;
        const QJsonObject io = inner.toObject();
        for (auto it = io.begin(); it != io.end(); ++it) {
            auto d = decode(it.value());
            if (!d)
                return std::nullopt;
            map.insert(it.key(), *d);
        }
        return QVariant(map);
    }
    return std::nullopt;
}

} // namespace

UserDefaults::UserDefaults(QString filePath, QObject* parent)
    : QObject(parent), m_filePath(std::move(filePath)) {
    // Fills the members without taking m_lock, which is fine only because the object is still
    // being constructed; load() has no other caller.
    load();
}

UserDefaults::~UserDefaults() {
    // A queued flushPending() is discarded along with the object, so changes still waiting for it
    // are written here. The result cannot be reported.
    synchronize();
}

QString UserDefaults::standardFilePath() {
    return QDir(AppPaths::configHome()).filePath(QStringLiteral("com.zelk.screenshot/defaults.json"));
}

UserDefaults& UserDefaults::standard() {
    // Never deleted, so the destructor's save does not happen for this instance: its changes reach
    // the file through the queued flush or an explicit synchronize().
    static UserDefaults* instance = new UserDefaults(standardFilePath());
    return *instance;
}

// Separates two outcomes for load(). With isObject false nothing could be used and values is
// empty; with isObject true and a problem set, the rest was kept. Three entries of which one is
// bad give two values, dropped = 1 and isObject true.
UserDefaults::StoredFile UserDefaults::readStored(const QByteArray& bytes) {
    StoredFile stored;
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &parseError);
    stored.isObject = parseError.error == QJsonParseError::NoError && doc.isObject();
    if (!stored.isObject) {
        stored.problem = parseError.error != QJsonParseError::NoError ? parseError.errorString()
                                                                      : QStringLiteral("not a JSON object");
        return stored;
    }
    // Without an object of values nothing in the file can be told apart from what the user had.
    const QJsonValue values = doc.object().value(QStringLiteral("values"));
    if (!values.isObject()) {
        // Withdraws the earlier verdict, so that load() treats the file as wholly unreadable and
        // does not mark an empty set of values for writing.
        stored.isObject = false;
        stored.problem =
            values.isUndefined() ? QStringLiteral("no values") : QStringLiteral("values not an object");
        return stored;
    }
    const QJsonObject object = values.toObject();
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (auto v = decode(it.value())) {
            stored.values.insert(it.key(), *v);
        } else {
            stored.problem = QStringLiteral("unreadable value for key %1").arg(it.key());
            ++stored.dropped;
        }
    }
    return stored;
}

QByteArray UserDefaults::storedBytes(const QVariantMap& values) {
    QJsonObject encoded;
    for (auto it = values.begin(); it != values.end(); ++it)
        encoded.insert(it.key(), encode(it.value()));
    const QJsonObject root{{QStringLiteral("version"), 1}, {QStringLiteral("values"), encoded}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void UserDefaults::load() {
    const auto read = UserFiles::read(m_filePath, maximumFileSize);
    // A missing file is the normal first start: no values, no error and nothing to set aside.
    if (!read && read.error().code == UserFileError::Code::notFound)
        return;
    // Any other read failure is turned into a StoredFile with isObject false, so it takes the same
    // path below as a file that does not parse.
    const StoredFile stored =
        read ? readStored(*read)
             : StoredFile{{}, QStringLiteral("cannot read: ") + read.error().message, false};
    m_stored = stored.values;
    if (const QString& problem = stored.problem; !problem.isEmpty()) {
        // Keep the unreadable file beside the new one so nothing the user had is lost.
        const auto moved = UserFiles::setAside(m_filePath, QStringLiteral("unreadable"));
        m_loadKeptCopy = moved ? *moved : QString();
        m_loadError = problem + (moved ? QStringLiteral("; kept as ") + *moved : QString());
        // Only a partly readable file gets here. No save is queued: the dirty flag makes the next
        // synchronize() write the values that were kept. For a wholly unreadable file the dropped
        // count stays unset.
        if (stored.isObject) {
            m_dirty = true; // rewrite the readable values
            m_loadDroppedValues = stored.dropped;
        }
    }
}

// Reduces a value to the canonical types, going down into lists and maps. The readers switch on
// the exact type id, so an int left as Int would read as 0 from integer() and as absent from
// optionalInteger().
QVariant UserDefaults::normalized(const QVariant& value) {
    switch (value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::QString:
    case QMetaType::Double:
    case QMetaType::QByteArray:
    case QMetaType::LongLong:
        return value;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return QVariant(value.toLongLong());
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        return QVariant(static_cast<qlonglong>(value.toULongLong()));
    case QMetaType::Float:
        return QVariant(static_cast<double>(value.toFloat()));
    case QMetaType::QDateTime:
        return QVariant(value.toDateTime().toUTC());
    // Becomes a plain list of texts, the form optionalStringArray() checks for and the one
    // decode() gives back after a reload.
    case QMetaType::QStringList: {
        QVariantList list;
        for (const QString& s : value.toStringList())
            list.append(s);
        return list;
    }
    case QMetaType::QVariantList: {
        QVariantList list;
        for (const QVariant& e : value.toList())
            list.append(normalized(e));
        return list;
    }
    case QMetaType::QVariantMap:
    case QMetaType::QVariantHash: {
        QVariantMap map;
        const QVariantMap in = value.toMap();
        for (auto it = in.begin(); it != in.end(); ++it)
            map.insert(it.key(), normalized(it.value()));
        return map;
    }
    default:
        // Other types that convert to text, such as QUrl, are kept as that text and come back as a
        // QString. What does not convert gives an invalid QVariant, which set() ignores.
        if (value.canConvert<QString>())
            return QVariant(value.toString());
        return QVariant();
    }
}

// Merges into the registered layer, so a key registered again takes the newer value. Nothing
// becomes dirty and valueChanged is not emitted.
void UserDefaults::registerDefaults(const QVariantMap& values) {
    QWriteLocker lock(&m_lock);
    for (auto it = values.begin(); it != values.end(); ++it)
        m_registered.insert(it.key(), normalized(it.value()));
}

QVariant UserDefaults::object(const QString& key) const {
    QReadLocker lock(&m_lock);
    auto it = m_stored.constFind(key);
    if (it != m_stored.constEnd())
        return *it;
    return m_registered.value(key);
}

QVariant UserDefaults::storedObject(const QString& key) const {
    QReadLocker lock(&m_lock);
    return m_stored.value(key);
}

QVariant UserDefaults::registeredObject(const QString& key) const {
    QReadLocker lock(&m_lock);
    return m_registered.value(key);
}

// Looks in the same order as object(), so the answer names the layer that object() would read
// from.
UserDefaults::Source UserDefaults::source(const QString& key) const {
    QReadLocker lock(&m_lock);
    if (m_stored.contains(key))
        return Source::Stored;
    if (m_registered.contains(key))
        return Source::Registered;
    return Source::Absent;
}

QStringList UserDefaults::storedKeys() const {
    QReadLocker lock(&m_lock);
    return m_stored.keys();
}

QVariantMap UserDefaults::storedValues() const {
    QReadLocker lock(&m_lock);
    return m_stored;
}

void UserDefaults::set(const QString& key, const QVariant& value) {
    if (!value.isValid()) {
        remove(key);
        return;
    }
    const QVariant v = normalized(value);
    // An unsupported value leaves the key as it was; only an invalid one passed in by the caller
    // removes it.
    if (!v.isValid())
        return;
    {
        // The lock covers just the comparison and the insertion. QReadWriteLock is not recursive
        // by default, so holding it further would deadlock in scheduleSave(), or in a directly
        // connected slot that reads a setting.
        QWriteLocker lock(&m_lock);
        auto it = m_stored.find(key);
        // The type ids are compared as well because QVariant finds 1 and 1.0 equal; without that,
        // replacing an integer by the same number as a double would be lost. An unchanged value
        // causes neither a save nor a signal.
        if (it != m_stored.end() && it->typeId() == v.typeId() && *it == v)
            return;
        m_stored.insert(key, v);
        m_dirty = true;
    }
    scheduleSave();
    Q_EMIT valueChanged(key);
}

// Touches the stored layer only, so a registered default for the key shows through again
// afterwards. Removing a key that is not stored does nothing and emits no signal.
void UserDefaults::remove(const QString& key) {
    {
        QWriteLocker lock(&m_lock);
        if (m_stored.remove(key) == 0)
            return;
        m_dirty = true;
    }
    scheduleSave();
    Q_EMIT valueChanged(key);
}

void UserDefaults::scheduleSave() {
    {
        QWriteLocker lock(&m_lock);
        // Joins changes into one write: ten calls to set() before the event loop runs queue a
        // single flush, which saves the state as it is by then.
        if (m_saveScheduled)
            return;
        m_saveScheduled = true;
    }
    // Queued, so the write happens later, in this object's thread, and needs an event loop there.
    // The method is found by name, which is why flushPending() is Q_INVOKABLE.
    QMetaObject::invokeMethod(this, "flushPending", Qt::QueuedConnection);
}

void UserDefaults::flushPending() {
    synchronize();
}

bool UserDefaults::synchronize() {
    QByteArray bytes;
    {
        QWriteLocker lock(&m_lock);
        // Cleared under the same lock that takes the snapshot, so a change made after this point
        // queues a flush of its own.
        m_saveScheduled = false;
        if (m_filePath.isEmpty())
            m_dirty = false; // a domain in memory only
        if (!m_dirty)
            return true;
        bytes = storedBytes(m_stored);
        // Cleared before the write rather than after it: a set() that comes while the file is
        // being written marks the domain dirty again, and clearing the flag later would wipe out
        // that mark.
        m_dirty = false;
    }
    // From here the lock is free, so readers do not wait for the disk.
    QDir().mkpath(QFileInfo(m_filePath).absolutePath());
    const auto written = FileOperations::writeAtomically(m_filePath, bytes);
    if (!written) {
        QWriteLocker lock(&m_lock);
        // The changes still need saving. No retry is queued here; the next synchronize() tries
        // again, whether called directly or through a later change.
        m_dirty = true;
        return false;
    }
    return true;
}

// Booleans count as numbers, as they do in numberAsBool() and the numeric readers. Only canonical
// types are recognised, so a raw int has to go through normalized() first.
bool UserDefaults::isNumber(const QVariant& v) {
    const int t = v.typeId();
    return t == QMetaType::Bool || t == QMetaType::LongLong || t == QMetaType::Double;
}

std::optional<bool> UserDefaults::numberAsBool(const QVariant& v) {
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::LongLong:
        return v.toLongLong() != 0;
    case QMetaType::Double:
        return v.toDouble() != 0.0;
    default:
        return std::nullopt;
    }
}

// Numbers are true when non-zero. Texts are trimmed and matched without regard to case, then tried
// as integers: " Yes " and "2" are true, while "on" and "1.5" are false because neither parses as
// an integer.
bool UserDefaults::boolValue(const QString& key) const {
    const QVariant v = object(key);
    if (auto b = numberAsBool(v))
        return *b;
    if (v.typeId() == QMetaType::QString) {
        const QString s = v.toString().trimmed();
        if (s.compare(QLatin1String("yes"), Qt::CaseInsensitive) == 0 ||
            s.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        bool ok = false;
        const qlonglong n = s.toLongLong(&ok);
        return ok && n != 0;
    }
    return false;
}

qint64 UserDefaults::integer(const QString& key) const {
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            return 0;
        // Converting a double outside the range of qint64 is undefined behaviour, so it is clamped
        // first to a bound just below 2^63 (about 9.22e18). The cast drops the fraction: 2.9 gives
        // 2 and -2.9 gives -2.
        return static_cast<qint64>(std::clamp(d, -9.2e18, 9.2e18));
    }
    case QMetaType::QString: {
        bool ok = false;
        // Parsed as an integer first, because large values such as "9007199254740993" would lose
        // digits as a double. "12.7" fails here and gives 12 through the double below.
        const qlonglong n = v.toString().trimmed().toLongLong(&ok);
        if (ok)
            return n;
        const double d = QLocale::c().toDouble(v.toString().trimmed(), &ok);
        return ok && std::isfinite(d) ? static_cast<qint64>(std::clamp(d, -9.2e18, 9.2e18)) : 0;
    }
    default:
        return 0;
    }
}

double UserDefaults::doubleValue(const QString& key) const {
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1.0 : 0.0;
    case QMetaType::LongLong:
        return static_cast<double>(v.toLongLong());
    case QMetaType::Double:
        return v.toDouble();
    case QMetaType::QString: {
        bool ok = false;
        // The C locale keeps the decimal point a point, whatever language the user has set.
        const double d = QLocale::c().toDouble(v.toString().trimmed(), &ok);
        return ok ? d : 0.0;
    }
    default:
        return 0.0;
    }
}

QString UserDefaults::string(const QString& key) const {
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::QString:
        return v.toString();
    case QMetaType::LongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double:
        // Seventeen significant digits are enough to read back the same double, at the price of
        // longer texts: 0.1 becomes 0.10000000000000001.
        return QLocale::c().toString(v.toDouble(), 'g', 17);
    default:
        return QString();
    }
}

QByteArray UserDefaults::data(const QString& key) const {
    const QVariant v = object(key);
    // No conversion is tried: a text under this key gives an empty array, the same result as an
    // absent key.
    return v.typeId() == QMetaType::QByteArray ? v.toByteArray() : QByteArray();
}

QVariantList UserDefaults::array(const QString& key) const {
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QVariantList ? v.toList() : QVariantList();
}

QVariantMap UserDefaults::dictionary(const QString& key) const {
    const QVariant v = object(key);
    return v.typeId() == QMetaType::QVariantMap ? v.toMap() : QVariantMap();
}

std::optional<QDateTime> UserDefaults::date(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime();
    return std::nullopt;
}

std::optional<bool> UserDefaults::optionalBool(const QString& key) const {
    return numberAsBool(object(key));
}

// Unlike integer(), does not parse texts or round: 3.0 gives 3, while 3.5 and "3" give nothing.
std::optional<qint64> UserDefaults::optionalInteger(const QString& key) const {
    const QVariant v = object(key);
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    case QMetaType::LongLong:
        return v.toLongLong();
    case QMetaType::Double: {
        const double d = v.toDouble();
        // The magnitude limit keeps the cast within the range of qint64.
        if (std::isfinite(d) && d == std::trunc(d) && std::fabs(d) < 9.2e18)
            return static_cast<qint64>(d);
        return std::nullopt;
    }
    default:
        return std::nullopt;
    }
}

std::optional<double> UserDefaults::optionalDouble(const QString& key) const {
    const QVariant v = object(key);
    if (!isNumber(v))
        return std::nullopt;
    return v.toDouble();
}

std::optional<QString> UserDefaults::optionalString(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() == QMetaType::QString)
        return v.toString();
    return std::nullopt;
}

// An empty array gives an empty list, not nullopt. A single element of another type rejects the
// whole array instead of being skipped.
std::optional<QStringList> UserDefaults::optionalStringArray(const QString& key) const {
    const QVariant v = object(key);
    if (v.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList texts;
    for (const QVariant& e : v.toList()) {
        if (e.typeId() != QMetaType::QString)
            return std::nullopt;
        texts << e.toString();
    }
    return texts;
}
