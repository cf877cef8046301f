#pragma once

#include <QList>
#include <memory>

#include "print/printjob.h"

class FeatureHost;
class QWidget;

namespace print {
class PrintDocument;
}

// Print…, Print Preview… and Export as PDF… in the window's File menu, each
// after the choice of what to print and how. They are enabled while the
// database is open.
void installPrintCommands(FeatureHost& host);

// The address grid's visible columns in the order shown, with their captions
// and widths: what the list prints.
QList<print::ListColumn> AddressGridColumns(FeatureHost& host);

// Prints `document` after Qt's print dialog, with progress and the chance to
// cancel. Returns whether it was sent to the printer.
bool PrintOnPrinter(QWidget* parent, print::PrintDocument& document);
