#pragma once

#include "sequencer/MenuDescription.h"

// The right-click menus of the pattern-tool buttons, as data. Their ids are PatternTools'
// menu ids; the model carries out the chosen one.
namespace PatternToolMenus
{
    MenuDescription noteMenu (int severity);   // "NoteRan": severity ticked, constrained randomisers
    MenuDescription panMenu();                 // "PanRan"
    MenuDescription velocityMenu();            // "VeloRan"
    MenuDescription behaviourMenu();           // "BehavRan"
    MenuDescription mutateMenu();              // "Invert"
}
