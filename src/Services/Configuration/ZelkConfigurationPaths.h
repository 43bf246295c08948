#pragma once

#include <QString>
#include <QUrl>

// Where the configuration file lives. Home is $HOME; the account record is read only when HOME is
// unset, so a test run or a redirected login never reaches into the real home folder.
// The folder follows XDG: $XDG_CONFIG_HOME/zelk-screenshot, or ~/.config/zelk-screenshot when the
// variable is unset or relative. Reading any of these creates nothing.
namespace ZelkConfigurationPaths {

inline const QString directoryName = QStringLiteral("zelk-screenshot");
inline const QString fileName = QStringLiteral("config.toml");

QString userHomeDirectory();
// $XDG_CONFIG_HOME when absolute, else <home>/.config.
QString configHomeDirectory();

QUrl suggestedConfigDirectoryURL();
// <home>/.config/zelk-screenshot, whatever the environment says.
QUrl suggestedConfigDirectoryURL(const QString& home);
QUrl suggestedConfigURL();
QUrl suggestedConfigURL(const QString& home);

// "~" for the home folder itself, "~/rest" below it; any other path unchanged.
QString collapsingHomePath(const QString& path);
QString collapsingHomePath(const QString& path, const QString& home);
// "~/rest" becomes <home>/rest; everything else, "~" alone included, unchanged.
QString expandedUserPath(const QString& path);
QString expandedUserPath(const QString& path, const QString& home);

} // namespace ZelkConfigurationPaths
