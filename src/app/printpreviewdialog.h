#pragma once

#include <QDialog>
#include <QImage>
#include <QList>
#include <QSize>
#include <optional>

#include "print/labelsheet.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QTimer;

namespace print {
class PrintDocument;
}

// The pages of a document on screen, one at a time. Only the page in view is
// painted, at the screen's resolution, and the last few stay in a small
// cache, so a list of 100,000 addresses opens as fast as one of ten and
// costs the memory of a few pictures. A list counts its pages in small steps
// while the window is up, so the first page shows at once; the pictures
// painted before the total was known are painted again once it is. Labels whose text had to be cut are
// framed in red here, never on paper.
class PrintPreviewDialog : public QDialog {
  Q_OBJECT

 public:
  enum class Zoom { FitPage, FitWidth };

  // `sheet` is the label sheet when `document` prints labels. The document
  // must outlive the dialog.
  PrintPreviewDialog(print::PrintDocument& document, std::optional<print::LabelSheet> sheet,
                     QWidget* parent = nullptr);
  ~PrintPreviewDialog() override;

  // How many pages the document has: counts the rest at once if the steps
  // have not finished yet.
  int pageCount();
  // Whether every page is counted (the steps have finished).
  bool counted() const;
  // The page in view, 0-based.
  int currentPage() const { return m_page; }
  void showPage(int page);
  void setZoom(Zoom zoom);
  Zoom zoom() const { return m_zoom; }

  // The picture of the page in view as the screen shows it.
  QImage shownImage() const { return m_shown; }
  // How often a page was painted: pages come from the cache when they can.
  int paintedPages() const { return m_painted; }
  QLabel* pageLabel() const { return m_pageLabel; }

  static constexpr int kCachedPages = 6;
  // Pages laid out per step while counting: few enough that the window
  // answers between steps.
  static constexpr int kStepPages = 20;

 signals:
  // Print… in the preview: the same document to the printer.
  void printRequested();

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct CachedPage {
    int page = -1;
    QSize size;
    QImage image;
  };
  void render();
  QImage paint(int page, QSize size, double dpi);
  QSize pixelSize() const;
  void updateControls();
  void countStep();
  void finishCounting();

  print::PrintDocument& m_document;
  std::optional<print::LabelSheet> m_sheet;
  bool m_started = false;      // a page was asked for
  bool m_openFooters = false;  // a cached picture was painted before the count
  QTimer* m_counter = nullptr;
  int m_page = 0;
  Zoom m_zoom = Zoom::FitPage;
  QList<CachedPage> m_cache;  // the most recent first
  QImage m_shown;
  int m_painted = 0;
  QScrollArea* m_scroll = nullptr;
  QLabel* m_view = nullptr;
  QLabel* m_pageLabel = nullptr;
  QPushButton* m_previous = nullptr;
  QPushButton* m_next = nullptr;
  QPushButton* m_fitPage = nullptr;
  QPushButton* m_fitWidth = nullptr;
};
