#include "LaunchServices.h"

#include "Shared/Extensions/DialogAnswer.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPushButton>

#include <memory>

QCoro::Task<int> MessageBoxLaunchDialogs::runCritical(QString message, QString informative,
                                                      QStringList buttons, bool activateFirst) {
    auto* box = new QMessageBox;
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setWindowModality(Qt::ApplicationModal);
    box->setIcon(QMessageBox::Critical);
    box->setText(message);
    box->setInformativeText(informative);
    box->setWindowFlag(Qt::WindowStaysOnTopHint, true);
    QList<QAbstractButton*> added;
    for (const QString& title : buttons) {
        // Qt reads "&" as a mnemonic marker; these titles mean it literally.
        QString shown = title;
        shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
        added << box->addButton(shown, QMessageBox::AcceptRole);
    }
    if (!added.isEmpty())
        box->setDefaultButton(qobject_cast<QPushButton*>(added.first()));
    // Read as it answers: it deletes itself after.
    auto chosen = std::make_shared<int>(-1);
    QObject::connect(box, &QMessageBox::finished, box,
                     [box, added, chosen] { *chosen = int(added.indexOf(box->clickedButton())); });
    box->open();
    if (activateFirst) {
        box->raise();
        box->activateWindow();
    }
    // A termination signal ends the application with the box up: nothing is answered then, and
    // the launch goes no further.
    DialogAnswer answered(box);
    co_await answered;
    co_return *chosen;
}
