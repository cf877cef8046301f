#pragma once

class FeatureHost;

// The commands that reach every stored field: the record form (Enter or a
// double-click on an address, Ctrl+Return), contact kinds in the contact grid,
// the columns each grid shows, opening a contact, a delete question that names
// the address, and accessible names for the window's controls.
void installRecordFormCommands(FeatureHost& host);
