#pragma once

#include "LoginItemService.h"

// An XDG autostart entry, <config home>/autostart/zurivedizoduvu.desktop, starting the launcher
// with no arguments. Enabled while the entry exists, is not Hidden=true and runs our launcher.
class XdgAutostartLoginItem : public LoginItemService {
public:
    static inline const QString entryName = QStringLiteral("zurivedizoduvu.desktop");

    // Empty arguments: $XDG_CONFIG_HOME/autostart and launcherPath().
    explicit XdgAutostartLoginItem(QString autostartDirectory = {}, QString launcher = {});

    QString entryPath() const;
    QString directory() const;
    QString launcher() const;

    Status status() const override;
    std::expected<void, QString> registerApp() override;
    std::expected<void, QString> unregisterApp() override;

    // The installed zurivedizoduvu launcher beside (build tree) or above (installed) this
    // application; the application itself when no launcher is found.
    static QString launcherPath();
    // The entry's text for a launcher path.
    static QByteArray entryText(const QString& launcher);
    // Exec value for a path, quoted so that spaces and quotes in it survive the desktop entry parser.
    static QString execValue(const QString& path);

    struct Entry {
        bool hidden = false;
        QString program; // the Exec line's program, unquoted; empty when it has none
    };
    // What status() reads of an entry's text.
    static Entry readEntry(const QByteArray& text);

private:
    QString m_directory;
    QString m_launcher;
};
