#pragma once

#include <memory>

class FeatureHost;
class TBVFormMain;

// Every feature the main window hosts, added in the order their menu entries
// read. A new feature is its own files and one line in installFeatures.
void installFeatures(FeatureHost& host);

// The main window as the program shows it: the design with every feature.
// The data module must exist before.
std::unique_ptr<TBVFormMain> CreateMainWindow();
