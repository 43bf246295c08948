/*
 * Collects facts about the machine and the process and formats them as the header of a logging
 * session. gather() reads system files and calls but leaves the screens to currentScreens(),
 * because Qt's screen objects belong to the GUI thread while gather() runs on the logger's queue.
 * DiagnosticLogger::startSession() joins the two and passes the result to composeSessionHeader().
 * A source that cannot be read yields a fallback text, an empty string or zero, so a missing file
 * does not stop the header.
 */
#include "SessionFacts.h"

#include "Platform/Foundation/ProcessSandbox.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLocale>
#include <QScreen>
#include <QSysInfo>
#include <QTextStream>

#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QString readTrimmed(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll()).trimmed();
}

QString unquote(QString v) {
    // The size is tested first because front() and back() need a non-empty string; it also leaves
    // a lone quote as it is.
    if (v.size() >= 2 && (v.front() == QLatin1Char('"') || v.front() == QLatin1Char('\'')) &&
        v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v;
}

} // namespace

QString SessionFacts::systemNameFrom(const QString& osReleaseText, const QString& kernelRelease) {
    QString name, version;
    for (const QString& raw : osReleaseText.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        // Matching at the start of the line keeps PRETTY_NAME= out. NAME=Linux and VERSION_ID="9"
        // with kernel 6.1 give "Linux 9 (kernel 6.1)".
        if (line.startsWith(QLatin1String("NAME=")))
            name = unquote(line.mid(5));
        else if (line.startsWith(QLatin1String("VERSION_ID=")))
            version = unquote(line.mid(11));
    }
    if (name.isEmpty())
        name = QStringLiteral("Linux");
    QString text = version.isEmpty() ? name : name + QLatin1Char(' ') + version;
    text += QStringLiteral(" (kernel ") + (kernelRelease.isEmpty() ? QStringLiteral("?") : kernelRelease) +
            QLatin1Char(')');
    return text;
}

QString SessionFacts::gpuModelFromDrm(const QString& drmRoot, const QString& pciIdsPath) {
    const QDir drm(drmRoot);
    const QStringList cards =
        drm.entryList({QStringLiteral("card*")}, QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    // The first card in name order with both ids decides the result, so a machine with two GPUs
    // reports one of them.
    for (const QString& card : cards) {
        if (card.contains(QLatin1Char('-')))
            continue; // connectors such as card0-HDMI-A-1
        const QString device = drm.filePath(card + QStringLiteral("/device"));
        // The kernel writes ids with a 0x prefix and the id list has bare digits, so the prefix
        // must go before the two are compared.
        const QString vendor = readTrimmed(device + QStringLiteral("/vendor")).remove(QStringLiteral("0x"));
        const QString product = readTrimmed(device + QStringLiteral("/device")).remove(QStringLiteral("0x"));
        if (vendor.isEmpty() || product.isEmpty())
            continue;
        // Name the device from the PCI id list when the system has one.
        QFile ids(pciIdsPath);
        // In the list a vendor line starts at the margin, its devices follow with one tab and
        // their subsystems with two. For vendor 1234 and product abcd, the line "1234  Maker" and,
        // below it, a tabbed "abcd  Card" give "Maker Card".
        if (ids.open(QIODevice::ReadOnly)) {
            QTextStream in(&ids);
            QString vendorName;
            bool inVendor = false;
            while (!in.atEnd()) {
                const QString line = in.readLine();
                if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
                    continue;
                if (!line.startsWith(QLatin1Char('\t'))) {
                    // The next vendor's line ends the block: the product is not listed, and the
                    // numeric form below is used.
                    if (inVendor)
                        break;
                    inVendor = line.startsWith(vendor, Qt::CaseInsensitive);
                    if (inVendor)
                        vendorName = line.mid(vendor.size()).trimmed();
                } else if (inVendor && !line.startsWith(QLatin1String("\t\t")) &&
                           line.mid(1).startsWith(product, Qt::CaseInsensitive)) {
                    return vendorName + QLatin1Char(' ') + line.mid(1 + product.size()).trimmed();
                }
            }
        }
        return QStringLiteral("PCI %1:%2").arg(vendor, product);
    }
    return QStringLiteral("unknown GPU");
}

QString SessionFacts::freeDiskText(const QString& path) {
    struct statvfs st {};
    if (::statvfs(QFile::encodeName(path).constData(), &st) != 0)
        return QStringLiteral("disk unknown");
    // f_bavail counts the blocks open to unprivileged users, in units of f_frsize. 2621440 blocks
    // of 4096 bytes are 10737418240 bytes, shown as "10.0GB free".
    const double gib =
        static_cast<double>(st.f_bavail) * static_cast<double>(st.f_frsize) / double(1ull << 30);
    return QLocale::c().toString(gib, 'f', 1) + QStringLiteral("GB free");
}

SessionFacts SessionFacts::gather() {
    SessionFacts f;
    f.systemName = systemNameFrom(readTrimmed(QStringLiteral("/etc/os-release")), QSysInfo::kernelVersion());
    f.shortVersion = QStringLiteral(ZR_VERSION);
    f.build = QStringLiteral("1");
    // This is the architecture Qt was built for, which can differ from that of the running CPU.
    f.architecture = QSysInfo::buildCpuArchitecture();
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf() returns -1 on failure, which the unsigned cast would turn into a huge number; 0 is
    // stored instead.
    f.physicalMemory = pages > 0 && pageSize > 0 ? quint64(pages) * quint64(pageSize) : 0;
    f.gpuModel = gpuModelFromDrm(QStringLiteral("/sys/class/drm"), QStringLiteral("/usr/share/misc/pci.ids"));
    f.freeDisk = freeDiskText(QDir::homePath());
    f.pid = ::getpid();
    f.locale = QLocale::system().name();
    f.thermal = QStringLiteral("unknown"); // Linux reports no overall thermal state
    f.sandboxed = ProcessSandbox::isActive();
    return f;
}

QList<ScreenFact> SessionFacts::currentScreens() {
    QList<ScreenFact> screens;
    // The cast gives null when there is no application object or only a console one. The list then
    // stays empty and the header says "0 screens ()".
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        for (QScreen* s : QGuiApplication::screens())
            screens.append({s->geometry().width(), s->geometry().height(), s->devicePixelRatio()});
    return screens;
}

QString composeSessionHeader(const SessionFacts& f, const QDateTime& start, bool previousCrash) {
    QStringList screens;
    for (const ScreenFact& s : f.screens)
        screens << QStringLiteral("%1x%2@%3x").arg(s.width).arg(s.height).arg(static_cast<int>(s.scale));
    const QString text = f.shortVersion.isEmpty() ? QStringLiteral("?") : f.shortVersion;
    const QString build = f.build.isEmpty() ? QStringLiteral("?") : f.build;
    // Shifting the memory size by 30 turns bytes into whole GiB, rounded down: 17179869184 becomes
    // 16, and one byte less becomes 15.
    const QStringList block{
        QStringLiteral("=== SESSION START ") +
            start.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral(" ==="),
        f.systemName + QStringLiteral(" | Zelk Rovozizoro ") + text + QStringLiteral(" (") + build +
            QStringLiteral(") | ") + f.architecture,
        QString::number(f.physicalMemory >> 30) + QStringLiteral("GB RAM | ") + f.gpuModel +
            QStringLiteral(" | ") + f.freeDisk,
        QString::number(f.screens.size()) + QStringLiteral(" screen") +
            (f.screens.size() == 1 ? QString() : QStringLiteral("s")) + QStringLiteral(" (") +
            screens.join(QStringLiteral(", ")) + QStringLiteral(") | PID ") + QString::number(f.pid),
        QStringLiteral("Locale: ") + f.locale + QStringLiteral(" | Thermal: ") + f.thermal +
            QStringLiteral(" | Sandbox: ") + (f.sandboxed ? QStringLiteral("YES") : QStringLiteral("NO")),
        QStringLiteral("Previous crash: ") + (previousCrash ? QStringLiteral("YES") : QStringLiteral("NO")),
        QString(48, QLatin1Char('=')),
    };
    // A fact that carries a line break is spread over several lines here, each trimmed and the
    // blank ones dropped, so the header has no gaps. The closing newline lets the first entry
    // start on a line of its own.
    QStringList lines;
    for (const QString& part : block)
        for (const QString& l : part.split(QLatin1Char('\n'))) {
            const QString t = l.trimmed();
            if (!t.isEmpty())
                lines << t;
        }
    return lines.join(QLatin1Char('\n')) + QLatin1Char('\n');
}
