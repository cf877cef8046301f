#include "app/quorinbaremainunit.h"

#include <QApplication>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <stdexcept>

#include "platform/consolewindow.h"
#include "widgets/dbgrid.h"
#include "widgets/dbnavigator.h"
#include "platform/errorbox.h"
#include "widgets/exceptionrelay.h"
#include "platform/messagesink.h"
#include "data/quorinbrmaindata.h"
#include "ui_quorinbaremainunit.h"

TBVFormMain* BVFormMain = nullptr;

namespace {

// Font heights of the design are character heights at 120 dpi; these are the
// same sizes in points. The .ui format stores whole points only, so the fonts
// are set here.
constexpr qreal kHeadingPoints = 13.8;  // 23 px
constexpr qreal kTextPoints = 10.8;     // 18 px

QFont designFont(const QStringList& families, QFont::StyleHint hint, qreal points, bool bold) {
  QFont font;
  font.setFamilies(families);
  font.setStyleHint(hint);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

QFont courierNew(qreal points, bool bold) {
  // Metric-compatible or at least fixed-pitch stand-ins, so the colons of the
  // overview still line up where Courier New is missing.
  QFont font = designFont(platform::FixedPitchFamilies(), QFont::TypeWriter, points, bold);
  font.setFixedPitch(true);
  return font;
}

// "MS Sans Serif" is a bitmap font that does not scale; its TrueType
// successor and common metric look-alikes stand in for it.
QFont buttonFont() {
  return designFont({QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"),
                     QStringLiteral("Arial"), QStringLiteral("DejaVu Sans")},
                    QFont::SansSerif, kTextPoints, true);
}

// Black text while enabled; a disabled control keeps the style's greyed text,
// so that the buttons a running job disables also look disabled.
void setTextBlack(QWidget* widget) {
  QPalette p = widget->palette();
  for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
    p.setColor(group, QPalette::WindowText, Qt::black);
    p.setColor(group, QPalette::Text, Qt::black);
    p.setColor(group, QPalette::ButtonText, Qt::black);
  }
  widget->setPalette(p);
}

}  // namespace

TBVFormMain::TBVFormMain(const FeatureInstaller& installFeatures, QWidget* parent)
    : QWidget(parent), m_ui(std::make_unique<Ui::TBVFormMain>()) {
  m_ui->setupUi(this);
  BitBtnBackup = requireChild<QPushButton>("BitBtnBackup");
  BitBtnBackup1 = requireChild<QPushButton>("BitBtnBackup1");
  BitBtnRestore = requireChild<QPushButton>("BitBtnRestore");
  BitBtnRestore1 = requireChild<QPushButton>("BitBtnRestore1");
  ButtonDBStart = requireChild<QPushButton>("ButtonDBStart");
  DBGrid1 = requireChild<widgets::DBGrid>("DBGrid1");
  DBGrid2 = requireChild<widgets::DBGrid>("DBGrid2");
  DBNavigator2 = requireChild<widgets::DBNavigator>("DBNavigator2");
  DBNavigator3 = requireChild<widgets::DBNavigator>("DBNavigator3");
  LabelZConnInfo = requireChild<QLabel>("LabelZConnInfo");
  Memo1 = requireChild<QPlainTextEdit>("Memo1");
  Panel1 = requireChild<QFrame>("Panel1");
  Panel2 = requireChild<QFrame>("Panel2");
  PanelmAINbOTTOM = requireChild<QFrame>("PanelmAINbOTTOM");
  applyDesignFonts();
  linkDataSources();
  createMenus();

  auto wire = [this](QPushButton* button, void (TBVFormMain::*handler)(QObject*)) {
    connect(button, &QPushButton::clicked, this,
            [this, button, handler] { widgets::RunGuarded(this, [&] { (this->*handler)(button); }); });
  };
  wire(BitBtnBackup, &TBVFormMain::BitBtnBackupClick);
  wire(BitBtnBackup1, &TBVFormMain::BitBtnBackupClick);
  wire(BitBtnRestore, &TBVFormMain::BitBtnRestoreClick);
  wire(BitBtnRestore1, &TBVFormMain::BitBtnRestoreClick);
  wire(ButtonDBStart, &TBVFormMain::ButtonDBStartClick);

  // Opens where designed: the design's position, not centred.
  move(5, 110);
  // With the menus, the status bar and the designed place in place, and
  // before the datasets open: a feature may restore a saved place or order.
  if (installFeatures) installFeatures(*this);
  if (!BVFormMain) BVFormMain = this;

  // An error of the creation handler is shown now, and the window is still
  // created: the user can remove the cause and open the database.
  try {
    FormCreate(this);
  } catch (...) {
    platform::HandleException(std::current_exception());
  }
}

TBVFormMain::~TBVFormMain() {
  if (BVFormMain == this) BVFormMain = nullptr;
}

template <class T>
T* TBVFormMain::requireChild(const char* name) {
  T* child = findChild<T*>(QString::fromLatin1(name));
  if (!child) {
    throw std::runtime_error(std::string("The design of TBVFormMain has no control ") + name +
                             " of the expected kind");
  }
  return child;
}

void TBVFormMain::linkDataSources() {
  if (!QuorinBRDataModule) {
    throw std::logic_error("The data module must exist before the main window is created");
  }
  auto resolve = [](const QWidget* control, const QString& name) {
    auto* source = QuorinBRDataModule->findChild<db::DataSource*>(name, Qt::FindDirectChildrenOnly);
    if (!source) {
      throw std::runtime_error(QStringLiteral("%1: the data source \"%2\" was not found in the data module")
                                   .arg(control->objectName(), name)
                                   .toStdString());
    }
    return source;
  };
  for (widgets::DBGrid* grid : {DBGrid1, DBGrid2}) grid->setDataSource(resolve(grid, grid->dataSourceName()));
  for (widgets::DBNavigator* bar : {DBNavigator3, DBNavigator2}) {
    bar->setDataSource(resolve(bar, bar->dataSourceName()));
  }
}

void TBVFormMain::createMenus() {
  m_menuBar = new QMenuBar(this);
  m_menuBar->setObjectName(QStringLiteral("MainMenuBar"));
  layout()->setMenuBar(m_menuBar);
  m_fileMenu = m_menuBar->addMenu(tr("&File"));
  m_editMenu = m_menuBar->addMenu(tr("&Edit"));
  m_viewMenu = m_menuBar->addMenu(tr("&View"));
  m_helpMenu = m_menuBar->addMenu(tr("&Help"));

  QAction* quit = m_fileMenu->addAction(tr("&Quit"), this, &QWidget::close);
  quit->setShortcut(QKeySequence::Quit);
  quit->setMenuRole(QAction::QuitRole);
  QAction* about = m_helpMenu->addAction(tr("&About Brisvane"), this, [this] {
    QMessageBox::about(this, tr("About Brisvane"),
                       tr("<b>Brisvane</b> %1<br>An address book in a Firebird database.")
                           .arg(QApplication::applicationVersion().toHtmlEscaped()));
  });
  about->setMenuRole(QAction::AboutRole);

  m_statusBar = new QStatusBar(this);
  m_statusBar->setObjectName(QStringLiteral("MainStatusBar"));
  m_statusBar->setSizeGripEnabled(false);
  layout()->addWidget(m_statusBar);
  // The bars come on top of the designed height, so the designed controls
  // keep their sizes.
  resize(width(), height() + m_menuBar->sizeHint().height() + m_statusBar->sizeHint().height());
}

void TBVFormMain::applyDesignFonts() {
  LabelZConnInfo->setFont(courierNew(kHeadingPoints, true));
  setTextBlack(LabelZConnInfo);
  Memo1->setFont(courierNew(kTextPoints, false));
  setTextBlack(Memo1);
  for (QPushButton* b : {BitBtnBackup, BitBtnRestore, ButtonDBStart, BitBtnBackup1, BitBtnRestore1}) {
    b->setFont(buttonFont());
    setTextBlack(b);
  }
}

void TBVFormMain::FormCreate(QObject* Sender) {
  Q_UNUSED(Sender);
  db::Connection& connection = *QuorinBRDataModule->ZConnectionMain;
  const QString separator(73, QLatin1Char('-'));
  Memo1->clear();
  Memo1->appendPlainText(QStringLiteral(" ClientCodePage: ") + connection.ClientCodepage());
  Memo1->appendPlainText(separator);
  Memo1->appendPlainText(QStringLiteral("       Database: ") + connection.Database());
  Memo1->appendPlainText(QStringLiteral("LibraryLocation: ") + connection.LibraryLocation());
  Memo1->appendPlainText(separator);
  Memo1->appendPlainText(QStringLiteral("       Protocol: ") + connection.Protocol());
  Memo1->appendPlainText(separator);
  // Never the password, nor its length.
  Memo1->appendPlainText(QStringLiteral("       Password: ********"));
  Memo1->appendPlainText(QStringLiteral("           User: ") + connection.User());
  Memo1->appendPlainText(separator);
  Memo1->appendPlainText(QStringLiteral("   Zeos-Version: ") + db::Connection::Version());
  // Appending follows the end; long paths wrap and would push the first lines
  // out of sight.
  Memo1->moveCursor(QTextCursor::Start);
  Memo1->ensureCursorVisible();
  connection.Connect();
  QuorinBRDataModule->ZQuery1->Open();
  QuorinBRDataModule->ZQuery2->Open();
}

void TBVFormMain::ButtonDBStartClick(QObject* Sender) {
  Q_UNUSED(Sender);
  QuorinBRDataModule->ZConnectionMain->Connect();
  QuorinBRDataModule->ZQuery1->Open();
  QuorinBRDataModule->ZQuery2->Open();
}

QString TBVFormMain::BackupFileForTag(int tag) {
  if (tag != 2) return QString();
#ifdef Q_OS_WIN
  return QStringLiteral("C:\\HALDORIN\\TESTSICHERUNG\\VIDURIVUVUZARI1.FDK");
#else
  return QDir::homePath() + QStringLiteral("/HALDORIN/TESTSICHERUNG/VIDURIVUVUZARI1.FDK");
#endif
}

void TBVFormMain::setBackupRestoreJob(BackupRestoreJobHook job) { m_backupRestoreJob = std::move(job); }

void TBVFormMain::startBackupRestoreJob(const QString& whatToDo, QObject* sender) {
  const QString backupFile = BackupFileForTag(sender ? sender->property("Tag").toInt() : 0);
  if (m_backupRestoreJob)
    m_backupRestoreJob(whatToDo, *QuorinBRDataModule->ZConnectionMain, backupFile, false);
}

void TBVFormMain::BitBtnBackupClick(QObject* Sender) {
  startBackupRestoreJob(QStringLiteral("Backup"), Sender);
}

void TBVFormMain::BitBtnRestoreClick(QObject* Sender) {
  startBackupRestoreJob(QStringLiteral("Restore"), Sender);
}

void TBVFormMain::setCommandsEnabled(bool enabled) {
  for (QPushButton* b : {BitBtnBackup, BitBtnRestore, ButtonDBStart, BitBtnBackup1, BitBtnRestore1}) {
    b->setEnabled(enabled);
  }
}

TQuorinBRDataModule* TBVFormMain::dataModule() const { return QuorinBRDataModule; }

void TBVFormMain::showMessage(const QString& text) { platform::ShowMessage(text); }

void TBVFormMain::openDatabase() { ButtonDBStartClick(this); }
