/*
 * Declares the call that runs a dock menu action on given targets.
 */
#pragma once

#include "App/Launch/DockMenuAction.h"

class DeepLinkTargets;

void performDockMenuAction(DockMenuAction action, DeepLinkTargets& targets);
