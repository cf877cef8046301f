/*
 * Builds the main window once per locale and compares its menu titles, quit action, navigator
 * tooltip and a standard button of Qt with the texts a data row gives. One data module is made in
 * initTestCase() and serves both rows, while the translations and the window are local to each
 * run, in that order. A few captions are compared with fixed German texts whatever the row says.
 */
#include <QAbstractButton>
#include <QAction>
#include <QDialogButtonBox>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>

#include "appfolder.h"
#include "app/application.h"
#include "widgets/dbnavigator.h"
#include "messagerecorder.h"
#include "app/mainwindowfeatures.h"
#include "app/quorinbaremainunit.h"
#include "data/quorinbrmaindata.h"
#include "app/translations.h"

using namespace Qt::StringLiterals;

class TestTranslations : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase();
  void windowFollowsTheLanguage_data();
  void windowFollowsTheLanguage();

 private:
  // Declared before m_module, so the module is destroyed before the folder it works in is removed.
  QTemporaryDir m_dir;
  std::unique_ptr<TQuorinBRDataModule> m_module;
};

void TestTranslations::initTestCase() {
  QVERIFY(m_dir.isValid());
  testsupport::loadClientFromBuild();
  testsupport::MessageRecorder created;
  m_module =
      std::make_unique<TQuorinBRDataModule>(testsupport::makeApplicationFolder(m_dir.filePath(u"app"_s)));
}

void TestTranslations::windowFollowsTheLanguage_data() {
  QTest::addColumn<QString>("locale");
  QTest::addColumn<QStringList>("menus");
  QTest::addColumn<QString>("quit");
  QTest::addColumn<QString>("qtsOwn");  // a standard button of Qt
  QTest::addColumn<QString>("navigatorFirst");
  QTest::newRow("German") << u"de_DE"_s
                          << QStringList{u"&Datei"_s, u"&Bearbeiten"_s, u"&Ansicht"_s, u"&Hilfe"_s}
                          << u"&Beenden"_s << u"Abbrechen"_s << u"Erster"_s;
  QTest::newRow("English") << u"en_US"_s << QStringList{u"&File"_s, u"&Edit"_s, u"&View"_s, u"&Help"_s}
                           << u"&Quit"_s << u"Cancel"_s << u"First"_s;
}

void TestTranslations::windowFollowsTheLanguage() {
  QFETCH(QString, locale);
  QFETCH(QStringList, menus);
  QFETCH(QString, quit);
  QFETCH(QString, qtsOwn);
  QFETCH(QString, navigatorFirst);
  // Must exist before the window is created. Being declared first, it is also destroyed after the
  // window.
  const Translations translations{QLocale(locale)};
  // English has its file too: the forms of counted texts.
  QVERIFY(translations.programTranslated());
  // The count 1 asks for the singular: translate() puts it in for %n, then arg() fills %1, which
  // gives "1 address written to a.vcf." in English.
  QCOMPARE(
      QCoreApplication::translate("CommandLine", "%n addresses written to %1.", nullptr, 1).arg(u"a.vcf"_s),
      locale.startsWith(u"de"_s) ? u"1 Adresse in a.vcf geschrieben."_s : u"1 address written to a.vcf."_s);

  const auto mainWindow = CreateMainWindow();
  TBVFormMain& window = *mainWindow;
  QStringList titles;
  for (QMenu* menu : {window.fileMenu(), window.editMenu(), window.viewMenu(), window.helpMenu()})
    titles << menu->title();
  QCOMPARE(titles, menus);
  const QList<QAction*> fileActions = window.fileMenu()->actions();
  // Found by its menu role, because its text is the very thing that differs by language.
  const auto quitAction = std::find_if(fileActions.begin(), fileActions.end(),
                                       [](const QAction* a) { return a->menuRole() == QAction::QuitRole; });
  QVERIFY(quitAction != fileActions.end());
  QCOMPARE((*quitAction)->text(), quit);
  QCOMPARE(window.DBNavigator3->findChildren<QAbstractButton*>().value(0)->toolTip(), navigatorFirst);

  QDialogButtonBox box(QDialogButtonBox::Cancel);
  // The caption may carry a mnemonic mark, depending on platform and style, so "&" is removed
  // before the comparison.
  QCOMPARE(box.button(QDialogButtonBox::Cancel)->text().remove(u'&'), qtsOwn);

  // The designed German captions stay as they are in every language.
  QCOMPARE(window.windowTitle(), u"     Brisvane"_s);
  QCOMPARE(window.ButtonDBStart->text(), u"Datenbank öffnen"_s);
  QCOMPARE(window.BitBtnRestore->text(), u"Datenbank rücksichern | RESTORE"_s);
}

int main(int argc, char** argv) {
  Application app(argc, argv);
  TestTranslations test;
  return QTest::qExec(&test, argc, argv);
}

#include "tst_translations.moc"
