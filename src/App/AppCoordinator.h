#pragma once

#include <QObject>

class UserDefaults;

// Starts the long-lived services in a fixed order once the launch gates have passed, and stops
// them in a fixed order at quit.
class AppCoordinator : public QObject {
    Q_OBJECT
public:
    explicit AppCoordinator(UserDefaults& defaults, QObject* parent = nullptr);

    void applicationDidFinishLaunching();
    void applicationWillTerminate();

    // Stores the seed value of each seeded key that has neither a stored nor a registered value.
    static void seedDefaults(UserDefaults& defaults);

private:
    UserDefaults& m_defaults;
};
