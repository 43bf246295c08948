#pragma once

#include "Services/Activation/AppTermination.h"

// What the one road out of the process (AppTermination) asks and waits for in this application:
// the open annotation and video editors are asked about their unsaved changes through their own
// close roads, one window at a time.
namespace AppQuitWiring {

void install();
// Asks every open editor with unsaved changes (or a video save running), as UnsavedEditors knows
// them, the annotation editors first, one window at a time through its own close road (the
// question, a save, the stop-export question), and waits for that editor to tell how it ended. An editor a
// capture holds hidden is shown back for its question, and hidden again if it stays open while the capture
// runs. `answer(true)` once each has closed; `answer(false)` once one stays open (Cancel, or a save
// left unfinished), the rest unasked. Main thread; one road at a time. A session manager's logout
// asks them too.
void askEditorsWithUnsavedChanges(const AppTermination::Answer& answer);

} // namespace AppQuitWiring
