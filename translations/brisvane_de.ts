<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>TBVFormMain</name>
    <message>
        <location filename="../src/app/quorinbaremainunit.cpp" line="+155"/>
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
    <name>data</name>
    <message>
        <location filename="../src/data/datafolders.cpp" line="+28"/>
        <source>The user&apos;s folders cannot be found: the home folder is not known.</source>
        <translation>Die Ordner des Benutzers sind nicht zu finden: der persönliche Ordner ist unbekannt.</translation>
    </message>
    <message>
        <location line="+9"/>
        <source>The folder %1 cannot be created.</source>
        <translation>Der Ordner %1 kann nicht angelegt werden.</translation>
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
    <name>widgets</name>
    <message>
        <location filename="../src/widgets/deleteconfirmation.cpp" line="+20"/>
        <source>Delete record?</source>
        <translation>Datensatz löschen?</translation>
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
</TS>
