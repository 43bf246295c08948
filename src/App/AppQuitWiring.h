#pragma once

// What the one road out of the process (AppTermination) asks and waits for in this application:
// the open annotation and video editors are asked about their unsaved changes through their own
// close roads, one window at a time.
namespace AppQuitWiring {

void install();

} // namespace AppQuitWiring
