#include "print/printdocument.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <stdexcept>

#include "db/preparedstatement.h"
#include "db/transaction.h"

using namespace Qt::StringLiterals;

namespace print {

namespace {

[[noreturn]] void failWriting(const QString& path, const QString& reason) {
  throw std::runtime_error(QCoreApplication::translate("PrintList", "Could not write the PDF %1: %2")
                               .arg(QDir::toNativeSeparators(path), reason)
                               .toStdString());
}

}  // namespace

QList<qint64> allAddressIds(db::Connection& connection) {
  db::Transaction t = db::Transaction::start(connection, db::Transaction::Kind::ReadOnly);
  QList<qint64> ids;
  {
    db::PreparedStatement s(connection, t, u"SELECT ADRESSID FROM ADRESS ORDER BY ADRESSID"_s);
    s.open();
    while (s.fetch()) ids.append(s.integer(0));
    s.close();
  }
  t.commit();
  return ids;
}

bool writePdf(PrintDocument& document, const QString& path,
              const std::function<bool(int page, int pages)>& progress) {
  // Written beside the target and renamed over it once complete: a PDF that
  // was there stays whole until the new one is.
  QSaveFile file(path);
  if (!file.open(QIODevice::WriteOnly)) failWriting(path, file.errorString());
  const int pages = document.pageCount();
  {
    QPdfWriter writer(&file);
    writer.setPageLayout(document.pageLayout());
    writer.setTitle(QFileInfo(path).completeBaseName());
    writer.setCreator(QCoreApplication::applicationName());
    QPainter painter;
    if (!painter.begin(&writer)) failWriting(path, file.errorString());
    // A document without pages still gives a valid file: one empty page,
    // which is what a PDF must hold at least.
    for (int page = 0; page < pages; ++page) {
      if (page > 0 && !writer.newPage()) failWriting(path, file.errorString());
      painter.save();
      document.paintPage(painter, page);
      painter.restore();
      if (progress && !progress(page + 1, pages)) {
        painter.end();
        file.cancelWriting();
        return false;
      }
    }
    painter.end();
  }
  if (!file.commit()) failWriting(path, file.errorString());
  return true;
}

}  // namespace print
