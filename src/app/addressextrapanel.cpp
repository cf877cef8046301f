/*
 * Keeps one address's extras partly in the form's widgets and partly in m_photo, which holds the
 * picture's bytes because the label shows only a scaled copy. load fills both and then takes
 * m_loaded as the snapshot that isModified compares with. extras gathers the present state again,
 * and save writes it through the connection that load was given, so load has to come first.
 * Choosing or removing a photo changes only m_photo and its display; the database sees it at save.
 * The groups menu edits the text of the groups field, which is the one record of the chosen
 * groups.
 */
#include "app/addressextrapanel.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "db/connection.h"
#include "exchange/photo.h"

namespace {

// The photo as the form shows it: small, the stored one is at most 512 px.
constexpr int kShownPhotoSide = 80;

QString withoutAccelerator(QString label) { return label.remove(QLatin1Char('&')); }

// The locale's short date, always with the century: a birthday in "14.03.85"
// reads as 2085 to the date field.
QString birthdayFormat() {
  QString format = QLocale().dateFormat(QLocale::ShortFormat);
  // "dd.MM.yy" becomes "dd.MM.yyyy"; a format that already has "yyyy" is skipped, as replacing
  // each "yy" in it would give eight letters.
  if (!format.contains(QStringLiteral("yyyy"))) format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
  return format;
}

}  // namespace

AddressExtraPanel::AddressExtraPanel(QWidget* parent) : QGroupBox(tr("Birthday, groups and notes"), parent) {
  setObjectName(QStringLiteral("AddressExtraPanel"));
  setAccessibleName(withoutAccelerator(title()));
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(6, 6, 6, 6);
  grid->setVerticalSpacing(4);

  m_hasBirthday = new QCheckBox(tr("&Birthday"), this);
  m_hasBirthday->setObjectName(QStringLiteral("HasBirthday"));
  m_hasBirthday->setAccessibleName(tr("Has a birthday"));
  m_birthday = new QDateEdit(this);
  m_birthday->setObjectName(QStringLiteral("BIRTHDAY"));
  m_birthday->setAccessibleName(tr("Birthday"));
  m_birthday->setCalendarPopup(true);
  m_birthday->setDisplayFormat(birthdayFormat());
  m_birthday->setDateRange(QDate(1800, 1, 1), QDate(9999, 12, 31));
  m_birthday->setDate(QDate(1980, 1, 1));
  // The box starts unticked and has sent no toggled signal yet, so the matching state is set by
  // hand.
  m_birthday->setEnabled(false);
  connect(m_hasBirthday, &QCheckBox::toggled, m_birthday, &QWidget::setEnabled);
  // The field's own editor is what a screen reader lands on.
  for (QLineEdit* inner : m_birthday->findChildren<QLineEdit*>()) inner->setAccessibleName(tr("Birthday"));
  auto* birthdayRow = new QHBoxLayout;
  birthdayRow->addWidget(m_birthday);
  birthdayRow->addStretch(1);
  grid->addWidget(m_hasBirthday, 0, 0);
  grid->addLayout(birthdayRow, 0, 1);

  auto* groupsLabel = new QLabel(tr("&Groups"), this);
  m_groups = new QLineEdit(this);
  m_groups->setObjectName(QStringLiteral("CATEGORIES"));
  m_groups->setAccessibleName(tr("Groups"));
  m_groups->setPlaceholderText(tr("Separated by commas"));
  m_groups->setMaxLength(data::kMaxGroupLength * 20);
  groupsLabel->setBuddy(m_groups);
  m_groupsButton = new QToolButton(this);
  m_groupsButton->setObjectName(QStringLiteral("GroupsButton"));
  m_groupsButton->setText(tr("Choose"));
  m_groupsButton->setAccessibleName(tr("Choose groups"));
  m_groupsButton->setToolTip(tr("Choose from the groups of all addresses"));
  m_groupsButton->setPopupMode(QToolButton::InstantPopup);
  auto* menu = new QMenu(m_groupsButton);
  menu->setObjectName(QStringLiteral("GroupsMenu"));
  m_groupsButton->setMenu(menu);
  // Filled anew at each opening, so the ticks follow what was typed in the field since the last
  // time.
  connect(menu, &QMenu::aboutToShow, this, &AddressExtraPanel::fillGroupsMenu);
  auto* groupsRow = new QHBoxLayout;
  groupsRow->addWidget(m_groups, 1);
  groupsRow->addWidget(m_groupsButton);
  grid->addWidget(groupsLabel, 1, 0);
  grid->addLayout(groupsRow, 1, 1);

  auto* notesLabel = new QLabel(tr("Not&es"), this);
  notesLabel->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  m_notes = new QPlainTextEdit(this);
  m_notes->setObjectName(QStringLiteral("NOTES"));
  m_notes->setAccessibleName(tr("Notes"));
  m_notes->setTabChangesFocus(true);
  m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 3 + 12);
  notesLabel->setBuddy(m_notes);
  grid->addWidget(notesLabel, 2, 0);
  grid->addWidget(m_notes, 2, 1);

  m_photoLabel = new QLabel(this);
  m_photoLabel->setObjectName(QStringLiteral("PhotoLabel"));
  m_photoLabel->setAccessibleName(tr("Photo"));
  m_photoLabel->setFixedSize(kShownPhotoSide, kShownPhotoSide);
  m_photoLabel->setAlignment(Qt::AlignCenter);
  m_photoLabel->setFrameShape(QFrame::StyledPanel);
  m_setPhoto = new QPushButton(tr("P&hoto…"), this);
  m_setPhoto->setAccessibleName(tr("Set photo"));
  m_removePhoto = new QPushButton(tr("Remo&ve"), this);
  m_removePhoto->setAccessibleName(tr("Remove photo"));
  // In a dialog a push button is auto-default, and Enter in a field could then press one of these.
  for (QPushButton* b : {m_setPhoto, m_removePhoto}) b->setAutoDefault(false);
  m_photoNote = new QLabel(this);
  m_photoNote->setObjectName(QStringLiteral("PhotoNote"));
  m_photoNote->setWordWrap(true);
  m_photoNote->setStyleSheet(QStringLiteral("color: #b00000"));
  m_photoNote->hide();
  auto* photoBox = new QVBoxLayout;
  photoBox->setSpacing(2);
  photoBox->addWidget(m_photoLabel, 0, Qt::AlignHCenter);
  auto* photoButtons = new QHBoxLayout;
  photoButtons->addWidget(m_setPhoto);
  photoButtons->addWidget(m_removePhoto);
  photoBox->addLayout(photoButtons);
  grid->addLayout(photoBox, 0, 2, 3, 1);
  grid->addWidget(m_photoNote, 3, 0, 1, 3);
  grid->setColumnStretch(1, 1);

  connect(m_setPhoto, &QPushButton::clicked, this, [this] {
    const QString path =
        QFileDialog::getOpenFileName(this, tr("Photo of the address"), QString(),
                                     tr("Pictures (*.jpg *.jpeg *.png *.bmp *.gif *.webp);;All files (*)"));
    if (!path.isEmpty()) setPhotoFromFile(path);
  });
  connect(m_removePhoto, &QPushButton::clicked, this, &AddressExtraPanel::removePhoto);
  showPhoto();
}

// Both the connection and the key are needed to read; otherwise every part gets an empty value
// rather than staying unset, because the code below dereferences all four.
void AddressExtraPanel::load(db::Connection* connection, std::optional<qint64> adressId) {
  m_connection = connection;
  data::AddressExtras e;
  if (connection && adressId) {
    data::ConnectionSql sql(*connection);
    e = data::readAddressExtras(sql, *adressId);
  } else {
    e.birthday = QDate();
    e.notes = QString();
    e.photo = QByteArray();
    e.groups = QStringList();
  }
  const bool has = e.birthday->isValid();
  m_hasBirthday->setChecked(has);
  // The date is reset even without a birthday, or ticking the box would bring up the date of the
  // address shown before.
  m_birthday->setDate(has ? *e.birthday : QDate(1980, 1, 1));
  m_groups->setText(e.groups->join(QStringLiteral(", ")));
  m_notes->setPlainText(*e.notes);
  m_photo = *e.photo;
  m_photoNote->hide();
  showPhoto();
  // As the fields give it back, so that an untouched form counts as unchanged.
  m_loaded = extras();
}

// An unticked box gives an invalid date, which load in turn shows as no birthday. The greyed date
// therefore does not count: ticking the box and unticking it again leaves the form unmodified.
data::AddressExtras AddressExtraPanel::extras() const {
  data::AddressExtras e;
  e.birthday = m_hasBirthday->isChecked() ? m_birthday->date() : QDate();
  e.notes = m_notes->toPlainText().left(data::kMaxNotesLength);
  e.photo = m_photo;
  e.groups = data::splitGroups(m_groups->text());
  return e;
}

// Does nothing without a connection; m_connection is a QPointer, so it is also null once the
// connection object has been destroyed. m_loaded stays as it was, so a changed form still counts
// as modified until the next load.
void AddressExtraPanel::save(qint64 adressId) {
  if (!m_connection) return;
  data::ConnectionSql sql(*m_connection);
  data::writeAddressExtras(sql, adressId, extras());
}

// All the ways to fail end in empty data, with the reason in `why`. The photo held so far is
// replaced only after success, so a refused file leaves it in place.
bool AddressExtraPanel::setPhotoFromFile(const QString& path) {
  QFile file(path);
  QByteArray data;
  QString why;
  if (!file.open(QIODevice::ReadOnly)) {
    // The size is checked before readAll, so that a huge file is not pulled into memory first.
    why = file.errorString();
  } else if (file.size() > exchange::kMaxPhotoInputBytes) {
    why = tr("the file has more than %1 MiB").arg(exchange::kMaxPhotoInputBytes / (1024 * 1024));
  } else {
    data = exchange::boundedPhoto(file.readAll(), &why);
  }
  if (data.isEmpty()) {
    m_photoNote->setText(tr("Photo not taken: %1").arg(why));
    m_photoNote->show();
    return false;
  }
  m_photo = data;
  m_photoNote->hide();
  showPhoto();
  return true;
}

void AddressExtraPanel::removePhoto() {
  m_photo.clear();
  m_photoNote->hide();
  showPhoto();
}

// Has to follow every change of m_photo, since the label and the Remove button do not track it
// themselves.
void AddressExtraPanel::showPhoto() {
  QPixmap pixmap;
  if (!m_photo.isEmpty() && pixmap.loadFromData(m_photo)) {
    // Fits the picture inside the frame without distortion: if the frame leaves 78 by 78 pixels, a
    // photo of 512 by 256 is shown as 78 by 39.
    m_photoLabel->setPixmap(
        pixmap.scaled(m_photoLabel->contentsRect().size(), Qt::KeepAspectRatio, Qt::SmoothTransformation));
  } else {
    m_photoLabel->setPixmap(QPixmap());
    m_photoLabel->setText(tr("No photo"));
  }
  // Goes by the stored bytes, not by the pixmap, so a photo that Qt cannot decode shows as "No
  // photo" but can still be removed.
  m_removePhoto->setEnabled(!m_photo.isEmpty());
}

void AddressExtraPanel::fillGroupsMenu() {
  QMenu* menu = m_groupsButton->menu();
  // The menu owns its actions, so clearing deletes them together with their connections from the
  // last opening.
  menu->clear();
  const QStringList chosen = data::splitGroups(m_groups->text());
  // Starting from the field's own names keeps a group in the menu that was just typed and is not
  // yet in the database, and still offers something without a connection.
  QStringList groups = chosen;
  if (m_connection && m_connection->Connected()) {
    data::ConnectionSql sql(*m_connection);
    groups += data::allGroups(sql);
  }
  groups = data::normalizedGroups(groups);
  if (groups.isEmpty()) {
    menu->addAction(tr("(no groups yet: type a name)"))->setEnabled(false);
    return;
  }
  for (const QString& g : std::as_const(groups)) {
    QAction* a = menu->addAction(g);
    a->setCheckable(true);
    // Ticked before the connect below, so that building the menu does not run the handler and
    // rewrite the field.
    a->setChecked(chosen.contains(g));
    connect(a, &QAction::toggled, this, [this, g](bool on) {
      // The field is read again at each toggle instead of using `chosen`, which is only the state
      // at opening. With "Family, Work" in the field, unticking Work leaves "Family".
      QStringList now = data::splitGroups(m_groups->text());
      if (on)
        now << g;
      else
        now.removeAll(g);
      m_groups->setText(data::normalizedGroups(now).join(QStringLiteral(", ")));
    });
  }
}
