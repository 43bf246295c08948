#include "OnDemandModule.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

#include <utility>

OnDemandModule::OnDemandModule(QString feature, QString path, const char* symbol)
    : m_feature(std::move(feature)), m_path(std::move(path)), m_symbol(symbol) {}

std::expected<void*, QString> OnDemandModule::load(void* (*call)(void* entry)) {
    const QByteArray path = QFile::encodeName(m_path);
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::unexpected(
            QStringLiteral("%1 could not be loaded: %2").arg(m_feature, QString::fromLocal8Bit(dlerror())));
    void* entry = dlsym(handle, m_symbol);
    void* offer = entry ? call(entry) : nullptr;
    if (!offer) {
        dlclose(handle);
        return std::unexpected(QStringLiteral("%1 is damaged: %2 has no entry").arg(m_feature, m_path));
    }
    m_handle = handle;
    m_loaded = true;
    return offer;
}

void OnDemandModule::release(void (*beforeUnload)(void* offer)) {
    std::lock_guard lock(m_holdMutex);
    if (m_holders == 0 || --m_holders > 0)
        return;
    if (beforeUnload)
        beforeUnload(m_held);
    m_held = nullptr;
    m_loaded = false;
    dlclose(std::exchange(m_handle, nullptr));
}

QString modulePath(const QString& buildDir, const QString& built, const QString& installed) {
    const QString self = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    if (self.startsWith(buildDir + QLatin1Char('/')) && QFile::exists(built))
        return built;
    return installed;
}
