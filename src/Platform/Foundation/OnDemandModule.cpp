#include "OnDemandModule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QStringList>

#include <dlfcn.h>

#include <algorithm>
#include <utility>

OnDemandModule::OnDemandModule(QString feature, QString path, const char* symbol)
    : m_feature(std::move(feature)), m_path(std::move(path)), m_symbol(symbol) {}

namespace {

// The errors given for modules that could not be loaded, so that whoever shows one to a person can
// say which part of the installation is missing.
QMutex& failuresMutex() {
    static QMutex mutex;
    return mutex;
}
QList<OnDemandModule::Failure>& knownFailures() {
    static QList<OnDemandModule::Failure> failures;
    return failures;
}

QString failed(const QString& error, const QString& feature, const QString& path) {
    const QMutexLocker lock(&failuresMutex());
    if (std::ranges::none_of(knownFailures(), [&](const auto& known) { return known.error == error; }))
        knownFailures().append({feature, path, error});
    return error;
}

} // namespace

QList<OnDemandModule::Failure> OnDemandModule::failures() {
    const QMutexLocker lock(&failuresMutex());
    return knownFailures();
}

std::expected<void*, QString> OnDemandModule::load(void* (*call)(void* entry)) {
    const QByteArray path = QFile::encodeName(m_path);
    void* handle = dlopen(path.constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle)
        return std::unexpected(failed(
            QStringLiteral("%1 could not be loaded: %2").arg(m_feature, QString::fromLocal8Bit(dlerror())),
            m_feature, m_path));
    void* entry = dlsym(handle, m_symbol);
    void* offer = entry ? call(entry) : nullptr;
    if (!offer) {
        dlclose(handle);
        return std::unexpected(failed(QStringLiteral("%1 is damaged: %2 has no entry").arg(m_feature, m_path),
                                      m_feature, m_path));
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

namespace {

bool isModuleFile(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink();
}

// The installed module's path below its prefix ("lib/x86_64-linux-gnu/zurivedizoduvu/x.so"), or
// nothing when it does not lie in a library folder.
QString belowInstallPrefix(const QString& installed) {
    const QStringList parts = installed.split(QLatin1Char('/'));
    for (qsizetype i = 0; i + 1 < parts.size(); ++i)
        if (parts[i] == u"lib" || parts[i] == u"lib64" || parts[i] == u"lib32" || parts[i] == u"libx32")
            return parts.mid(i).join(QLatin1Char('/'));
    return {};
}

} // namespace

QString modulePath(const QString& buildDir, const QString& built, const QString& installed,
                   const QString& executable) {
    const QString self =
        executable.isEmpty() ? QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath() : executable;
    if (self.startsWith(buildDir + QLatin1Char('/')) && QFile::exists(built))
        return built;
    if (!self.isEmpty()) {
        // A build tree reached through another path (a bind mount, a moved tree): the built module
        // at its place in the tree, under one of the few folders above the executable.
        if (built.startsWith(buildDir + QLatin1Char('/'))) {
            const QString inTree = built.mid(buildDir.size() + 1);
            QDir dir = QFileInfo(self).dir();
            for (int level = 0; level < 5; ++level) {
                if (QString candidate = dir.filePath(inTree); isModuleFile(candidate))
                    return candidate;
                if (dir.isRoot() || !dir.cdUp())
                    break;
            }
        }
        // An install, also one unpacked under another prefix: the executable sits in <prefix>/bin
        // or <prefix>/libexec, the modules in the library folder beside it.
        if (const QString below = belowInstallPrefix(installed); !below.isEmpty()) {
            QDir prefix = QFileInfo(self).dir();
            if (prefix.cdUp())
                if (QString candidate = prefix.filePath(below); isModuleFile(candidate))
                    return candidate;
        }
    }
    return installed;
}
