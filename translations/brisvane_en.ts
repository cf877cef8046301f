<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en">
<context>
    <name>BirthdaysDialog</name>
    <message numerus="yes">
        <location filename="../src/app/birthdaysdialog.cpp" line="+48"/>
        <source>%n day(s)</source>
        <translation>
            <numerusform>%n day</numerusform>
            <numerusform>%n days</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+9"/>
        <source>%n birthday(s) in the next 30 days:</source>
        <translation>
            <numerusform>%n birthday in the next 30 days:</numerusform>
            <numerusform>%n birthdays in the next 30 days:</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message numerus="yes">
        <location filename="../src/app/commandline.cpp" line="+186"/>
        <source>%n addresses written to %1.</source>
        <translation>
            <numerusform>%n address written to %1.</numerusform>
            <numerusform>%n addresses written to %1.</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+16"/>
        <source>%n addresses printed to %1.</source>
        <translation>
            <numerusform>%n address printed to %1.</numerusform>
            <numerusform>%n addresses printed to %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>ExchangeCommands</name>
    <message numerus="yes">
        <location filename="../src/app/exchangecommands.cpp" line="+223"/>
        <source>%n addresses written to %1 as %2.</source>
        <translation>
            <numerusform>%n address written to %1 as %2.</numerusform>
            <numerusform>%n addresses written to %1 as %2.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>PrintCommands</name>
    <message numerus="yes">
        <location filename="../src/app/printcommands.cpp" line="+152"/>
        <source>%n address(es) written to %1.</source>
        <translation>
            <numerusform>%n address written to %1.</numerusform>
            <numerusform>%n addresses written to %1.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RecordForm</name>
    <message numerus="yes">
        <location filename="../src/app/recordform.cpp" line="+141"/>
        <location line="+165"/>
        <source>Limit of %n character(s) reached</source>
        <translation>
            <numerusform>Limit of %n character reached</numerusform>
            <numerusform>Limit of %n characters reached</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>RecordFormCommands</name>
    <message numerus="yes">
        <location filename="../src/app/recordformcommands.cpp" line="+220"/>
        <source>Delete %1 and its %n contacts?</source>
        <translation>
            <numerusform>Delete %1 and its %n contact?</numerusform>
            <numerusform>Delete %1 and its %n contacts?</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>Sync</name>
    <message numerus="yes">
        <location filename="../src/sync/syncengine.cpp" line="+397"/>
        <source>%1 received, %2 sent, %3 deleted, %n conflict(s).</source>
        <translation>
            <numerusform>%1 received, %2 sent, %3 deleted, %n conflict.</numerusform>
            <numerusform>%1 received, %2 sent, %3 deleted, %n conflicts.</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncCommands</name>
    <message numerus="yes">
        <location filename="../src/app/synccommands.cpp" line="+263"/>
        <source>%n conflict(s)</source>
        <translation>
            <numerusform>%n conflict</numerusform>
            <numerusform>%n conflicts</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>SyncFields</name>
    <message numerus="yes">
        <location filename="../src/sync/recordmerge.cpp" line="+52"/>
        <source>(photo, %n bytes)</source>
        <translation>
            <numerusform>(photo, %n byte)</numerusform>
            <numerusform>(photo, %n bytes)</numerusform>
        </translation>
    </message>
</context>
<context>
    <name>exchange</name>
    <message numerus="yes">
        <location filename="../src/exchange/importer.cpp" line="+44"/>
        <source>%n addresses added</source>
        <translation>
            <numerusform>%n address added</numerusform>
            <numerusform>%n addresses added</numerusform>
        </translation>
    </message>
    <message numerus="yes">
        <location line="+4"/>
        <source>%n contacts added</source>
        <translation>
            <numerusform>%n contact added</numerusform>
            <numerusform>%n contacts added</numerusform>
        </translation>
    </message>
</context>
</TS>
