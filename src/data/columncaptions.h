#pragma once

#include <QString>
#include <QStringView>

namespace data {

// What a person reads for a column of ADRESS or CONTACT ("Street", "Post
// code", "Phone/e-mail"), translated: every list, mapping, warning and form
// label outside the designed grids names columns this way. Any other column,
// or one of another table, keeps its own name.
QString ColumnCaption(QStringView table, QStringView column);

// The same caption with the mark (&) of its keyboard mnemonic, for the label
// of an editor.
QString ColumnCaptionWithMnemonic(QStringView table, QStringView column);

}  // namespace data
