#pragma once

#include "Services/Activation/AppTermination.h"

// What the one road out of the process (AppTermination) asks and waits for in this application:
// the open annotation and video editors are asked about their unsaved changes through their own
// close roads, one window at a time.
namespace AppQuitWiring {

void install();
// The questions of a quit, in turn: every editor with unsaved changes. `answer` false when one
// of them kept the application running. A session manager's logout asks them too.
void askEditors(const AppTermination::Answer& answer);

} // namespace AppQuitWiring
