#include "LaunchServices.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

int MessageBoxLaunchDialogs::runCritical(const QString& message, const QString& informative,
                                         const QStringList& buttons, bool activateFirst) {
    QMessageBox box;
    box.setIcon(QMessageBox::Critical);
    box.setText(message);
    box.setInformativeText(informative);
    box.setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QList<QAbstractButton*> added;
    for (const QString& title : buttons) {
        // Qt reads "&" as a mnemonic marker; these titles mean it literally.
        QString shown = title;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        added << box.addButton(shown, QMessageBox::AcceptRole);
    }
    if (!added.isEmpty())
        box.setDefaultButton(qobject_cast<QPushButton*>(added.first()));
    if (activateFirst) {
        box.show();
        box.raise();
        box.activateWindow();
    }
    // Ended without a choice (a termination signal ended every event loop): -1, which the launch
    // gates read as quitting.
    box.exec();
    return static_cast<int>(added.indexOf(box.clickedButton()));
}
