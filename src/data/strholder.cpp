/*
 * Creates a holder without lines, which a given parent deletes.
 */
#include "data/strholder.h"

namespace data {

StrHolder::StrHolder(QObject* parent) : QObject(parent) {}

}  // namespace data
