#pragma once

#include <QDateTime>
#include <QObject>
#include <QReadWriteLock>
#include <QVariant>
#include <optional>

// The settings domain: typed values (bool, integer, double, string, data, date, array,
// dictionary) over a registered-defaults layer, persisted as one JSON file written atomically.
//
// Values are held in canonical QVariant types: bool, qlonglong, double, QString, QByteArray,
// QDateTime (UTC), QVariantList, QVariantMap. A stored value always wins over a registered one;
// registered values live only in memory.
class UserDefaults : public QObject {
    Q_OBJECT
public:
    enum class Source { Absent, Registered, Stored };

    // Loads the file at `filePath` if it exists. A file that cannot be read is moved aside
    // (never deleted) and the domain starts empty; `loadError()` tells why. An empty path keeps
    // the domain in memory only.
    explicit UserDefaults(QString filePath, QObject* parent = nullptr);
    ~UserDefaults() override;

    // $XDG_CONFIG_HOME/com.zelk.screenshot/defaults.json
    static QString standardFilePath();
    static UserDefaults& standard();

    QString filePath() const { return m_filePath; }
    QString loadError() const { return m_loadError; }
    // Where the unreadable file was moved; empty when none was, or it could not be moved.
    QString loadKeptCopy() const { return m_loadKeptCopy; }
    // How many stored values could not be read while the others were kept; none when the whole
    // file was unreadable (and every setting starts from its default).
    std::optional<int> loadDroppedValueCount() const { return m_loadDroppedValues; }
    // Larger files are not read: they are set aside as unreadable.
    static constexpr qint64 maximumFileSize = 64 * 1024 * 1024;

    void registerDefaults(const QVariantMap& values);

    // Resolved value: stored, else registered, else an invalid QVariant.
    QVariant object(const QString& key) const;
    QVariant storedObject(const QString& key) const;
    QVariant registeredObject(const QString& key) const;
    Source source(const QString& key) const;
    bool hasStoredValue(const QString& key) const { return source(key) == Source::Stored; }
    QStringList storedKeys() const;
    QVariantMap storedValues() const;

    // Stores a value (normalised to its canonical type); an invalid QVariant removes the key.
    void set(const QString& key, const QVariant& value);
    void remove(const QString& key);

    // Lenient readers in the manner of the platform's defaults: absent or unreadable gives the zero value.
    bool boolValue(const QString& key) const; // numbers: non-zero; texts "YES", "true", "1"…
    qint64 integer(const QString& key) const; // numbers truncated; numeric texts parsed
    double doubleValue(const QString& key) const;
    QString string(const QString& key) const; // texts; numbers as their description
    QByteArray data(const QString& key) const;
    QVariantList array(const QString& key) const;
    QVariantMap dictionary(const QString& key) const;
    std::optional<QDateTime> date(const QString& key) const;

    // Strict readers: a value only when the resolved object has that kind.
    std::optional<bool> optionalBool(const QString& key) const;      // any number
    std::optional<qint64> optionalInteger(const QString& key) const; // integral numbers
    std::optional<double> optionalDouble(const QString& key) const;  // any number
    std::optional<QString> optionalString(const QString& key) const;
    // An array whose every element is a text; nothing for any other value.
    std::optional<QStringList> optionalStringArray(const QString& key) const;

    static QVariant normalized(const QVariant& value);
    static bool isNumber(const QVariant& value);
    static std::optional<bool> numberAsBool(const QVariant& value);

    // The file's reader and writer. A problem is the last one met; the values read before and
    // after it are kept, so a file with one bad value loses only that value.
    struct StoredFile {
        QVariantMap values;
        QString problem;
        bool isObject = false; // a JSON object at the top with an object of values
        int dropped = 0;       // values of that object that could not be read
    };
    static StoredFile readStored(const QByteArray& bytes);
    static QByteArray storedBytes(const QVariantMap& values);

    // Writes pending changes now; false when the file could not be written.
    bool synchronize();

Q_SIGNALS:
    void valueChanged(const QString& key);

private:
    void load();
    void scheduleSave();
    Q_INVOKABLE void flushPending();

    QString m_filePath;
    QString m_loadError;
    QString m_loadKeptCopy;
    std::optional<int> m_loadDroppedValues;
    mutable QReadWriteLock m_lock;
    QVariantMap m_stored;
    QVariantMap m_registered;
    bool m_dirty = false;
    bool m_saveScheduled = false;
};
