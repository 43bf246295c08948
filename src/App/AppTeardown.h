#pragma once

class QObject;

// The controllers that live as long as the application and hold windows. Widgets cannot outlive the
// application object's widget machinery, which is gone by the time it deletes its own children, so
// these are deleted while it still runs: newest first, as the later ones may use the earlier ones.
namespace AppTeardown {

void deleteAtExit(QObject* object);
// Called once the main loop has ended, before the application object goes.
void run();

} // namespace AppTeardown
