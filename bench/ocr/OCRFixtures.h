#pragma once

#include <QImage>
#include <QList>
#include <QString>

// Interface-like screenshots for measuring text recognition: menus, dialogs, tables and code
// rendered from Qt widgets at 1× in the ten interface languages, light and dark, each with the
// text a person reads in it.
namespace OCRFixtures {

struct Fixture {
    QString name;     // "de-menu-dark"
    QString language; // the interface language ("de", "zh-Hans")
    QImage image;
    QString truth; // in reading order, one line per visual line
};

// Needs a QApplication.
QList<Fixture> generate();

// Writes <name>.png and <name>.txt per fixture into the folder, and reads them back.
bool write(const QList<Fixture>& fixtures, const QString& folder);
QList<Fixture> read(const QString& folder);

// Edit distance between the texts with all white space removed, over the truth's length.
double characterErrorRate(const QString& recognized, const QString& truth);

} // namespace OCRFixtures
