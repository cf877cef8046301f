#pragma once

class FeatureHost;

// Edit → Undo and Redo of what was posted to the addresses and contacts
// (Ctrl+Z, Ctrl+Shift+Z and the platform's redo keys), in the main window and
// in the record form; the status bar says what was undone or redone.
void installUndoCommands(FeatureHost& host);
