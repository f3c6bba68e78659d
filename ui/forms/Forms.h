#pragma once

class LiveCollection;
struct ProgramSettings;

// The six forms, created once in this order, main window first, each
// reached through its process-wide pointer; the dialogs belong to the main
// window.
// The main window shows the collection it is given with the program's own
// settings; both outlive it.
void CreateForms(LiveCollection& collection, ProgramSettings& settings);

// Destroys them all and clears every pointer.
void DestroyForms();
