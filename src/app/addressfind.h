#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <optional>

// What the find offers the other features of the window: the export offers
// what a find found, and the group filter of the View menu works together
// with the search. The find feature parents it to the window; others reach it
// through FeatureHost::offered<AddressFind>().
class AddressFind : public QObject {
  Q_OBJECT

 public:
  using QObject::QObject;

  // The ADRESSIDs of every address the active find found, in the order shown
  // (empty when it found none); none while no find is active.
  virtual std::optional<QList<qint64>> foundAddresses() = 0;
  // The group whose members are shown; empty for all addresses.
  virtual QString group() const = 0;
  // Shows only the members of `group` (all addresses for an empty name),
  // together with the search.
  virtual void setGroup(const QString& group) = 0;
};
