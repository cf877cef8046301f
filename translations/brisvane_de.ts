<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>CommandLine</name>
    <message>
        <location filename="../src/app/commandline.cpp" line="+78"/>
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
        <source>Uses the database &lt;database&gt; for this run instead of the configured one: a file, or a server database as host[/port]:path.</source>
        <translation>Verwendet für diesen Aufruf die Datenbank &lt;database&gt; statt der eingestellten: eine Datei oder eine Serverdatenbank als host[/port]:pfad.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The Brisvane address book. Without options it opens its window.</source>
        <translation>Das Adressbuch Brisvane. Ohne Optionen öffnet es sein Fenster.</translation>
    </message>
    <message>
        <location line="+11"/>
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
        <source>brisvane: %1 cannot be read: %2
</source>
        <translation type="vanished">brisvane: %1 kann nicht gelesen werden: %2
</translation>
    </message>
    <message>
        <location line="+13"/>
        <source>Importing</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <location line="+45"/>
        <source>give either --export or --import</source>
        <translation>geben Sie entweder --export oder --import an</translation>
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
        <source>Try &quot;brisvane --help&quot;.
</source>
        <translation>Weitere Informationen mit &quot;brisvane --help&quot;.
</translation>
    </message>
    <message>
        <location line="+33"/>
        <source>brisvane: --format, --shorten and file names belong to --export or --import.
</source>
        <translation>brisvane: --format, --shorten und Dateinamen gehören zu --export oder --import.
</translation>
    </message>
</context>
<context>
    <name>ExchangeCommands</name>
    <message>
        <location filename="../src/app/exchangecommands.cpp" line="+52"/>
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
        <location line="+3"/>
        <source>Export addresses</source>
        <translation>Adressen exportieren</translation>
    </message>
    <message>
        <location line="+12"/>
        <location line="+116"/>
        <source>Import addresses</source>
        <translation>Adressen importieren</translation>
    </message>
    <message>
        <location line="-115"/>
        <source>Contacts (*.vcf *.vcard *.csv *.txt);;All files (*)</source>
        <translation>Kontakte (*.vcf *.vcard *.csv *.txt);;Alle Dateien (*)</translation>
    </message>
    <message>
        <source>%1 cannot be read: %2</source>
        <translation type="vanished">%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <location line="+13"/>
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
    <message numerus="yes">
        <location line="+9"/>
        <source>%n addresses written to %1.</source>
        <translation>
            <numerusform>%n Adresse in %1 geschrieben.</numerusform>
            <numerusform>%n Adressen in %1 geschrieben.</numerusform>
        </translation>
    </message>
    <message>
        <location line="+17"/>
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
        <location line="+14"/>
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
        <location line="+6"/>
        <source>Import</source>
        <translation>Importieren</translation>
    </message>
    <message>
        <location line="+44"/>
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
        <location line="+29"/>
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
        <location line="+13"/>
        <source>Addresses the import adds: %1. Existing addresses it updates: none.</source>
        <translation>Adressen, die der Import hinzufügt: %1. Vorhandene Adressen, die er aktualisiert: keine.</translation>
    </message>
    <message>
        <location line="+4"/>
        <source>Addresses the import adds: %1. Existing addresses it updates, only in the columns the file holds: %2</source>
        <translation>Adressen, die der Import hinzufügt: %1. Vorhandene Adressen, die er aktualisiert, nur in den Spalten, die die Datei enthält: %2</translation>
    </message>
    <message>
        <source>The import adds %1 addresses and updates none.</source>
        <translation type="vanished">Der Import fügt %1 Adressen hinzu und aktualisiert keine.</translation>
    </message>
    <message>
        <source>The import adds %1 addresses and updates %2 existing ones, only in the columns the file holds:</source>
        <translation type="vanished">Der Import fügt %1 Adressen hinzu und aktualisiert %2 vorhandene, nur in den Spalten, die die Datei enthält:</translation>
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
    <name>FindCommands</name>
    <message>
        <location filename="../src/app/findcommands.cpp" line="+51"/>
        <source>&amp;Find…</source>
        <translation>&amp;Suchen…</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Find &amp;Next</source>
        <translation>&amp;Weitersuchen</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Find &amp;Previous</source>
        <translation>&amp;Rückwärts suchen</translation>
    </message>
    <message>
        <location line="+3"/>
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
        <location line="+70"/>
        <source>The search is still running. Export again when it has found everything.</source>
        <translation>Die Suche läuft noch. Exportieren Sie erneut, wenn sie alles gefunden hat.</translation>
    </message>
    <message>
        <location line="+108"/>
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
    <name>RecordForm</name>
    <message>
        <location filename="../src/app/recordform.cpp" line="+37"/>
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
        <source>Address line &amp;1</source>
        <translation>Adresszeile &amp;1</translation>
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
        <source>Loo&amp;kup</source>
        <translation>Such&amp;begriff</translation>
    </message>
    <message>
        <location line="+20"/>
        <source>New address</source>
        <translation>Neue Adresse</translation>
    </message>
    <message>
        <location line="+0"/>
        <location line="+12"/>
        <location line="+1"/>
        <source>Address</source>
        <translation>Adresse</translation>
    </message>
    <message>
        <location line="-6"/>
        <source>Message</source>
        <translation>Meldung</translation>
    </message>
    <message>
        <location line="+8"/>
        <location line="+3"/>
        <source>Key</source>
        <translation>Schlüssel</translation>
    </message>
    <message>
        <location line="+24"/>
        <source>Note on %1</source>
        <translation>Hinweis zu %1</translation>
    </message>
    <message numerus="yes">
        <location line="+16"/>
        <location line="+116"/>
        <source>Limit of %n character(s) reached</source>
        <translation>
            <numerusform>Höchstlänge von %n Zeichen erreicht</numerusform>
            <numerusform>Höchstlänge von %n Zeichen erreicht</numerusform>
        </translation>
    </message>
    <message>
        <location line="-113"/>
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
        <location line="+19"/>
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
        <location line="+72"/>
        <source>(assigned when saved)</source>
        <translation>(wird beim Speichern vergeben)</translation>
    </message>
    <message>
        <location line="+95"/>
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
</context>
<context>
    <name>RecordFormCommands</name>
    <message>
        <location filename="../src/app/recordformcommands.cpp" line="+76"/>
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
        <location line="+1"/>
        <source>Connection parameters</source>
        <translation>Verbindungsparameter</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>Addresses and contacts</source>
        <translation>Adressen und Kontakte</translation>
    </message>
    <message>
        <location line="+1"/>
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
        <location line="+45"/>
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
        <location line="+10"/>
        <source>&amp;Refresh</source>
        <translation>&amp;Aktualisieren</translation>
    </message>
    <message>
        <location line="+12"/>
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
    <name>TBVFormMain</name>
    <message>
        <location filename="../src/app/quorinbaremainunit.cpp" line="+162"/>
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
        <location filename="../src/data/quorinbrmaindata.cpp" line="+319"/>
        <source>The database %1 does not exist, and nothing was created. Check the name, or start the program without --export and --import to create a new one.</source>
        <translation>Die Datenbank %1 existiert nicht, und es wurde nichts angelegt. Prüfen Sie den Namen, oder starten Sie das Programm ohne --export und --import, um eine neue anzulegen.</translation>
    </message>
    <message>
        <location line="+39"/>
        <source>Another user added a contact to this address since you read it, so nothing was deleted. Its contacts are shown as they are now.</source>
        <translation>Ein anderer Benutzer hat dieser Adresse seit dem Lesen einen Kontakt hinzugefügt, daher wurde nichts gelöscht. Die Kontakte werden jetzt im aktuellen Stand angezeigt.</translation>
    </message>
    <message>
        <location line="+115"/>
        <source>The database %1 does not exist on the server. It is not created automatically: to create it with the program&apos;s schema and demo data, choose &quot;Create Database on Server...&quot; in the File menu.</source>
        <translation>Die Datenbank %1 existiert auf dem Server nicht. Sie wird nicht automatisch angelegt: Um sie mit dem Schema und den Beispieldaten des Programms anzulegen, wählen Sie &quot;Datenbank auf dem Server anlegen...&quot; im Menü &quot;Datei&quot;.</translation>
    </message>
</context>
<context>
    <name>backup::ServerBackupRestore</name>
    <message>
        <location filename="../src/backup/servicereply.cpp" line="+39"/>
        <source>The server&apos;s service manager sent a reply that ends in the middle of an item.</source>
        <translation>Der Dienstmanager des Servers hat eine Antwort gesendet, die mitten in einem Eintrag endet.</translation>
    </message>
    <message>
        <location line="+44"/>
        <source>The server&apos;s service manager sent an unknown reply (%1).</source>
        <translation>Der Dienstmanager des Servers hat eine unbekannte Antwort gesendet (%1).</translation>
    </message>
    <message>
        <location filename="../src/backup/servicejob.cpp" line="+423"/>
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
        <location line="-134"/>
        <source>The restore of %1 from %2 failed:
%3</source>
        <translation>Die Wiederherstellung von %1 aus %2 ist fehlgeschlagen:
%3</translation>
    </message>
    <message>
        <location line="-200"/>
        <source>gbak on the server ended before the restore was complete; its last line was: %1</source>
        <translation>gbak auf dem Server endete, bevor die Wiederherstellung vollständig war; seine letzte Zeile war: %1</translation>
    </message>
    <message>
        <location line="+90"/>
        <source>unknown error</source>
        <translation>unbekannter Fehler</translation>
    </message>
    <message>
        <location line="+59"/>
        <source>Checking the backup file: restoring it as %1 on the server.</source>
        <translation>Die Sicherungsdatei wird geprüft: Sie wird auf dem Server als %1 wiederhergestellt.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>The backup file %1 cannot be restored:
%2
The database %3 was not changed.</source>
        <translation>Die Sicherungsdatei %1 kann nicht wiederhergestellt werden:
%2
Die Datenbank %3 wurde nicht verändert.</translation>
    </message>
    <message>
        <location line="+8"/>
        <source>The scratch database %1 on the server could not be removed.</source>
        <translation>Die Prüfdatenbank %1 auf dem Server konnte nicht entfernt werden.</translation>
    </message>
    <message>
        <location line="+8"/>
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
        <location line="+125"/>
        <source>The backup into %1 (on this computer) is complete.</source>
        <translation>Die Sicherung in %1 (auf diesem Computer) ist abgeschlossen.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>The backup into %1 (on the server) is complete.</source>
        <translation>Die Sicherung nach %1 (auf dem Server) ist abgeschlossen.</translation>
    </message>
    <message>
        <location line="-152"/>
        <source>The database %1 is restored from %2 and online.</source>
        <translation>Die Datenbank %1 ist aus %2 wiederhergestellt und online.</translation>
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
    <name>db</name>
    <message>
        <location filename="../src/db/locktable.cpp" line="+64"/>
        <source>The lock folder %1 holds %2, which is not a lock file: the database cannot be opened safely.</source>
        <translation>Der Sperrordner %1 enthält %2, das keine Sperrdatei ist: Die Datenbank kann nicht sicher geöffnet werden.</translation>
    </message>
    <message>
        <location line="+6"/>
        <source>Another Firebird program has this database open and keeps its locks in %1, apart from the program&apos;s own in %2. Two lock folders on one database would damage it: close the other program first, then try again.</source>
        <translation>Ein anderes Firebird-Programm hat diese Datenbank geöffnet und führt seine Sperren in %1, getrennt von denen dieses Programms in %2. Zwei Sperrordner für eine Datenbank würden sie beschädigen: Schließen Sie zuerst das andere Programm und versuchen Sie es dann erneut.</translation>
    </message>
    <message>
        <location line="+75"/>
        <source>The folder %1 cannot be created.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
    </message>
</context>
<context>
    <name>db::Query</name>
    <message>
        <location filename="../src/db/query.cpp" line="+1238"/>
        <source>The row %1 of %2</source>
        <translation>Die Zeile %1 der Tabelle %2</translation>
    </message>
    <message>
        <location line="+12"/>
        <source>%1 was deleted by another user.</source>
        <translation>%1 wurde von einem anderen Benutzer gelöscht.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 was changed by another user since you read it, so it was not deleted. Refresh to see their version.</source>
        <translation>%1 wurde seit dem Lesen von einem anderen Benutzer geändert und deshalb nicht gelöscht. Aktualisieren Sie, um die geänderte Fassung zu sehen.</translation>
    </message>
    <message>
        <location line="+3"/>
        <source>%1 was changed by another user since you read it. Your input is kept; cancel and refresh to see their version.</source>
        <translation>%1 wurde seit dem Lesen von einem anderen Benutzer geändert. Ihre Eingabe bleibt erhalten; brechen Sie ab und aktualisieren Sie, um die geänderte Fassung zu sehen.</translation>
    </message>
    <message>
        <location line="+15"/>
        <source>%1 is being changed by another user right now. Try again later.</source>
        <translation>%1 wird gerade von einem anderen Benutzer geändert. Versuchen Sie es später erneut.</translation>
    </message>
</context>
<context>
    <name>exchange</name>
    <message>
        <location filename="../src/exchange/csvreader.cpp" line="+182"/>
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
        <location filename="../src/exchange/vcardreader.cpp" line="+114"/>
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
        <location line="+41"/>
        <source>the record has more than %1 contacts</source>
        <translation>der Datensatz hat mehr als %1 Kontakte</translation>
    </message>
    <message>
        <location filename="../src/exchange/exporter.cpp" line="+222"/>
        <source>Writing the file failed: %1</source>
        <translation>Das Schreiben der Datei ist fehlgeschlagen: %1</translation>
    </message>
    <message>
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
        <location filename="../src/exchange/importer.cpp" line="+41"/>
        <source>%1 addresses added, %2 updated, %3 skipped; %4 contacts added, %5 already there, %6 skipped</source>
        <translation>%1 Adressen hinzugefügt, %2 aktualisiert, %3 übersprungen; %4 Kontakte hinzugefügt, %5 bereits vorhanden, %6 übersprungen</translation>
    </message>
    <message>
        <location line="+10"/>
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
        <location line="+44"/>
        <source>%1: %2 has %3 characters, the column takes %4</source>
        <translation>%1: %2 hat %3 Zeichen, die Spalte fasst %4</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>%1: %2 cut to %3 characters</source>
        <translation>%1: %2 auf %3 Zeichen gekürzt</translation>
    </message>
    <message>
        <location line="+51"/>
        <source>%1: nothing to take (no name, address or contact)</source>
        <translation>%1: nichts zu übernehmen (kein Name, keine Adresse, kein Kontakt)</translation>
    </message>
    <message>
        <location line="+61"/>
        <source>%1, contact %2</source>
        <translation>%1, Kontakt %2</translation>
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
        <location line="+12"/>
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
