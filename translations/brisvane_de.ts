<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AddressExtraPanel</name>
    <message>
        <location filename="../src/app/addressextrapanel.cpp" line="+38"/>
        <source>Birthday, groups and notes</source>
        <translation>Geburtstag, Gruppen und Notizen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Birthday</source>
        <translation>Ge&amp;burtstag</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Has a birthday</source>
        <translation>Hat einen Geburtstag</translation>
    </message>
    <message>
        <location line="+3"/>
        <location line="+8"/>
        <source>Birthday</source>
        <translation>Geburtstag</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Groups</source>
        <translation>&amp;Gruppen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Groups</source>
        <translation>Gruppen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Separated by commas</source>
        <translation>Durch Kommas getrennt</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Choose</source>
        <translation>Auswählen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Choose groups</source>
        <translation>Gruppen auswählen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Choose from the groups of all addresses</source>
        <translation>Aus den Gruppen aller Adressen wählen</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Not&amp;es</source>
        <translation>Noti&amp;zen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Photo</source>
        <translation>Foto</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>P&amp;hoto…</source>
        <translation>F&amp;oto …</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Set photo</source>
        <translation>Foto festlegen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remo&amp;ve</source>
        <translation>Ent&amp;fernen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Remove photo</source>
        <translation>Foto entfernen</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>Photo of the address</source>
        <translation>Foto der Adresse</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pictures (*.jpg *.jpeg *.png *.bmp *.gif *.webp);;All files (*)</source>
        <translation>Bilder (*.jpg *.jpeg *.png *.bmp *.gif *.webp);;Alle Dateien (*)</translation>
    </message>
    <message>
        <location line="+53"/>
        <source>the file has more than %1 MiB</source>
        <translation>die Datei hat mehr als %1 MiB</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Photo not taken: %1</source>
        <translation>Foto nicht übernommen: %1</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>No photo</source>
        <translation>Kein Foto</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>(no groups yet: type a name)</source>
        <translation>(noch keine Gruppen: Namen eintippen)</translation>
    </message>
</context>
<context>
    <name>AddressMerge</name>
    <message>
        <location filename="../src/data/addressmerge.cpp" line="+31"/>
        <source>The address %1 was deleted by another user since the duplicates were listed, so nothing was merged.</source>
        <translation>Die Adresse %1 wurde von einem anderen Benutzer gelöscht, seit die Duplikate aufgeführt wurden; es wurde nichts zusammengeführt.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The address %1 was changed by another user since the duplicates were listed, so nothing was merged. Search again to see it as it is now.</source>
        <translation>Die Adresse %1 wurde von einem anderen Benutzer geändert, seit die Duplikate aufgeführt wurden; es wurde nichts zusammengeführt. Suchen Sie erneut, um sie in ihrem jetzigen Stand zu sehen.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The address %1 is being changed by another user right now, so nothing was merged. Try again later.</source>
        <translation>Die Adresse %1 wird gerade von einem anderen Benutzer geändert; es wurde nichts zusammengeführt. Versuchen Sie es später erneut.</translation>
    </message>
    <message>
        <location line="+54"/>
        <source>The address %1 was deleted by another user since the duplicates were listed.</source>
        <translation>Die Adresse %1 wurde von einem anderen Benutzer gelöscht, seit die Duplikate aufgeführt wurden.</translation>
    </message>
</context>
<context>
    <name>BirthdaysDialog</name>
    <message>
        <location filename="../src/app/birthdaysdialog.cpp" line="+13"/>
        <source>Birthdays</source>
        <translation>Geburtstage</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Birthdays in the next 30 days</source>
        <translation>Geburtstage in den nächsten 30 Tagen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Date</source>
        <translation>Datum</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>In</source>
        <translation>In</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Age</source>
        <translation>Alter</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>today</source>
        <translation>heute</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>tomorrow</source>
        <translation>morgen</translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n Tag</numerusform>
            <numerusform>%n Tagen</numerusform>
        </translation>
    </message>
    <message>
        <location line="+8"/>
        <source>No birthdays in the next 30 days.</source>
        <translation>Keine Geburtstage in den nächsten 30 Tagen.</translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>%n birthday(s) in the next 30 days:</source>
        <translation>
            <numerusform>%n Geburtstag in den nächsten 30 Tagen:</numerusform>
            <numerusform>%n Geburtstage in den nächsten 30 Tagen:</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CardDavClient</name>
    <message>
        <location filename="../src/sync/carddavclient.cpp" line="+61"/>
        <source>The server %1 named an address that cannot be used: %2</source>
        <translation>Der Server %1 nannte eine Adresse, die nicht verwendet werden kann: %2</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>The server refused %1 %2 with status %3 (%4).</source>
        <translation>Der Server lehnte %1 %2 mit Status %3 ab (%4).</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The server refused %1 %2 with status %3.</source>
        <translation>Der Server lehnte %1 %2 mit Status %3 ab.</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>The server named a card outside the address book %1: %2</source>
        <translation>Der Server nannte eine Karte außerhalb des Adressbuchs %1: %2</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>%1 is not an address book.</source>
        <translation>%1 ist kein Adressbuch.</translation>
    </message>
    <message>
        <location line="+71"/>
        <source>No address book was found at %1.</source>
        <translation>Unter %1 wurde kein Adressbuch gefunden.</translation>
    </message>
    <message>
        <location line="+48"/>
        <source>The server&apos;s changes of %1 came without a sync token.</source>
        <translation>Die Änderungen des Servers an %1 kamen ohne Sync-Token.</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>The server&apos;s changes of %1 do not end.</source>
        <translation>Die Änderungen des Servers an %1 enden nicht.</translation>
    </message>
    <message>
        <location filename="../src/sync/davxml.cpp" line="+26"/>
        <source>The answer from %1 cannot be read: %2</source>
        <translation>Die Antwort von %1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+31"/>
        <source>it declares a document type, which is not accepted</source>
        <translation>sie deklariert einen Dokumenttyp, was nicht angenommen wird</translation>
    </message>
    <message>
        <location line="-8"/>
        <location line="+42"/>
        <source>it has too many elements</source>
        <translation>sie hat zu viele Elemente</translation>
    </message>
    <message>
        <location line="-40"/>
        <location line="+42"/>
        <source>it is nested too deeply</source>
        <translation>sie ist zu tief verschachtelt</translation>
    </message>
    <message>
        <location line="-33"/>
        <location line="+42"/>
        <source>it refers to an entity, which is not accepted</source>
        <translation>sie verweist auf eine Entität, was nicht angenommen wird</translation>
    </message>
    <message>
        <location line="-33"/>
        <location line="+42"/>
        <source>it ends too early</source>
        <translation>sie endet zu früh</translation>
    </message>
    <message>
        <location line="-25"/>
        <source>a text is longer than %1 characters</source>
        <translation>ein Text ist länger als %1 Zeichen</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>%1 (line %2)</source>
        <translation>%1 (Zeile %2)</translation>
    </message>
    <message>
        <location line="+121"/>
        <source>a response names no href</source>
        <translation>eine Antwort nennt keine href</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>it is empty</source>
        <translation>sie ist leer</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>it is no WebDAV multistatus</source>
        <translation>sie ist kein WebDAV-Multistatus</translation>
    </message>
</context>
<context>
    <name>CardText</name>
    <message>
        <location filename="../src/sync/cardtext.cpp" line="+424"/>
        <source>the text holds no vCard</source>
        <translation>der Text enthält keine vCard</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>the text holds more than one vCard</source>
        <translation>der Text enthält mehr als eine vCard</translation>
    </message>
</context>
<context>
    <name>ColumnCaption</name>
    <message>
        <location filename="../src/data/columncaptions.cpp" line="+18"/>
        <source>&amp;Key</source>
        <translation>&amp;Schlüssel</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Loo&amp;kup</source>
        <translation>Such&amp;begriff</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sa&amp;lutation</source>
        <translation>Anre&amp;de</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>T&amp;itle</source>
        <translation>&amp;Titel</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Forename</source>
        <translation>&amp;Vorname</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Middle name</source>
        <translation>&amp;Zweiter Vorname</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Surname</source>
        <translation>&amp;Nachname</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Com&amp;pany</source>
        <translation>&amp;Firma</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>St&amp;reet</source>
        <translation>Str&amp;aße</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Address line &amp;2</source>
        <translation>Adresszeile &amp;2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Post &amp;code</source>
        <translation>&amp;Postleitzahl</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cit&amp;y</source>
        <translation>O&amp;rt</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Cou&amp;ntry</source>
        <translation>&amp;Land</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Contact key</source>
        <translation>Kontaktschlüssel</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Address key</source>
        <translation>Adressschlüssel</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Kind</source>
        <translation>Art</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Label</source>
        <translation>Bezeichnung</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Phone/e-mail</source>
        <translation>Telefon/E-Mail</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Comment</source>
        <translation>Bemerkung</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../src/app/commandline.cpp" line="+84"/>
        <source>Writes every address with its contacts to &lt;file&gt;.</source>
        <translation>Schreibt alle Adressen mit ihren Kontakten in &lt;file&gt;.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Reads the addresses of a vCard or CSV &lt;file&gt; into the database.</source>
        <translation>Liest die Adressen einer vCard- oder CSV-Datei &lt;file&gt; in die Datenbank ein.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Format of the export: vcard4 (the default), vcard3 or csv; a file name ending in .csv chooses csv.</source>
        <translation>Format des Exports: vcard4 (Standard), vcard3 oder csv; ein Dateiname mit der Endung .csv wählt csv.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Import: shortens values longer than their column instead of skipping the address or contact that holds them.</source>
        <translation>Import: kürzt Werte, die länger als ihre Spalte sind, statt die Adresse oder den Kontakt mit diesen Werten zu überspringen.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Syncs the addresses with the CardDAV account set up for the database.</source>
        <translation>Gleicht die Adressen mit dem CardDAV-Konto ab, das für die Datenbank eingerichtet ist.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Sets up the CardDAV account of the database: the server or address book at &lt;url&gt;, the user of --sync-user, the password from the keyring or BRISVANE_SYNC_PASSWORD.</source>
        <translation>Richtet das CardDAV-Konto der Datenbank ein: der Server oder das Adressbuch unter &lt;url&gt;, der Benutzer aus --sync-user, das Passwort aus dem Schlüsselbund oder aus BRISVANE_SYNC_PASSWORD.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The user name for --sync-setup.</source>
        <translation>Der Benutzername für --sync-setup.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>For --sync-setup: the address book to sync, by its name or URL, when the server has several (default: the first).</source>
        <translation>Für --sync-setup: das abzugleichende Adressbuch, nach Name oder URL, wenn der Server mehrere hat (Vorgabe: das erste).</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>For --sync-setup: trusts the server&apos;s certificate with this SHA-256 fingerprint, as an earlier attempt showed it, although no authority vouches for it.</source>
        <translation>Für --sync-setup: vertraut dem Zertifikat des Servers mit diesem SHA-256-Fingerabdruck, wie ein früherer Versuch ihn zeigte, obwohl keine Zertifizierungsstelle dafür bürgt.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Prints the addresses to the PDF &lt;file&gt;, as the window&apos;s Export as PDF does, without a window.</source>
        <translation>Druckt die Adressen in die PDF-Datei &lt;file&gt;, wie „Als PDF exportieren“ im Fenster, ohne Fenster.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>For --print-pdf: list (the default), labels:SHEET or envelope:FORMAT (DL, C6 or C5); a wrong name lists the names known.</source>
        <translation>Für --print-pdf: list (Vorgabe), labels:BOGEN oder envelope:FORMAT (DL, C6 oder C5); ein falscher Name listet die bekannten Namen auf.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>For --print-pdf: only the addresses the find bar finds for &lt;text&gt; (&quot;starts with&quot;), in the order it shows them.</source>
        <translation>Für --print-pdf: nur die Adressen, die die Suchleiste für &lt;text&gt; findet („beginnt mit“), in der Reihenfolge, in der sie sie zeigt.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Uses the database &lt;database&gt; for this run instead of the configured one: a file, or a server database as host[/port]:path.</source>
        <translation>Verwendet für diesen Aufruf die Datenbank &lt;database&gt; statt der eingestellten: eine Datei oder eine Serverdatenbank als host[/port]:pfad.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The Brisvane address book. Without options it opens its window.</source>
        <translation>Das Adressbuch Brisvane. Ohne Optionen öffnet es sein Fenster.</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+10"/>
        <source>brisvane: %1 cannot be written: %2
</source>
        <translation>brisvane: %1 kann nicht geschrieben werden: %2
</translation>
    </message>
    <message>
        <location line="-3"/>
        <source>Exporting</source>
        <translation>Exportieren</translation>
    </message>
    <message numerus="yes">
        <location line="+10"/>
        <source>%n addresses written to %1.</source>
        <translation>
            <numerusform>%n Adresse in %1 geschrieben.</numerusform>
            <numerusform>%n Adressen in %1 geschrieben.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Printing</source>
        <translation>Drucken</translation>
    </message>
    <message numerus="yes">
        <location line="+5"/>
        <source>%n addresses printed to %1.</source>
        <translation>
            <numerusform>%n Adresse nach %1 gedruckt.</numerusform>
            <numerusform>%n Adressen nach %1 gedruckt.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Importing</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>brisvane: no sync account is set up for %1; set one up with --sync-setup URL --sync-user NAME.
</source>
        <translation>brisvane: für %1 ist kein Sync-Konto eingerichtet; richten Sie eines mit --sync-setup URL --sync-user NAME ein.
</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Sync set up with the address book %1.
</source>
        <translation>Abgleich mit dem Adressbuch %1 eingerichtet.
</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Compare the fingerprint with the one the server&apos;s administrator gives you; when they agree, run the setup again with --sync-trust %1
</source>
        <translation>Vergleichen Sie den Fingerabdruck mit dem, den Ihnen die Verwaltung des Servers nennt; stimmen sie überein, richten Sie erneut ein mit --sync-trust %1
</translation>
    </message>
    <message>
        <location line="+76"/>
        <source>give one of --export, --import, --sync, --sync-setup or --print-pdf</source>
        <translation>geben Sie eines von --export, --import, --sync, --sync-setup oder --print-pdf an</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>--layout and --find belong to --print-pdf</source>
        <translation>--layout und --find gehören zu --print-pdf</translation>
    </message>
    <message>
        <location line="+85"/>
        <source>brisvane: --format, --shorten and file names belong to --export or --import, --sync-user, --sync-book and --sync-trust to --sync-setup, --layout and --find to --print-pdf.
</source>
        <translation>brisvane: --format, --shorten und Dateinamen gehören zu --export oder --import, --sync-user, --sync-book und --sync-trust zu --sync-setup, --layout und --find zu --print-pdf.
</translation>
    </message>
    <message>
        <location line="-82"/>
        <source>--sync-user, --sync-book and --sync-trust belong to --sync-setup</source>
        <translation>--sync-user, --sync-book und --sync-trust gehören zu --sync-setup</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>--sync-setup needs --sync-user NAME</source>
        <translation>--sync-setup braucht --sync-user NAME</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&quot;%1&quot; is no http or https URL</source>
        <translation>„%1“ ist keine http- oder https-URL</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>--format and --shorten belong to --export or --import</source>
        <translation>--format und --shorten gehören zu --export oder --import</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>unexpected argument &quot;%1&quot;</source>
        <translation>unerwartetes Argument &quot;%1&quot;</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>--format belongs to --export; an import tells the format from the file</source>
        <translation>--format gehört zu --export; ein Import erkennt das Format an der Datei</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>--shorten belongs to --import</source>
        <translation>--shorten gehört zu --import</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>unknown format &quot;%1&quot;: use vcard4, vcard3 or csv</source>
        <translation>unbekanntes Format &quot;%1&quot;: verwenden Sie vcard4, vcard3 oder csv</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>unknown layout &quot;%1&quot;; known are: %2</source>
        <translation>unbekanntes Layout „%1“; bekannt sind: %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Try &quot;brisvane --help&quot;.
</source>
        <translation>Weitere Informationen mit &quot;brisvane --help&quot;.
</translation>
    </message>
</context>
<context>
    <name>DuplicateCommands</name>
    <message>
        <location filename="../src/app/duplicatecommands.cpp" line="+14"/>
        <source>Find &amp;Duplicates...</source>
        <translation>&amp;Duplikate finden...</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Open the database first.</source>
        <translation>Öffnen Sie zuerst die Datenbank.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Addresses merged.</source>
        <translation>Adressen zusammengeführt.</translation>
    </message>
</context>
<context>
    <name>DuplicatesDialog</name>
    <message>
        <location filename="../src/app/duplicatesdialog.cpp" line="+25"/>
        <source>Name</source>
        <translation>Name</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>E-mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Find Duplicates</source>
        <translation>Duplikate finden</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Same</source>
        <translation>Gleich</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Probably the same as</source>
        <translation>Wahrscheinlich dieselbe wie</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Probable duplicates</source>
        <translation>Wahrscheinliche Duplikate</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>&amp;Merge...</source>
        <translation>&amp;Zusammenführen...</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Search Again</source>
        <translation>&amp;Erneut suchen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Stop &amp;Search</source>
        <translation>Suche &amp;anhalten</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Looking for addresses that probably are one person...</source>
        <translation>Suche nach Adressen, die wahrscheinlich dieselbe Person sind...</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>The search was stopped. Nothing is listed.</source>
        <translation>Die Suche wurde angehalten. Es wird nichts aufgeführt.</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>No probable duplicates found.</source>
        <translation>Keine wahrscheinlichen Duplikate gefunden.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Listing the %1 likeliest pairs; there may be more. Merge these and search again to find the rest.</source>
        <translation>Die %1 wahrscheinlichsten Paare werden aufgeführt; es kann weitere geben. Führen Sie diese zusammen und suchen Sie erneut, um den Rest zu finden.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Pairs of addresses that probably are one person, likeliest first: %1.</source>
        <translation>Adresspaare, die wahrscheinlich dieselbe Person sind, die wahrscheinlichsten zuerst: %1.</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>Nothing was merged. Search again to list the addresses as they are now.</source>
        <translation>Es wurde nichts zusammengeführt. Suchen Sie erneut, um die Adressen in ihrem jetzigen Stand aufzuführen.</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Merged. %1</source>
        <translation>Zusammengeführt. %1</translation>
    </message>
</context>
<context>
    <name>ExchangeCommands</name>
    <message>
        <location filename="../src/app/exchangecommands.cpp" line="+51"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>All addresses</source>
        <translation>Alle Adressen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Selected addresses (%1)</source>
        <translation>Ausgewählte Adressen (%1)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Found addresses (%1)</source>
        <translation>Gefundene Adressen (%1)</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Export</source>
        <translation>Exportieren</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Export which addresses?</source>
        <translation>Welche Adressen exportieren?</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>No address was found, so there is nothing to export.</source>
        <translation>Es wurde keine Adresse gefunden, daher gibt es nichts zu exportieren.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>vCard 4.0 (*.vcf)</source>
        <translation>vCard 4.0 (*.vcf)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>vCard 3.0 (*.vcf)</source>
        <translation>vCard 3.0 (*.vcf)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>CSV, UTF-8 (*.csv)</source>
        <translation>CSV, UTF-8 (*.csv)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Export addresses</source>
        <translation>Adressen exportieren</translation>
    </message>
    <message>
        <location line="+30"/>
        <location line="+130"/>
        <source>Import addresses</source>
        <translation>Adressen importieren</translation>
    </message>
    <message>
        <location line="-129"/>
        <source>Contacts (*.vcf *.vcard *.csv *.txt);;All files (*)</source>
        <translation>Kontakte (*.vcf *.vcard *.csv *.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>&amp;Import…</source>
        <translation>&amp;Importieren…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Export…</source>
        <translation>&amp;Exportieren…</translation>
    </message>
    <message>
        <location line="+37"/>
        <location line="+17"/>
        <source>%1 cannot be written: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
    </message>
    <message>
        <location line="-12"/>
        <source>Exporting addresses…</source>
        <translation>Adressen werden exportiert…</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Export cancelled; no file was written.</source>
        <translation>Export abgebrochen; es wurde keine Datei geschrieben.</translation>
    </message>
    <message>
        <location line="-62"/>
        <source>The file cannot be imported; nothing was changed. Line %1: %2</source>
        <translation>Die Datei kann nicht importiert werden; es wurde nichts geändert. Zeile %1: %2</translation>
    </message>
    <message numerus="yes">
        <location line="+74"/>
        <source>%n addresses written to %1 as %2.</source>
        <translation>
            <numerusform>%n Adresse in %1 als %2 geschrieben.</numerusform>
            <numerusform>%n Adressen in %1 als %2 geschrieben.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Importing addresses…</source>
        <translation>Adressen werden importiert…</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Import cancelled; nothing was changed.</source>
        <translation>Import abgebrochen; es wurde nichts geändert.</translation>
    </message>
    <message>
        <location line="+25"/>
        <source>Detect</source>
        <translation>Automatisch erkennen</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Comma</source>
        <translation>Komma</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Semicolon</source>
        <translation>Semikolon</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Tab</source>
        <translation>Tabulator</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Encoding:</source>
        <translation>Kodierung:</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Separator:</source>
        <translation>Trennzeichen:</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Values longer than their column</source>
        <translation>Werte, die länger als ihre Spalte sind</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Skip the address or contact that holds them</source>
        <translation>Die Adresse oder den Kontakt mit diesen Werten überspringen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Shorten them to fit</source>
        <translation>Passend kürzen</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>The import is all or nothing: it runs in one transaction. A report follows.</source>
        <translation>Der Import erfolgt ganz oder gar nicht: Er läuft in einer einzigen Transaktion. Anschließend folgt ein Bericht.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <location line="+38"/>
        <source>This file cannot be imported. Line %1: %2</source>
        <translation>Diese Datei kann nicht importiert werden. Zeile %1: %2</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Line</source>
        <translation>Zeile</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>The file has %1 columns; the first %2 are shown. The others keep the mapping their captions give.</source>
        <translation>Die Datei hat %1 Spalten; die ersten %2 werden gezeigt. Die übrigen behalten die Zuordnung, die ihre Überschriften ergeben.</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Phone (kind from its column)</source>
        <translation>Telefon (Art aus der zugehörigen Spalte)</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Checking the file…</source>
        <translation>Datei wird geprüft…</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Not checked which existing addresses the import updates.</source>
        <translation>Nicht geprüft, welche vorhandenen Adressen der Import aktualisiert.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Addresses the import adds: %1. Existing addresses it updates: none.</source>
        <translation>Adressen, die der Import hinzufügt: %1. Vorhandene Adressen, die er aktualisiert: keine.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Addresses the import adds: %1. Existing addresses it updates, only in the columns the file holds: %2</source>
        <translation>Adressen, die der Import hinzufügt: %1. Vorhandene Adressen, die er aktualisiert, nur in den Spalten, die die Datei enthält: %2</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>%1 (key %2), from %3</source>
        <translation>%1 (Schlüssel %2), aus %3</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>… and %1 more.</source>
        <translation>… und %1 weitere.</translation>
    </message>
</context>
<context>
    <name>ExtrasCommands</name>
    <message>
        <location filename="../src/app/extrascommands.cpp" line="+23"/>
        <source>&amp;Group</source>
        <translation>&amp;Gruppe</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>&amp;Birthdays…</source>
        <translation>Ge&amp;burtstage …</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>All addresses shown</source>
        <translation>Alle Adressen angezeigt</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Showing the group %1</source>
        <translation>Gruppe %1 wird angezeigt</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;All addresses</source>
        <translation>&amp;Alle Adressen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>(no groups yet)</source>
        <translation>(noch keine Gruppen)</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>The address is not in the list shown; show all addresses first.</source>
        <translation>Die Adresse ist nicht in der angezeigten Liste; zeigen Sie zuerst alle Adressen an.</translation>
    </message>
</context>
<context>
    <name>FindCommands</name>
    <message>
        <location filename="../src/app/findcommands.cpp" line="+49"/>
        <source>&amp;Find…</source>
        <translation>&amp;Suchen…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Find &amp;Next</source>
        <translation>&amp;Weitersuchen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Find &amp;Previous</source>
        <translation>&amp;Rückwärts suchen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Show All Addresses</source>
        <translation>&amp;Alle Adressen anzeigen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Clears the search (Escape in the find bar)</source>
        <translation>Hebt die Suche auf (Escape in der Suchleiste)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sort in &amp;Key Order</source>
        <translation>In &amp;Schlüsselreihenfolge sortieren</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Shows both grids in the order the addresses and contacts were entered</source>
        <translation>Zeigt beide Tabellen in der Reihenfolge, in der die Adressen und Kontakte erfasst wurden</translation>
    </message>
    <message>
        <location line="+109"/>
        <source>The search is still running. Export again when it has found everything.</source>
        <translation>Die Suche läuft noch. Exportieren Sie erneut, wenn sie alles gefunden hat.</translation>
    </message>
    <message>
        <location line="+126"/>
        <source>No addresses</source>
        <translation>Keine Adressen</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>No matching address</source>
        <translation>Keine passende Adresse</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 or more</source>
        <translation>%1 oder mehr</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Record %1 of %2</source>
        <translation>Datensatz %1 von %2</translation>
    </message>
</context>
<context>
    <name>HttpClient</name>
    <message>
        <location filename="../src/sync/httpclient.cpp" line="+42"/>
        <source>%1 cannot be used: the password must travel encrypted, so the address must begin with https:// (plain http:// is accepted for this computer only).</source>
        <translation>%1 kann nicht verwendet werden: Das Passwort muss verschlüsselt übertragen werden, die Adresse muss also mit https:// beginnen (einfaches http:// nur für diesen Computer).</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>The server %1 redirected more than %2 times.</source>
        <translation>Der Server %1 hat mehr als %2-mal umgeleitet.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The server %1 redirected to an address that cannot be used: %2</source>
        <translation>Der Server %1 hat auf eine Adresse umgeleitet, die nicht verwendet werden kann: %2</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The server %1 redirected from an encrypted address to an unencrypted one (%2).</source>
        <translation>Der Server %1 hat von einer verschlüsselten auf eine unverschlüsselte Adresse umgeleitet (%2).</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The server %1 refused the user name or password.</source>
        <translation>Der Server %1 hat Benutzername oder Passwort abgelehnt.</translation>
    </message>
    <message>
        <location line="+10"/>
        <location line="+104"/>
        <source>The sync was cancelled.</source>
        <translation>Der Abgleich wurde abgebrochen.</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>The answer from %1 is larger than %2 bytes and was not read to its end.</source>
        <translation>Die Antwort von %1 ist größer als %2 Bytes und wurde nicht zu Ende gelesen.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The server %1 cannot be reached: it did not answer for %2 seconds.</source>
        <translation>Der Server %1 ist nicht erreichbar: Er hat %2 Sekunden lang nicht geantwortet.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The server %1 showed a certificate that is not trusted (%2). Its SHA-256 fingerprint is %3.</source>
        <translation>Der Server %1 zeigte ein Zertifikat, dem nicht vertraut wird (%2). Sein SHA-256-Fingerabdruck ist %3.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>The server %1 showed a certificate that is not trusted. Its SHA-256 fingerprint is %2.</source>
        <translation>Der Server %1 zeigte ein Zertifikat, dem nicht vertraut wird. Sein SHA-256-Fingerabdruck ist %2.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The server %1 cannot be reached: %2</source>
        <translation>Der Server %1 ist nicht erreichbar: %2</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The server %1 cannot be reached: the answer broke off after %2 of %3 bytes.</source>
        <translation>Der Server %1 ist nicht erreichbar: Die Antwort brach nach %2 von %3 Bytes ab.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>The server %1 sent a malformed answer: %2</source>
        <translation>Der Server %1 sandte eine fehlerhafte Antwort: %2</translation>
    </message>
</context>
<context>
    <name>LabelSheet</name>
    <message>
        <location filename="../src/print/labelsheet.cpp" line="+30"/>
        <source>US Letter</source>
        <translation>US Letter</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1, %2 × %3 labels of %4</source>
        <translation>%1, %2 × %3 Etiketten zu %4</translation>
    </message>
    <message>
        <location line="+46"/>
        <source>The sheet needs at least one row and one column.</source>
        <translation>Der Bogen braucht mindestens eine Zeile und eine Spalte.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>A sheet has at most %1 rows and %1 columns.</source>
        <translation>Ein Bogen hat höchstens %1 Zeilen und %1 Spalten.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>A length of the sheet is not a number.</source>
        <translation>Eine Länge des Bogens ist keine Zahl.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The labels need a width and a height.</source>
        <translation>Die Etiketten brauchen eine Breite und eine Höhe.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The margins cannot be negative.</source>
        <translation>Die Ränder können nicht negativ sein.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The labels overlap: the pitch is smaller than a label.</source>
        <translation>Die Etiketten überlappen: der Abstand ist kleiner als ein Etikett.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The labels do not fit on the page (%1).</source>
        <translation>Die Etiketten passen nicht auf die Seite (%1).</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>Custom: %1</source>
        <translation>Eigener Bogen: %1</translation>
    </message>
</context>
<context>
    <name>LabelSheetDialog</name>
    <message>
        <location filename="../src/app/printoptionsdialog.cpp" line="+191"/>
        <source>Custom label sheet</source>
        <translation>Eigener Etikettenbogen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>A4</source>
        <translation>A4</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>US Letter</source>
        <translation>US Letter</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Paper:</source>
        <translation>Papier:</translation>
    </message>
    <message>
        <location line="+12"/>
        <source> mm</source>
        <translation> mm</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Columns:</source>
        <translation>Spalten:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Rows:</source>
        <translation>Zeilen:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Label width:</source>
        <translation>Etikettenbreite:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Label height:</source>
        <translation>Etikettenhöhe:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pitch across (label and gap):</source>
        <translation>Abstand waagerecht (Etikett und Lücke):</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Pitch down (label and gap):</source>
        <translation>Abstand senkrecht (Etikett und Lücke):</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Left margin:</source>
        <translation>Linker Rand:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Top margin:</source>
        <translation>Oberer Rand:</translation>
    </message>
</context>
<context>
    <name>LiveChanges</name>
    <message>
        <location filename="../src/app/livechanges.cpp" line="+88"/>
        <source>Other users&apos; changes could not be read: %1</source>
        <translation>Änderungen anderer Benutzer konnten nicht gelesen werden: %1</translation>
    </message>
</context>
<context>
    <name>MergeAddressesDialog</name>
    <message>
        <location filename="../src/app/mergeaddressesdialog.cpp" line="+26"/>
        <source>Lookup</source>
        <translation>Suchbegriff</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Salutation</source>
        <translation>Anrede</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Forename</source>
        <translation>Vorname</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Middle name</source>
        <translation>Zweiter Vorname</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Surname</source>
        <translation>Nachname</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Company</source>
        <translation>Firma</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Street</source>
        <translation>Straße</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Address line 2</source>
        <translation>Adresszusatz</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Post code</source>
        <translation>Postleitzahl</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>City</source>
        <translation>Ort</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Country</source>
        <translation>Land</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Merge Addresses</source>
        <translation>Adressen zusammenführen</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Choose the address that stays and, for each field, the value it keeps. The other address is deleted; its contacts move to the one that stays, each value once, and so do its groups and the birthday, notes and photo the one that stays lacks (differing notes are both kept).</source>
        <translation>Wählen Sie die Adresse, die bleibt, und für jedes Feld den Wert, den sie behält. Die andere Adresse wird gelöscht; ihre Kontakte gehen an die bleibende über, jeder Wert einmal, ebenso ihre Gruppen sowie Geburtstag, Notizen und Foto, soweit die bleibende keine hat (unterschiedliche Notizen werden beide behalten).</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Keep this address (key %1)</source>
        <translation>Diese Adresse behalten (Schlüssel %1)</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>(empty)</source>
        <translation>(leer)</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Contacts of address %1</source>
        <translation>Kontakte der Adresse %1</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>&amp;Merge</source>
        <translation>&amp;Zusammenführen</translation>
    </message>
</context>
<context>
    <name>PrintCommands</name>
    <message>
        <location filename="../src/app/printchoices.cpp" line="+177"/>
        <source>Addresses</source>
        <translation>Adressen</translation>
    </message>
    <message>
        <location filename="../src/app/printcommands.cpp" line="+48"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>There is no address to print.</source>
        <translation>Es gibt keine Adresse zu drucken.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Print…</source>
        <translation>Drucken…</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Sent to the printer.</source>
        <translation>An den Drucker gesendet.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Preview</source>
        <translation>Vorschau</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Export…</source>
        <translation>Exportieren…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Export as PDF</source>
        <translation>Als PDF exportieren</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>PDF (*.pdf)</source>
        <translation>PDF (*.pdf)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Writing the PDF…</source>
        <translation>PDF wird geschrieben…</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Export cancelled; no file was written.</source>
        <translation>Export abgebrochen; es wurde keine Datei geschrieben.</translation>
    </message>
    <message numerus="yes">
        <location line="+4"/>
        <source>%n address(es) written to %1.</source>
        <translation>
            <numerusform>%n Adresse nach %1 geschrieben.</numerusform>
            <numerusform>%n Adressen nach %1 geschrieben.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+9"/>
        <source>&amp;Print…</source>
        <translation>&amp;Drucken…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Print Pre&amp;view…</source>
        <translation>Druck&amp;vorschau…</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Export as P&amp;DF…</source>
        <translation>Als P&amp;DF exportieren…</translation>
    </message>
    <message>
        <location line="+72"/>
        <source>The printer %1 cannot be used.</source>
        <translation>Der Drucker %1 kann nicht verwendet werden.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Printing…</source>
        <translation>Wird gedruckt…</translation>
    </message>
</context>
<context>
    <name>PrintList</name>
    <message>
        <location filename="../src/print/listdocument.cpp" line="+253"/>
        <location line="+130"/>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Page %1 of …</source>
        <translation>Seite %1 von …</translation>
    </message>
    <message>
        <location filename="../src/print/printdocument.cpp" line="+21"/>
        <source>Could not write the PDF %1: %2</source>
        <translation>Die PDF-Datei %1 konnte nicht geschrieben werden: %2</translation>
    </message>
</context>
<context>
    <name>PrintOptionsDialog</name>
    <message>
        <location filename="../src/app/printoptionsdialog.cpp" line="-196"/>
        <source>Print</source>
        <translation>Drucken</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Addresses</source>
        <translation>Adressen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>All addresses</source>
        <translation>Alle Adressen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The found addresses (%1), in the order shown</source>
        <translation>Die gefundenen Adressen (%1), in der angezeigten Reihenfolge</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The found addresses</source>
        <translation>Die gefundenen Adressen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The current address</source>
        <translation>Die aktuelle Adresse</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Address list</source>
        <translation>Adressliste</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Labels</source>
        <translation>Etiketten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Envelopes</source>
        <translation>Briefumschläge</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Layout:</source>
        <translation>Layout:</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Contacts below each address</source>
        <translation>Kontakte unter jeder Adresse</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Contacts in a column of their own</source>
        <translation>Kontakte in einer eigenen Spalte</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Custom…</source>
        <translation>Eigener…</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Sheet:</source>
        <translation>Bogen:</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>On a sheet already partly used: the first free label, counted row by row.</source>
        <translation>Auf einem schon teilweise benutzten Bogen: das erste freie Etikett, zeilenweise gezählt.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Start at label:</source>
        <translation>Beginnen bei Etikett:</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Envelope:</source>
        <translation>Umschlag:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Print the sender&apos;s line</source>
        <translation>Absenderzeile drucken</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Name · Street 1 · 12345 City</source>
        <translation>Name · Straße 1 · 12345 Ort</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sender:</source>
        <translation>Absender:</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Addresses in this country are printed without a country line.</source>
        <translation>Adressen in diesem Land werden ohne Länderzeile gedruckt.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Sender&apos;s country:</source>
        <translation>Land des Absenders:</translation>
    </message>
</context>
<context>
    <name>PrintPreviewDialog</name>
    <message>
        <location filename="../src/app/printpreviewdialog.cpp" line="+38"/>
        <source>Print Preview</source>
        <translation>Druckvorschau</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Previous</source>
        <translation>Zurück</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Next</source>
        <translation>Weiter</translation>
    </message>
    <message>
        <location line="+225"/>
        <location line="+4"/>
        <source>Page %1 of %2</source>
        <translation>Seite %1 von %2</translation>
    </message>
    <message>
        <location line="-222"/>
        <source>Fit page</source>
        <translation>Ganze Seite</translation>
    </message>
    <message>
        <location line="-2"/>
        <location line="+226"/>
        <source>Page %1 of %2…</source>
        <translation>Seite %1 von %2…</translation>
    </message>
    <message>
        <location line="-222"/>
        <source>Fit width</source>
        <translation>Seitenbreite</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Print…</source>
        <translation>Drucken…</translation>
    </message>
    <message>
        <location line="+175"/>
        <source>Nothing to print.</source>
        <translation>Nichts zu drucken.</translation>
    </message>
    <message>
        <location line="+40"/>
        <source>No pages</source>
        <translation>Keine Seiten</translation>
    </message>
</context>
<context>
    <name>RecordForm</name>
    <message>
        <location filename="../src/app/recordform.cpp" line="+70"/>
        <location line="+227"/>
        <source>New address</source>
        <translation>Neue Adresse</translation>
    </message>
    <message>
        <location line="-227"/>
        <location line="+24"/>
        <location line="+1"/>
        <location line="+203"/>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <location line="-221"/>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Address and contacts</source>
        <translation>Adresse und Kontakte</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Note on %1</source>
        <translation>Hinweis zu %1</translation>
    </message>
    <message numerus="yes">
        <location line="+16"/>
        <location line="+165"/>
        <source>Limit of %n character(s) reached</source>
        <translation>
            <numerusform>Höchstlänge von %n Zeichen erreicht</numerusform>
            <numerusform>Höchstlänge von %n Zeichen erreicht</numerusform>
        </translation>
    </message>
    <message>
        <location line="-160"/>
        <location line="+1"/>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Con&amp;tacts of this address</source>
        <translation>&amp;Kontakte dieser Adresse</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Contacts of this address</source>
        <translation>Kontakte dieser Adresse</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>Note on the contact</source>
        <translation>Hinweis zum Kontakt</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Ne&amp;w contact</source>
        <translation>Ne&amp;uer Kontakt</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Delete contact</source>
        <translation>Kontakt lö&amp;schen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Open contact</source>
        <translation>Kontakt öffn&amp;en</translation>
    </message>
    <message>
        <location line="+101"/>
        <source>(assigned when saved)</source>
        <translation>(wird beim Speichern vergeben)</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>Address: %1</source>
        <translation>Adresse: %1</translation>
    </message>
    <message>
        <location line="+113"/>
        <source>The database did not accept %1: %2</source>
        <translation>Die Datenbank hat %1 nicht angenommen: %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Not accepted</source>
        <translation>Nicht angenommen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The database did not accept the address: %1</source>
        <translation>Die Datenbank hat die Adresse nicht angenommen: %1</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>This address has changes that are not saved yet. Save them?</source>
        <translation>Diese Adresse hat Änderungen, die noch nicht gespeichert sind. Speichern?</translation>
    </message>
    <message>
        <location line="+43"/>
        <source>This address has neither a name nor a company. Save it anyway?</source>
        <translation>Diese Adresse hat weder einen Namen noch eine Firma. Trotzdem speichern?</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>&amp;Save</source>
        <translation>&amp;Speichern</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Discard</source>
        <translation>&amp;Verwerfen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Keep editing</source>
        <translation>&amp;Weiter bearbeiten</translation>
    </message>
</context>
<context>
    <name>RecordFormCommands</name>
    <message>
        <location filename="../src/app/recordformcommands.cpp" line="+78"/>
        <source>Addresses</source>
        <translation>Adressen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Contacts</source>
        <translation>Kontakte</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Address navigator</source>
        <translation>Adressnavigator</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Contact navigator</source>
        <translation>Kontaktnavigator</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Connection parameters</source>
        <translation>Verbindungsparameter</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Addresses and contacts</source>
        <translation>Adressen und Kontakte</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Connection overview</source>
        <translation>Verbindungsübersicht</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Database commands</source>
        <translation>Datenbankbefehle</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>contact</source>
        <translation>Kontakt</translation>
    </message>
    <message>
        <location line="+49"/>
        <source>&amp;Edit address...</source>
        <translation>Adresse &amp;bearbeiten...</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;New address...</source>
        <translation>&amp;Neue Adresse...</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Open contact</source>
        <translation>Kontakt ö&amp;ffnen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>The current contact is neither an e-mail address nor a phone number.</source>
        <translation>Der aktuelle Kontakt ist weder eine E-Mail-Adresse noch eine Telefonnummer.</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>&amp;Save record</source>
        <translation>Datensatz s&amp;peichern</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>&amp;Refresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>&amp;Address columns</source>
        <translation>A&amp;dressspalten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Contact columns</source>
        <translation>&amp;Kontaktspalten</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>this address</source>
        <translation>diese Adresse</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Delete %1?</source>
        <translation>%1 löschen?</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Delete %1 and its contact?</source>
        <translation>%1 mit dem zugehörigen Kontakt löschen?</translation>
    </message>
    <message numerus="yes">
        <location line="+1"/>
        <source>Delete %1 and its %n contacts?</source>
        <translation>
            <numerusform>%1 mit %n zugehörigen Kontakt löschen?</numerusform>
            <numerusform>%1 mit den %n zugehörigen Kontakten löschen?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ServerCommands</name>
    <message>
        <location filename="../src/app/servercommands.cpp" line="+20"/>
        <source>Firebird backups (*.fbk *.FDK);;All files (*)</source>
        <translation>Firebird-Sicherungen (*.fbk *.FDK);;Alle Dateien (*)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Back Up to This Computer</source>
        <translation>Auf diesem Computer sichern</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Restore from This Computer</source>
        <translation>Von diesem Computer rücksichern</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Create Database on &amp;Server...</source>
        <translation>Datenbank auf dem &amp;Server anlegen...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Back Up to This Computer...</source>
        <translation>Auf diesem Computer &amp;sichern...</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Restore from This Computer...</source>
        <translation>Von diesem Computer &amp;rücksichern...</translation>
    </message>
</context>
<context>
    <name>Sync</name>
    <message>
        <location filename="../src/sync/syncengine.cpp" line="+67"/>
        <source>Asking the server for changes</source>
        <translation>Server wird nach Änderungen gefragt</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Saving</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>The sync was cancelled; nothing was changed here.</source>
        <translation>Der Abgleich wurde abgebrochen; hier wurde nichts geändert.</translation>
    </message>
    <message>
        <location line="+55"/>
        <source>Receiving cards</source>
        <translation>Karten werden empfangen</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>%1: left out, not a vCard the address book can read (%2)</source>
        <translation>%1: ausgelassen, keine vCard, die das Adressbuch lesen kann (%2)</translation>
    </message>
    <message>
        <location line="+78"/>
        <source>%1: %2 is &quot;%3&quot; here and &quot;%4&quot; on the server; the server&apos;s value was kept</source>
        <translation>%1: %2 ist hier „%3“ und auf dem Server „%4“; der Wert des Servers wurde behalten</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>The card %1 kept changing on the server while it was being sent; the next sync tries again.</source>
        <translation>Die Karte %1 änderte sich auf dem Server immer wieder, während sie gesendet wurde; der nächste Abgleich versucht es erneut.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Removing deleted cards</source>
        <translation>Gelöschte Karten werden entfernt</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>Sending changes</source>
        <translation>Änderungen werden gesendet</translation>
    </message>
    <message numerus="yes">
        <location line="+87"/>
        <source>%1 received, %2 sent, %3 deleted, %n conflict(s).</source>
        <translation>
            <numerusform>%1 empfangen, %2 gesendet, %3 gelöscht, %n Konflikt.</numerusform>
            <numerusform>%1 empfangen, %2 gesendet, %3 gelöscht, %n Konflikte.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+21"/>
        <source>The server %1 offers no address book to user %2.</source>
        <translation>Der Server %1 bietet dem Benutzer %2 kein Adressbuch an.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>The server has no address book &quot;%1&quot;; it has: %2.</source>
        <translation>Der Server hat kein Adressbuch „%1“; er hat: %2.</translation>
    </message>
</context>
<context>
    <name>SyncAccount</name>
    <message>
        <location filename="../src/app/syncaccountdialog.cpp" line="+44"/>
        <source>Sync account</source>
        <translation>Sync-Konto</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The addresses are kept in step with an address book on a CardDAV server (Nextcloud, Radicale, Baïkal, Fastmail, mailbox.org, iCloud…). Google needs a sign-in this program does not offer.</source>
        <translation>Die Adressen werden mit einem Adressbuch auf einem CardDAV-Server abgeglichen (Nextcloud, Radicale, Baïkal, Fastmail, mailbox.org, iCloud…). Google verlangt eine Anmeldung, die dieses Programm nicht bietet.</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>unchanged</source>
        <translation>unverändert</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Server:</source>
        <translation>&amp;Server:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;User:</source>
        <translation>&amp;Benutzer:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Password:</source>
        <translation>&amp;Passwort:</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>&amp;Find address books</source>
        <translation>Adressbücher &amp;suchen</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>&amp;Address book:</source>
        <translation>&amp;Adressbuch:</translation>
    </message>
    <message>
        <location line="+7"/>
        <source> min</source>
        <translation> min</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>only when asked</source>
        <translation>nur auf Anforderung</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sync &amp;every:</source>
        <translation>Abgleich &amp;alle:</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>Asking the server…</source>
        <translation>Server wird gefragt…</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>Type the password. %1</source>
        <translation>Geben Sie das Passwort ein. %1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Untrusted certificate</source>
        <translation>Nicht vertrauenswürdiges Zertifikat</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The certificate of %1 is not signed by an authority this system trusts. Compare its fingerprint with the one your server&apos;s administrator gives you:

SHA-256 %2

Trust this certificate?</source>
        <translation>Das Zertifikat von %1 ist von keiner Stelle signiert, der dieses System vertraut. Vergleichen Sie seinen Fingerabdruck mit dem, den Ihnen die Verwaltung Ihres Servers nennt:

SHA-256 %2

Diesem Zertifikat vertrauen?</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>Type the server&apos;s address, such as https://cloud.example.com/.</source>
        <translation>Geben Sie die Adresse des Servers ein, etwa https://cloud.example.com/.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Type the user name.</source>
        <translation>Geben Sie den Benutzernamen ein.</translation>
    </message>
    <message>
        <location line="+27"/>
        <source>The server&apos;s certificate was not trusted; nothing was saved.</source>
        <translation>Dem Zertifikat des Servers wurde nicht vertraut; es wurde nichts gespeichert.</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The server answered, but offers %1 no address book.</source>
        <translation>Der Server hat geantwortet, bietet %1 aber kein Adressbuch an.</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>Address books found: %1</source>
        <translation>Gefundene Adressbücher: %1</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Choose the address book to sync with, then save.</source>
        <translation>Wählen Sie das Adressbuch für den Abgleich und speichern Sie dann.</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>The account could not be saved: %1</source>
        <translation>Das Konto konnte nicht gespeichert werden: %1</translation>
    </message>
    <message>
        <location line="+18"/>
        <source>The system keyring is not available; the password comes from %1.</source>
        <translation>Der Schlüsselbund des Systems ist nicht verfügbar; das Passwort kommt aus %1.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The account is saved.

%1</source>
        <translation>Das Konto ist gespeichert.

%1</translation>
    </message>
</context>
<context>
    <name>SyncCommands</name>
    <message>
        <location filename="../src/app/synccommands.cpp" line="+45"/>
        <source>S&amp;ync</source>
        <translation>Ab&amp;gleich</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Sync &amp;now</source>
        <translation>&amp;Jetzt abgleichen</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>&amp;Account…</source>
        <translation>&amp;Konto…</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Conflicts…</source>
        <translation>K&amp;onflikte…</translation>
    </message>
    <message>
        <location line="+66"/>
        <source>Cancelling…</source>
        <translation>Wird abgebrochen…</translation>
    </message>
    <message>
        <location line="+37"/>
        <source>Last synced %1</source>
        <translation>Zuletzt abgeglichen %1</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>No sync account is set up yet. Set it up under File → Sync → Account….</source>
        <translation>Es ist noch kein Sync-Konto eingerichtet. Richten Sie es unter Datei → Abgleich → Konto… ein.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>The sync did not start: the row being edited could not be saved.

%1</source>
        <translation>Der Abgleich hat nicht begonnen: Die bearbeitete Zeile konnte nicht gespeichert werden.

%1</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Not synced: no password</source>
        <translation>Nicht abgeglichen: kein Passwort</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>Syncing…</source>
        <translation>Abgleich läuft…</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Cancel sync</source>
        <translation>Abgleich abbrechen</translation>
    </message>
    <message>
        <location line="+34"/>
        <source>%1 received</source>
        <translation>%1 empfangen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 sent</source>
        <translation>%1 gesendet</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 deleted</source>
        <translation>%1 gelöscht</translation>
    </message>
    <message numerus="yes">
        <location line="+2"/>
        <source>%n conflict(s)</source>
        <translation>
            <numerusform>%n Konflikt</numerusform>
            <numerusform>%n Konflikte</numerusform>
        </translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Synced %1 — %2</source>
        <translation>Abgeglichen %1 — %2</translation>
    </message>
    <message>
        <location line="+2"/>
        <source> (see File → Sync → Conflicts…)</source>
        <translation> (siehe Datei → Abgleich → Konflikte…)</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>Sync cancelled %1; your changes go with the next sync</source>
        <translation>Abgleich abgebrochen %1; Ihre Änderungen gehen mit dem nächsten Abgleich</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Offline %1; your changes go with the next sync</source>
        <translation>Offline %1; Ihre Änderungen gehen mit dem nächsten Abgleich</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The sync did not finish: the server cannot be reached; your changes stay and go with the next sync.

%1</source>
        <translation>Der Abgleich wurde nicht beendet: Der Server ist nicht erreichbar; Ihre Änderungen bleiben und gehen mit dem nächsten Abgleich.

%1</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Not synced %1: the server refused the login</source>
        <translation>Nicht abgeglichen %1: Der Server hat die Anmeldung abgelehnt</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>The sync did not finish: the server refused the user name or password. Check them under File → Sync → Account….

%1</source>
        <translation>Der Abgleich wurde nicht beendet: Der Server hat Benutzername oder Passwort abgelehnt. Prüfen Sie sie unter Datei → Abgleich → Konto….

%1</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Not synced %1: the server&apos;s certificate is not trusted</source>
        <translation>Nicht abgeglichen %1: Dem Zertifikat des Servers wird nicht vertraut</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The sync did not finish: the server showed a certificate that is not trusted (SHA-256 %1). If your server has a new certificate, accept it under File → Sync → Account….

%2</source>
        <translation>Der Abgleich wurde nicht beendet: Der Server zeigte ein Zertifikat, dem nicht vertraut wird (SHA-256 %1). Hat Ihr Server ein neues Zertifikat, nehmen Sie es unter Datei → Abgleich → Konto… an.

%2</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Not synced %1: %2</source>
        <translation>Nicht abgeglichen %1: %2</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The sync did not finish; your changes stay and go with the next sync.

%1</source>
        <translation>Der Abgleich wurde nicht beendet; Ihre Änderungen bleiben und gehen mit dem nächsten Abgleich.

%1</translation>
    </message>
    <message>
        <location line="+36"/>
        <source>The sync account is saved.</source>
        <translation>Das Sync-Konto ist gespeichert.</translation>
    </message>
    <message>
        <location filename="../src/app/syncrunner.cpp" line="+117"/>
        <source>The sync ended with an unknown error.</source>
        <translation>Der Abgleich endete mit einem unbekannten Fehler.</translation>
    </message>
</context>
<context>
    <name>SyncConflicts</name>
    <message>
        <location filename="../src/app/syncconflictdialog.cpp" line="+37"/>
        <source>Sync conflicts</source>
        <translation>Abgleichkonflikte</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>These fields were changed both here and on the server since the last sync. The addresses hold the server&apos;s values now; nothing is lost until you choose. Keep yours, and the next sync sends them.</source>
        <translation>Diese Felder wurden seit dem letzten Abgleich hier und auf dem Server geändert. Die Adressen enthalten jetzt die Werte des Servers; bis Sie wählen, geht nichts verloren. Behalten Sie Ihre, sendet der nächste Abgleich sie.</translation>
    </message>
    <message>
        <location line="+10"/>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Field</source>
        <translation>Feld</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>On the server</source>
        <translation>Auf dem Server</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Here</source>
        <translation>Hier</translation>
    </message>
    <message>
        <location line="+26"/>
        <source>Found by the sync of %1</source>
        <translation>Gefunden beim Abgleich vom %1</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Keep server&apos;s</source>
        <translation>Server-Wert behalten</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Keep mine</source>
        <translation>Meinen behalten</translation>
    </message>
    <message>
        <location line="+22"/>
        <source>No conflicts are waiting.</source>
        <translation>Es warten keine Konflikte.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Conflicts waiting: %1</source>
        <translation>Wartende Konflikte: %1</translation>
    </message>
</context>
<context>
    <name>SyncFields</name>
    <message numerus="yes">
        <location filename="../src/sync/recordmerge.cpp" line="+52"/>
        <source>(photo, %n bytes)</source>
        <translation>
            <numerusform>(Foto, %n Byte)</numerusform>
            <numerusform>(Foto, %n Bytes)</numerusform>
        </translation>
    </message>
    <message>
        <location line="+141"/>
        <source>Birthday</source>
        <translation>Geburtstag</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Photo</source>
        <translation>Foto</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>Groups</source>
        <translation>Gruppen</translation>
    </message>
</context>
<context>
    <name>TBVFormMain</name>
    <message>
        <location filename="../src/app/quorinbaremainunit.cpp" line="+158"/>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Edit</source>
        <translation>&amp;Bearbeiten</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;View</source>
        <translation>&amp;Ansicht</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&amp;Help</source>
        <translation>&amp;Hilfe</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>&amp;Quit</source>
        <translation>&amp;Beenden</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;About Brisvane</source>
        <translation>Ü&amp;ber Brisvane</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>About Brisvane</source>
        <translation>Über Brisvane</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>&lt;b&gt;Brisvane&lt;/b&gt; %1&lt;br&gt;An address book in a Firebird database.</source>
        <translation>&lt;b&gt;Brisvane&lt;/b&gt; %1&lt;br&gt;Ein Adressbuch in einer Firebird-Datenbank.</translation>
    </message>
</context>
<context>
    <name>TQuorinBRDataModule</name>
    <message>
        <location filename="../src/data/quorinbrmaindata.cpp" line="+330"/>
        <source>The database %1 does not exist, and nothing was created. Check the name, or start the program without --export and --import to create a new one.</source>
        <translation>Die Datenbank %1 existiert nicht, und es wurde nichts angelegt. Prüfen Sie den Namen, oder starten Sie das Programm ohne --export und --import, um eine neue anzulegen.</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Another user added a contact to this address since you read it, so nothing was deleted. Its contacts are shown as they are now.</source>
        <translation>Ein anderer Benutzer hat dieser Adresse seit dem Lesen einen Kontakt hinzugefügt, daher wurde nichts gelöscht. Die Kontakte werden jetzt im aktuellen Stand angezeigt.</translation>
    </message>
    <message>
        <location line="+119"/>
        <source>The database %1 does not exist on the server. It is not created automatically: to create it with the program&apos;s schema and demo data, choose &quot;Create Database on Server...&quot; in the File menu.</source>
        <translation>Die Datenbank %1 existiert auf dem Server nicht. Sie wird nicht automatisch angelegt: Um sie mit dem Schema und den Beispieldaten des Programms anzulegen, wählen Sie &quot;Datenbank auf dem Server anlegen...&quot; im Menü &quot;Datei&quot;.</translation>
    </message>
</context>
<context>
    <name>UndoCommands</name>
    <message>
        <location filename="../src/app/undocommands.cpp" line="+46"/>
        <source>&amp;Undo</source>
        <translation>&amp;Rückgängig</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>&amp;Redo</source>
        <translation>&amp;Wiederherstellen</translation>
    </message>
</context>
<context>
    <name>WindowLayoutCommands</name>
    <message>
        <location filename="../src/app/windowlayoutcommands.cpp" line="+59"/>
        <source>&amp;Large Lists</source>
        <translation>&amp;Große Listen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Lets the two grids share the window&apos;s height; the connection overview moves to Help → Connection Details</source>
        <translation>Die beiden Tabellen teilen sich die Höhe des Fensters; die Übersicht der Verbindung steht dann unter Hilfe → Verbindungsdetails</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>&amp;Connection Details…</source>
        <translation>&amp;Verbindungsdetails …</translation>
    </message>
    <message>
        <location line="+89"/>
        <source>Connection Details</source>
        <translation>Verbindungsdetails</translation>
    </message>
</context>
<context>
    <name>backup::ServerBackupRestore</name>
    <message>
        <location filename="../src/db/servicereply.cpp" line="+41"/>
        <source>The server&apos;s service manager sent a reply that ends in the middle of an item.</source>
        <translation>Der Dienstmanager des Servers hat eine Antwort gesendet, die mitten in einem Eintrag endet.</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>The server&apos;s service manager sent an unknown reply (%1).</source>
        <translation>Der Dienstmanager des Servers hat eine unbekannte Antwort gesendet (%1).</translation>
    </message>
    <message>
        <location filename="../src/backup/servicejob.cpp" line="+363"/>
        <source>The backup file %1 cannot be written: %2
The backup was not started.</source>
        <translation>Die Sicherungsdatei %1 kann nicht geschrieben werden: %2
Die Sicherung wurde nicht gestartet.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The backup file %1 cannot be read: %2
The restore was not started, nothing was changed.</source>
        <translation>Die Sicherungsdatei %1 kann nicht gelesen werden: %2
Die Rücksicherung wurde nicht gestartet, nichts wurde geändert.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>The database %1 is in use by %2 other connection(s); close them first. The restore was not started, nothing was changed.</source>
        <translation>Die Datenbank %1 wird von %2 anderen Verbindung(en) verwendet; schließen Sie diese zuerst. Die Wiederherstellung wurde nicht gestartet, es wurde nichts geändert.</translation>
    </message>
    <message>
        <location line="+11"/>
        <source>Backup of %1</source>
        <translation>Sicherung von %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Restore of %1</source>
        <translation>Wiederherstellung von %1</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>The backup was cancelled; %1 was not written (an older file of that name is kept as it was).</source>
        <translation>Die Sicherung wurde abgebrochen; %1 wurde nicht geschrieben (eine ältere Datei dieses Namens bleibt unverändert).</translation>
    </message>
    <message>
        <location line="+17"/>
        <source>The backup of %1 into %2 failed:
%3</source>
        <translation>Die Sicherung von %1 nach %2 ist fehlgeschlagen:
%3</translation>
    </message>
    <message>
        <location line="-133"/>
        <source>The restore of %1 from %2 failed:
%3</source>
        <translation>Die Wiederherstellung von %1 aus %2 ist fehlgeschlagen:
%3</translation>
    </message>
    <message>
        <location line="-204"/>
        <source>gbak on the server ended before the restore was complete; its last line was: %1</source>
        <translation>gbak auf dem Server endete, bevor die Wiederherstellung vollständig war; seine letzte Zeile war: %1</translation>
    </message>
    <message>
        <location line="+83"/>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <location line="+69"/>
        <source>Checking the backup file: restoring it as %1 on the server.</source>
        <translation>Die Sicherungsdatei wird geprüft: Sie wird auf dem Server als %1 wiederhergestellt.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>The backup file %1 cannot be restored:
%2
The database %3 was not changed.</source>
        <translation>Die Sicherungsdatei %1 kann nicht wiederhergestellt werden:
%2
Die Datenbank %3 wurde nicht verändert.</translation>
    </message>
    <message>
        <location line="-4"/>
        <source>The scratch database %1 on the server could not be removed.</source>
        <translation>Die Prüfdatenbank %1 auf dem Server konnte nicht entfernt werden.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>Keeping the current database as the backup %1 on the server.</source>
        <translation>Die aktuelle Datenbank wird als Sicherung %1 auf dem Server aufbewahrt.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The current database %1 could not be backed up on the server:
%2
The restore was not started, nothing was changed.</source>
        <translation>Die aktuelle Datenbank %1 konnte auf dem Server nicht gesichert werden:
%2
Die Wiederherstellung wurde nicht gestartet, nichts wurde verändert.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Restoring %1 from %2.</source>
        <translation>%1 wird aus %2 wiederhergestellt.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The previous database is kept as the backup %1 on the server.</source>
        <translation>Die bisherige Datenbank bleibt als Sicherung %1 auf dem Server erhalten.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>Putting the previous database back from %1.</source>
        <translation>Die bisherige Datenbank wird aus %1 zurückgeholt.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The previous database is back; its backup %1 stays on the server.</source>
        <translation>Die bisherige Datenbank ist wieder da; ihre Sicherung %1 bleibt auf dem Server.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>The previous database could not be put back:
%1
It is kept as the backup %2 on the server; restore it from there once the server works again.</source>
        <translation>Die bisherige Datenbank konnte nicht zurückgeholt werden:
%1
Sie bleibt als Sicherung %2 auf dem Server erhalten; stellen Sie sie von dort wieder her, sobald der Server wieder arbeitet.</translation>
    </message>
    <message>
        <location line="+124"/>
        <source>The backup into %1 (on this computer) is complete.</source>
        <translation>Die Sicherung in %1 (auf diesem Computer) ist abgeschlossen.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The backup into %1 (on the server) is complete.</source>
        <translation>Die Sicherung nach %1 (auf dem Server) ist abgeschlossen.</translation>
    </message>
    <message>
        <location line="-151"/>
        <source>The database %1 is restored from %2 and online.</source>
        <translation>Die Datenbank %1 ist aus %2 wiederhergestellt und online.</translation>
    </message>
</context>
<context>
    <name>carddav</name>
    <message>
        <location filename="../src/sync/syncpassword.cpp" line="+69"/>
        <source>the system keyring did not answer</source>
        <translation>der Schlüsselbund des Systems hat nicht geantwortet</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>No password for %1 at %2: the system keyring holds none. Enter it in File → Sync → Account…, or set %3.</source>
        <translation>Kein Passwort für %1 bei %2: Der Schlüsselbund des Systems enthält keines. Geben Sie es unter Datei → Abgleich → Konto… ein oder setzen Sie %3.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>No password for %1 at %2: the system keyring is not available (%3). Set %4 to give the password instead.</source>
        <translation>Kein Passwort für %1 bei %2: Der Schlüsselbund des Systems ist nicht verfügbar (%3). Setzen Sie stattdessen %4, um das Passwort anzugeben.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>The password for %1 at %2 could not be kept: the system keyring is not available (%3). Set %4 to give the password instead.</source>
        <translation>Das Passwort für %1 bei %2 konnte nicht aufbewahrt werden: Der Schlüsselbund des Systems ist nicht verfügbar (%3). Setzen Sie stattdessen %4, um das Passwort anzugeben.</translation>
    </message>
    <message>
        <location filename="../src/sync/syncstore.cpp" line="+68"/>
        <source>The server named a card with an address longer than %1 characters: %2…</source>
        <translation>Der Server nannte eine Karte mit einer Adresse, die länger als %1 Zeichen ist: %2…</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>The server gave a card a version tag longer than %1 characters.</source>
        <translation>Der Server gab einer Karte eine Versionskennung, die länger als %1 Zeichen ist.</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Another sync of this address book is running or has just ended; nothing was changed. Sync again when it is done.</source>
        <translation>Ein anderer Abgleich dieses Adressbuchs läuft oder ist gerade zu Ende gegangen; es wurde nichts geändert. Gleichen Sie erneut ab, wenn er fertig ist.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>A sync of this address book is running; the account can be changed when it has ended.</source>
        <translation>Ein Abgleich dieses Adressbuchs läuft; das Konto kann geändert werden, wenn er beendet ist.</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>No sync account is set up for this address book. Set one up with File → Sync → Account…</source>
        <translation>Für dieses Adressbuch ist kein Sync-Konto eingerichtet. Richten Sie eines unter Datei → Abgleich → Konto… ein.</translation>
    </message>
    <message>
        <location line="+67"/>
        <source>The certificate&apos;s fingerprint must be hexadecimal SHA-256, pairs separated by colons.</source>
        <translation>Der Fingerabdruck des Zertifikats muss hexadezimales SHA-256 sein, Paare durch Doppelpunkte getrennt.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The server&apos;s address may have at most %1 characters, the user name at most %2.</source>
        <translation>Die Adresse des Servers darf höchstens %1 Zeichen haben, der Benutzername höchstens %2.</translation>
    </message>
</context>
<context>
    <name>data</name>
    <message>
        <location filename="../src/data/datafolders.cpp" line="+32"/>
        <source>The user&apos;s folders cannot be found: the home folder is not known.</source>
        <translation>Die Ordner des Benutzers sind nicht zu finden: der persönliche Ordner ist unbekannt.</translation>
    </message>
    <message>
        <location line="+23"/>
        <source>The folder %1 cannot be created.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>The environment variable HOME is not set. The program needs it to find the user&apos;s folders: set it to the user&apos;s home folder.</source>
        <translation>Die Umgebungsvariable HOME ist nicht gesetzt. Das Programm braucht sie, um die Ordner des Benutzers zu finden: Setzen Sie sie auf den Home-Ordner des Benutzers.</translation>
    </message>
</context>
<context>
    <name>data::UndoHistory</name>
    <message>
        <location filename="../src/data/undohistory.cpp" line="+208"/>
        <source>Nothing was undone, and the step was taken off the undo list.</source>
        <translation>Nichts wurde rückgängig gemacht, und der Schritt wurde aus der Rückgängig-Liste entfernt.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Nothing was redone, and the step was taken off the redo list.</source>
        <translation>Nichts wurde wiederhergestellt, und der Schritt wurde aus der Wiederherstellen-Liste entfernt.</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>Undone: insert of %1</source>
        <translation>Rückgängig gemacht: Einfügen von %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Redone: insert of %1</source>
        <translation>Wiederhergestellt: Einfügen von %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Undone: delete of %1</source>
        <translation>Rückgängig gemacht: Löschen von %1</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Redone: delete of %1</source>
        <translation>Wiederhergestellt: Löschen von %1</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Undone: %1 of %2</source>
        <translation>Rückgängig gemacht: %1 von %2</translation>
    </message>
    <message>
        <location line="+0"/>
        <source>Redone: %1 of %2</source>
        <translation>Wiederhergestellt: %1 von %2</translation>
    </message>
    <message>
        <location line="+50"/>
        <source>%1 is being changed by another user right now, so nothing was undone. Try again later.</source>
        <translation>%1 wird gerade von einem anderen Benutzer geändert, daher wurde nichts rückgängig gemacht. Versuchen Sie es später noch einmal.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>%1 is being changed by another user right now, so nothing was redone. Try again later.</source>
        <translation>%1 wird gerade von einem anderen Benutzer geändert, daher wurde nichts wiederhergestellt. Versuchen Sie es später noch einmal.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Another user has stored a row under the key of %1 since.</source>
        <translation>Ein anderer Benutzer hat inzwischen eine Zeile unter dem Schlüssel von %1 gespeichert.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Another user has added contacts to %1 since.</source>
        <translation>Ein anderer Benutzer hat %1 inzwischen Kontakte hinzugefügt.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>The address of %1 was deleted by another user.</source>
        <translation>Die Adresse von %1 wurde von einem anderen Benutzer gelöscht.</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>%1 was changed by another user since.</source>
        <translation>%1 wurde inzwischen von einem anderen Benutzer geändert.</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>%1 was deleted by another user.</source>
        <translation>%1 wurde von einem anderen Benutzer gelöscht.</translation>
    </message>
    <message>
        <location line="+76"/>
        <location line="+22"/>
        <source>address %1</source>
        <translation>Adresse %1</translation>
    </message>
    <message>
        <location line="-16"/>
        <source>contact %1 of %2</source>
        <translation>Kontakt %1 von %2</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>row %1 of %2</source>
        <translation>Zeile %1 von %2</translation>
    </message>
</context>
<context>
    <name>db</name>
    <message>
        <location filename="../src/db/locktable.cpp" line="+68"/>
        <source>The lock folder %1 holds %2, which is not a lock file: the database cannot be opened safely.</source>
        <translation>Der Sperrordner %1 enthält %2, das keine Sperrdatei ist: Die Datenbank kann nicht sicher geöffnet werden.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Another Firebird program has this database open and keeps its locks in %1, apart from the program&apos;s own in %2. Two lock folders on one database would damage it: close the other program first, then try again.</source>
        <translation>Ein anderes Firebird-Programm hat diese Datenbank geöffnet und führt seine Sperren in %1, getrennt von denen dieses Programms in %2. Zwei Sperrordner für eine Datenbank würden sie beschädigen: Schließen Sie zuerst das andere Programm und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <location line="+106"/>
        <source>The folder %1 cannot be created.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
    </message>
</context>
<context>
    <name>db::Query</name>
    <message>
        <location filename="../src/db/rowposting.cpp" line="+197"/>
        <source>The row %1 of %2</source>
        <translation>Die Zeile %1 der Tabelle %2</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>%1 was deleted by another user.</source>
        <translation>%1 wurde von einem anderen Benutzer gelöscht.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 was changed by another user since you read it, so it was not deleted. Refresh to see their version.</source>
        <translation>%1 wurde seit dem Lesen von einem anderen Benutzer geändert und deshalb nicht gelöscht. Aktualisieren Sie, um die geänderte Fassung zu sehen.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>%1 was changed by another user since you read it. Your input is kept; cancel and refresh to see their version.</source>
        <translation>%1 wurde seit dem Lesen von einem anderen Benutzer geändert. Ihre Eingabe bleibt erhalten; brechen Sie ab und aktualisieren Sie, um die geänderte Fassung zu sehen.</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>%1 is being changed by another user right now. Try again later.</source>
        <translation>%1 wird gerade von einem anderen Benutzer geändert. Versuchen Sie es später erneut.</translation>
    </message>
</context>
<context>
    <name>exchange</name>
    <message>
        <location filename="../src/exchange/csvreader.cpp" line="+189"/>
        <source>the record is longer than %1 MiB, the most a record may hold</source>
        <translation>der Datensatz ist länger als %1 MiB, das Höchste, was ein Datensatz fassen darf</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>a quoted field is never closed</source>
        <translation>ein Feld in Anführungszeichen wird nie geschlossen</translation>
    </message>
    <message>
        <location line="+15"/>
        <location line="+15"/>
        <location filename="../src/exchange/vcardreader.cpp" line="+79"/>
        <location line="+42"/>
        <source>not text: the file holds binary data</source>
        <translation>kein Text: die Datei enthält Binärdaten</translation>
    </message>
    <message>
        <location line="-7"/>
        <source>text after the closing quote of a field</source>
        <translation>Text nach dem schließenden Anführungszeichen eines Feldes</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>the record has more than %1 columns</source>
        <translation>der Datensatz hat mehr als %1 Spalten</translation>
    </message>
    <message>
        <location line="+62"/>
        <source>(ignore)</source>
        <translation>(ignorieren)</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>UID</source>
        <translation>UID</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Name prefix</source>
        <translation>Namenspräfix</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>E-mail</source>
        <translation>E-Mail</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Phone</source>
        <translation>Telefon</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Mobile phone</source>
        <translation>Mobiltelefon</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Birthday</source>
        <translation>Geburtstag</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Notes</source>
        <translation>Notizen</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Groups</source>
        <translation>Gruppen</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>the record has more than %1 contacts</source>
        <translation>der Datensatz hat mehr als %1 Kontakte</translation>
    </message>
    <message>
        <location filename="../src/exchange/exporter.cpp" line="+252"/>
        <source>Writing the file failed: %1</source>
        <translation>Das Schreiben der Datei ist fehlgeschlagen: %1</translation>
    </message>
    <message>
        <location filename="../src/exchange/importer.cpp" line="+337"/>
        <location filename="../src/exchange/importjob.cpp" line="+29"/>
        <source>line %1</source>
        <translation>Zeile %1</translation>
    </message>
    <message>
        <location filename="../src/exchange/vcardreader.cpp" line="-69"/>
        <source>(further properties)</source>
        <translation>(weitere Eigenschaften)</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>the line with its continuation lines is longer than %1 MiB, the most a line may hold</source>
        <translation>die Zeile ist mit ihren Fortsetzungszeilen länger als %1 MiB, das Höchste, was eine Zeile fassen darf</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>not a vCard line (no property name and colon)</source>
        <translation>keine vCard-Zeile (kein Eigenschaftsname und Doppelpunkt)</translation>
    </message>
    <message>
        <location line="+35"/>
        <source>expected BEGIN:VCARD</source>
        <translation>BEGIN:VCARD erwartet</translation>
    </message>
    <message>
        <location line="+17"/>
        <location line="+21"/>
        <source>the card that begins here has no END:VCARD</source>
        <translation>die hier beginnende Karte hat kein END:VCARD</translation>
    </message>
    <message>
        <location line="-17"/>
        <source>the card that begins here is longer than %1 MiB, the most a card may hold</source>
        <translation>die Karte, die hier beginnt, ist länger als %1 MiB, das Höchste, was eine Karte fassen darf</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>the card that begins here has more than %1 contacts</source>
        <translation>die Karte, die hier beginnt, hat mehr als %1 Kontakte</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>expected END:VCARD</source>
        <translation>END:VCARD erwartet</translation>
    </message>
    <message>
        <location filename="../src/exchange/importer.cpp" line="-292"/>
        <source>, %1 updated, %2 skipped; </source>
        <translation>, %1 aktualisiert, %2 übersprungen; </translation>
    </message>
    <message numerus="yes">
        <location line="-1"/>
        <source>%n addresses added</source>
        <translation>
            <numerusform>%n Adresse hinzugefügt</numerusform>
            <numerusform>%n Adressen hinzugefügt</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+4"/>
        <source>%n contacts added</source>
        <translation>
            <numerusform>%n Kontakt hinzugefügt</numerusform>
            <numerusform>%n Kontakte hinzugefügt</numerusform>
        </translation>
    </message>
    <message>
        <location line="+1"/>
        <source>, %1 already there, %2 skipped</source>
        <translation>, %1 bereits vorhanden, %2 übersprungen</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>; %1 values shortened</source>
        <translation>; %1 Werte gekürzt</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>; %1 values not carried</source>
        <translation>; %1 Werte nicht übernommen</translation>
    </message>
    <message>
        <location line="+7"/>
        <source>Skipped: %1</source>
        <translation>Übersprungen: %1</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Shortened: %1</source>
        <translation>Gekürzt: %1</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>(%1 more skipped or shortened not listed)</source>
        <translation>(%1 weitere übersprungene oder gekürzte Werte nicht aufgeführt)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Not carried: %1 (%2 times)</source>
        <translation>Nicht übernommen: %1 (%2-mal)</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>… and %1 more.</source>
        <translation>… und %1 weitere.</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>%1: %2 has %3 characters, the column takes %4</source>
        <translation>%1: %2 hat %3 Zeichen, die Spalte fasst %4</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+181"/>
        <source>%1: %2 cut to %3 characters</source>
        <translation>%1: %2 auf %3 Zeichen gekürzt</translation>
    </message>
    <message>
        <location line="-130"/>
        <source>%1: nothing to take (no name, address or contact)</source>
        <translation>%1: nichts zu übernehmen (kein Name, keine Adresse, kein Kontakt)</translation>
    </message>
    <message>
        <location line="+56"/>
        <source>%1, contact %2</source>
        <translation>%1, Kontakt %2</translation>
    </message>
    <message>
        <location line="+88"/>
        <source>%1: photo not taken: %2</source>
        <translation>%1: Foto nicht übernommen: %2</translation>
    </message>
    <message>
        <location filename="../src/exchange/importfile.cpp" line="+69"/>
        <location line="+11"/>
        <source>%1 is not a regular file; only a file can be imported</source>
        <translation>%1 ist keine gewöhnliche Datei; nur eine Datei kann importiert werden</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>%1 cannot be read: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <location line="+77"/>
        <source>Line %1 is not valid UTF-8, so the whole file is read as %2.</source>
        <translation>Zeile %1 ist kein gültiges UTF-8, daher wird die ganze Datei als %2 gelesen.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>Read as %1, as chosen.</source>
        <translation>Gelesen als %1, wie gewählt.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Read as %1, as its byte-order mark says.</source>
        <translation>Gelesen als %1, wie ihre Byte-Order-Markierung angibt.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Read as %1.</source>
        <translation>Gelesen als %1.</translation>
    </message>
    <message>
        <location filename="../src/exchange/linereader.cpp" line="+15"/>
        <source>the line is longer than %1 MiB, the most a line may hold</source>
        <translation>die Zeile ist länger als %1 MiB, das Höchste, was eine Zeile fassen darf</translation>
    </message>
    <message>
        <location filename="../src/exchange/photo.cpp" line="+22"/>
        <source>the photo is empty</source>
        <translation>das Foto ist leer</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>the photo has more than %1 MiB</source>
        <translation>das Foto hat mehr als %1 MiB</translation>
    </message>
    <message>
        <location line="+9"/>
        <location line="+12"/>
        <source>the photo is not a picture this program reads</source>
        <translation>das Foto ist kein Bild, das dieses Programm lesen kann</translation>
    </message>
    <message>
        <location line="-9"/>
        <source>the photo has %1 × %2 pixels, more than it may have</source>
        <translation>das Foto hat %1 × %2 Pixel, mehr als erlaubt</translation>
    </message>
    <message>
        <location line="+19"/>
        <source>the photo could not be stored: %1</source>
        <translation>das Foto konnte nicht gespeichert werden: %1</translation>
    </message>
</context>
<context>
    <name>platform</name>
    <message>
        <location filename="../src/platform/errorbox.cpp" line="+15"/>
        <location line="+8"/>
        <source>Error</source>
        <translation>Fehler</translation>
    </message>
    <message>
        <location line="+29"/>
        <source>Press OK to ignore the error and continue.
Press Abort to end the program at once.</source>
        <translation>Drücken Sie OK, um den Fehler zu übergehen und fortzufahren.
Drücken Sie Abbrechen, um das Programm sofort zu beenden.</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>The program cannot continue and will end now.</source>
        <translation>Das Programm kann nicht fortfahren und wird jetzt beendet.</translation>
    </message>
    <message>
        <location line="+21"/>
        <source>An unknown error occurred</source>
        <translation>Ein unbekannter Fehler ist aufgetreten</translation>
    </message>
</context>
<context>
    <name>platform::LoginDialog</name>
    <message>
        <location filename="../src/platform/logindialog.cpp" line="+15"/>
        <source>Log in to the database server</source>
        <translation>Am Datenbankserver anmelden</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The server refused the login for %1.</source>
        <translation>Der Server hat die Anmeldung für %1 abgelehnt.</translation>
    </message>
    <message>
        <location line="+5"/>
        <source>User:</source>
        <translation>Benutzer:</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Password:</source>
        <translation>Passwort:</translation>
    </message>
</context>
<context>
    <name>platform::ProgressWindow</name>
    <message>
        <location filename="../src/platform/progresswindow.cpp" line="+72"/>
        <source>%1 transferred</source>
        <translation>%1 übertragen</translation>
    </message>
</context>
<context>
    <name>platform::RestoreJournal</name>
    <message>
        <location filename="../src/platform/restorejournal.cpp" line="+96"/>
        <source>The restore note %1 names files other than the database %2, its time-stamped copy and its job script in its own folder. The note was ignored: nothing was renamed or deleted.</source>
        <translation>Die Wiederherstellungsnotiz %1 nennt andere Dateien als die Datenbank %2, ihre Kopie mit Zeitstempel und ihr Auftragsskript in ihrem eigenen Ordner. Die Notiz wurde nicht beachtet: Nichts wurde umbenannt oder gelöscht.</translation>
    </message>
</context>
<context>
    <name>widgets</name>
    <message>
        <location filename="../src/widgets/deleteconfirmation.cpp" line="+45"/>
        <source>Delete record?</source>
        <translation>Datensatz löschen?</translation>
    </message>
    <message>
        <location filename="../src/widgets/contactcheck.cpp" line="+41"/>
        <source>This e-mail address has no &quot;@&quot;.</source>
        <translation>Diese E-Mail-Adresse enthält kein &quot;@&quot;.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>This phone number contains letters.</source>
        <translation>Diese Telefonnummer enthält Buchstaben.</translation>
    </message>
</context>
<context>
    <name>widgets::ColumnChooser</name>
    <message>
        <location filename="../src/widgets/columnchooser.cpp" line="+107"/>
        <source>Columns</source>
        <translation>Spalten</translation>
    </message>
    <message>
        <location line="+16"/>
        <source>&amp;Reset to the designed columns</source>
        <translation>Auf die vorgesehenen Spalten &amp;zurücksetzen</translation>
    </message>
</context>
<context>
    <name>widgets::ContactKindDelegate</name>
    <message>
        <location filename="../src/widgets/contactkinds.cpp" line="+85"/>
        <source>Contact kind</source>
        <translation>Kontaktart</translation>
    </message>
</context>
<context>
    <name>widgets::ContactKinds</name>
    <message>
        <location line="-45"/>
        <source>Kind %1 (not in the list)</source>
        <translation>Art %1 (nicht in der Liste)</translation>
    </message>
    <message>
        <location line="+14"/>
        <source>(no kind)</source>
        <translation>(keine Art)</translation>
    </message>
</context>
<context>
    <name>widgets::DBGridModel</name>
    <message>
        <location filename="../src/widgets/dbgridmodel.cpp" line="+229"/>
        <source>The row being edited no longer exists.</source>
        <translation>Die bearbeitete Zeile gibt es nicht mehr.</translation>
    </message>
</context>
<context>
    <name>widgets::DBNavigator</name>
    <message>
        <location filename="../src/widgets/dbnavigator.cpp" line="+20"/>
        <source>First</source>
        <translation>Erster</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Prior</source>
        <translation>Vorheriger</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Next</source>
        <translation>Nächster</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Last</source>
        <translation>Letzter</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Insert</source>
        <translation>Einfügen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Edit</source>
        <translation>Bearbeiten</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Post</source>
        <translation>Speichern</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Cancel</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Refresh</source>
        <translation>Aktualisieren</translation>
    </message>
</context>
<context>
    <name>widgets::FindBar</name>
    <message>
        <location filename="../src/widgets/findbar.cpp" line="+27"/>
        <source>Find:</source>
        <translation>Suchen:</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Name, company, city, postcode, e-mail or phone</source>
        <translation>Name, Firma, Ort, Postleitzahl, E-Mail oder Telefon</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Starts with</source>
        <translation>Beginnt mit</translation>
    </message>
    <message>
        <location line="+1"/>
        <source>Contains</source>
        <translation>Enthält</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Starts with: fast on any number of addresses. Contains: also finds text inside words.</source>
        <translation>Beginnt mit: schnell bei beliebig vielen Adressen. Enthält: findet auch Text innerhalb von Wörtern.</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Previous match (Shift+F3)</source>
        <translation>Vorheriger Treffer (Shift+F3)</translation>
    </message>
    <message>
        <location line="+2"/>
        <source>Next match (F3)</source>
        <translation>Nächster Treffer (F3)</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Close the find bar and show every address (Escape)</source>
        <translation>Suchleiste schließen und alle Adressen anzeigen (Escape)</translation>
    </message>
    <message>
        <location line="+52"/>
        <source>Searching…</source>
        <translation>Suche läuft…</translation>
    </message>
</context>
</TS>
