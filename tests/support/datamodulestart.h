#pragma once

#include <QString>
#include <QStringList>
#include <memory>

class TQuorinBRDataModule;

namespace testsupport {

// Makes an application folder at `path` and lets the data module's first start
// create and seed its database there, with its messages recorded rather than
// shown. Gives the database file, to copy for each case: seeding once is far
// quicker than a first start per case. Throws when the database is not there.
QString seededDatabase(const QString& path);

// A database as the program leaves it after its first start and its schema
// steps, but without addresses and contacts, made under `folder` (which must
// be empty): the template of a case that brings its own addresses. Gives its
// file.
QString emptyDatabase(const QString& folder);

// A writable copy of the database `from` at `to`; throws when it cannot be made.
QString copyDatabase(const QString& from, const QString& to);

// Connects the data module and opens both datasets, as the main window does.
void openDataSets(TQuorinBRDataModule& module);

// A data module started on `folder`, connected, with both datasets open; the
// messages its start showed are added to `messages` when given.
std::unique_ptr<TQuorinBRDataModule> openedDataModule(const QString& folder, QStringList* messages = nullptr);

}  // namespace testsupport
