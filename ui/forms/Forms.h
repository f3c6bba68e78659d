#pragma once

// The six forms, created once in this order, main window first, each
// reached through its process-wide pointer; the dialogs belong to the main
// window.
void CreateForms();

// Destroys them all and clears every pointer.
void DestroyForms();
