#pragma once

#include <QDialog>
#include <QList>
#include <QString>
#include <memory>
#include <optional>

#include "exchange/exporter.h"
#include "exchange/importer.h"
#include "exchange/importfile.h"

namespace exchange {
class FormatError;
}

class FeatureHost;
class QComboBox;
class QLabel;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTableWidget;

// Import… and Export… in the window's File menu.
// While a find is active, Export… offers what it found, and offers it first.
void installExchangeCommands(FeatureHost& host);

// The ADRESSIDs of the rows selected in the address grid; the current row when
// none is selected.
QList<qint64> SelectedAddresses(FeatureHost& host);

// Exports to `path` with progress and the chance to cancel; without `ids`
// every address, with an empty list none. Returns whether the file was written
// (a cancelled export leaves no file).
bool ExportAddresses(FeatureHost& host, const QString& path, exchange::Format format,
                     const std::optional<QList<qint64>>& ids);

// The preview before an import: the first records as the file's columns map
// them, the mapping (for CSV, with encoding and separator), what to do with
// values longer than their column, and what the import will do: how many
// addresses it adds and which existing ones it updates, found by reading the
// whole file against the database without writing anything.
class ImportPreviewDialog : public QDialog {
  Q_OBJECT

 public:
  ImportPreviewDialog(std::unique_ptr<exchange::ImportFile> file, QWidget* parent = nullptr);
  ImportPreviewDialog(const QByteArray& bytes, QWidget* parent = nullptr);
  ~ImportPreviewDialog() override;

  // The file as chosen in the dialog, ready to be read.
  std::unique_ptr<exchange::ImportFile> takeFile();
  exchange::OverlongValues overlong() const;
  QTableWidget* previewTable() const { return m_table; }
  QComboBox* encodingBox() const { return m_encoding; }
  QLabel* encodingNote() const { return m_encodingNote; }
  // A file with more columns shows only this many; the others keep the
  // mapping their captions give them.
  static constexpr int kMaxPreviewColumns = 200;
  QComboBox* targetBox(int column) const { return m_targets.value(column); }
  void setShorten(bool shorten);
  // What the import would do as the dialog stands; none when the check was
  // cancelled or the file is refused.
  const std::optional<exchange::ImportReport>& checked() const { return m_checked; }
  QLabel* updatesLabel() const { return m_updatesLabel; }
  QListWidget* updatesList() const { return m_updatesList; }
  // Why the file cannot be imported, naming the line; hidden while it can.
  QLabel* refusalLabel() const { return m_refusal; }
  QPushButton* importButton() const { return m_import; }
  bool refused() const { return m_refused; }

  // Imports nothing while the file is refused.
  void accept() override;

 private:
  void reload();
  void fillPreview();
  void checkImport();
  void refuse(const exchange::FormatError& error);

  std::unique_ptr<exchange::ImportFile> m_file;
  QTableWidget* m_table = nullptr;
  QComboBox* m_encoding = nullptr;
  QLabel* m_encodingNote = nullptr;
  QLabel* m_columnsNote = nullptr;
  QComboBox* m_separator = nullptr;
  QList<QComboBox*> m_targets;
  QRadioButton* m_skip = nullptr;
  QRadioButton* m_shorten = nullptr;
  QWidget* m_mappingArea = nullptr;
  QLabel* m_updatesLabel = nullptr;
  QListWidget* m_updatesList = nullptr;
  QLabel* m_refusal = nullptr;
  QPushButton* m_import = nullptr;
  bool m_refused = false;
  std::optional<exchange::ImportReport> m_checked;
};

// Imports `file` in one transaction with progress and the chance to cancel
// (which changes nothing), re-reads the datasets and shows the report. Returns
// the report, none when cancelled.
std::optional<exchange::ImportReport> ImportAddresses(FeatureHost& host, exchange::ImportFile& file,
                                                      exchange::OverlongValues overlong);
