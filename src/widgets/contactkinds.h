#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include "widgets/dbgriddelegate.h"

class QComboBox;

namespace db {
class Connection;
class Field;
class Query;
}  // namespace db

namespace widgets {

// The column of a contact that holds its kind, and the list the kinds come from.
inline constexpr char kContactKindField[] = "CONTACTPOSSIBILITYID";

// The contact kinds of CONTACTPOSSIBILITY, read through the connection when
// first asked for while it is connected, and again on reload().
class ContactKinds : public QObject {
  Q_OBJECT

 public:
  struct Kind {
    qint64 id = 0;
    QString title;
  };

  explicit ContactKinds(db::Connection* connection, QObject* parent = nullptr);

  void reload();
  const QList<Kind>& kinds() const;
  // The kind's name; empty for NULL, a marked number for a key not in the list.
  QString titleOf(const QVariant& id) const;
  bool contains(const QVariant& id) const;

  // Fills a combo box: "no kind" first, then every kind, then the key given
  // when the list lacks it, so that it is shown and kept. Selects `current`.
  void fill(QComboBox& combo, const QVariant& current) const;

  // Sets the kind of the contact being edited or entered. A new contact whose
  // TITLE is empty or still names the kind chosen before takes the kind's name;
  // a stored contact's TITLE is never touched.
  void apply(db::Query& contacts, db::Field& kind, const QVariant& id) const;

 private:
  QPointer<db::Connection> m_connection;
  mutable QList<Kind> m_kinds;
  mutable bool m_loaded = false;
};

// The kind column of a contact grid: shows the kind's name and edits it with a
// combo box of the list.
class ContactKindDelegate : public DBGridDelegate {
  Q_OBJECT

 public:
  ContactKindDelegate(const ContactKinds* kinds, QObject* parent);

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  QPointer<const ContactKinds> m_kinds;
};

class DBGrid;

// Gives every kind column the grid shows, now and after each change of its
// columns, the kind delegate.
void attachContactKindColumn(DBGrid& grid, const ContactKinds* kinds);

}  // namespace widgets
