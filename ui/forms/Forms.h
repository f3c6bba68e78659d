#pragma once

class LiveCollection;

// The six forms, created once in this order, main window first, each
// reached through its process-wide pointer; the dialogs belong to the main
// window.
// The main window shows the collection it is given, which outlives it.
void CreateForms(LiveCollection& collection);

// Destroys them all and clears every pointer.
void DestroyForms();
