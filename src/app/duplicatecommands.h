#pragma once

class FeatureHost;

// Edit > Find Duplicates: lists pairs of addresses that probably are one
// person and merges them; afterwards the grids show the address that stayed.
void installDuplicateCommands(FeatureHost& host);
