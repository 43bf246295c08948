#pragma once

#include "CustomOCRModel.h"

#include <QJsonArray>
#include <QList>
#include <QObject>

class OCRKeychainStoring;
class UserDefaults;
struct OCRKeychainError;

// The one owner of the custom recognition models: the list under "ocr.customModels" (a JSON
// array stored as data), each model's key in the keychain.
class CustomOCRModelStore : public QObject {
    Q_OBJECT
public:
    static inline const QString settingsKey = QStringLiteral("ocr.customModels");

    CustomOCRModelStore(UserDefaults& defaults, OCRKeychainStoring& keychainStore, QObject* parent = nullptr);
    static CustomOCRModelStore& shared();

    const QList<CustomOCRModel>& models() const { return m_models; }
    void reloadFromDefaults();
    std::optional<CustomOCRModel> model(const QUuid& id) const;
    void add(const CustomOCRModel& model);
    void update(const CustomOCRModel& model);
    void remove(const QUuid& id);
    // An absent or empty key deletes the stored one.
    std::expected<void, OCRKeychainError> setAPIKey(const std::optional<QString>& key, const QUuid& id);

    // The readable models of a stored list, and its entries that are not: one bad entry does not
    // cost the others.
    struct Decoded {
        QList<CustomOCRModel> models;
        QJsonArray unreadable;
        bool isArray = false;
    };
    static Decoded decode(const QByteArray& data, const QDateTime& now);

Q_SIGNALS:
    void modelsChanged();

private:
    void persist();

    UserDefaults& m_defaults;
    OCRKeychainStoring& m_keychainStore;
    QList<CustomOCRModel> m_models;
    QJsonArray m_unreadable; // written back unchanged, so that nothing stored is lost
};
