<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="de">
<context>
    <name>Desktop</name>
    <message>
        <source>GIO nennt keinen Grund</source>
        <translation>GIO gives no reason</translation>
    </message>
    <message>
        <source>Für diesen Dateityp ist kein Programm eingerichtet</source>
        <translation>No program is set up for this file type</translation>
    </message>
    <message>
        <source>
(und %1 weitere)</source>
        <translation>
(and %1 more)</translation>
    </message>
    <message>
        <source>Der Pfad des Programms ist kein UTF-8: </source>
        <translation>The program&apos;s path is not UTF-8: </translation>
    </message>
    <message>
        <source>Die Shell hat keinen Browser gestartet</source>
        <translation>The shell did not start a browser</translation>
    </message>
    <message>
        <source>Die Shell hat das Eigenschaften-Fenster abgelehnt</source>
        <translation>The shell refused the properties window</translation>
    </message>
    <message>
        <source>Der Explorer lässt sich nicht starten</source>
        <translation>Explorer cannot be started</translation>
    </message>
    <message>
        <source>Der Eintrag in der Registrierung kann nicht geändert werden (fehlende Rechte?)</source>
        <translation>The registry entry cannot be changed (missing rights?)</translation>
    </message>
    <message>
        <source>Der Ordner kann nicht angelegt werden</source>
        <translation>The folder cannot be created</translation>
    </message>
    <message>
        <source>%1
Auch andere Benutzer dürfen dort schreiben.</source>
        <translation>%1
Other users may write there too.</translation>
    </message>
    <message>
        <source>%1
gehört dem Benutzer „%2“.</source>
        <translation>%1
belongs to the user “%2”.</translation>
    </message>
    <message>
        <source>%1
lässt sich nicht prüfen: %2</source>
        <translation>%1
cannot be checked: %2</translation>
    </message>
    <message>
        <source>Es ist kein Webbrowser eingerichtet</source>
        <translation>No web browser is set up</translation>
    </message>
    <message>
        <source>Es ist kein Programm eingerichtet, das Ordner zeigt</source>
        <translation>No program that shows folders is set up</translation>
    </message>
    <message>
        <source>Der Pfad nennt keinen Ordner: </source>
        <translation>The path names no folder: </translation>
    </message>
    <message>
        <source>Es antwortet kein Dateimanager, und der Ordner %1 lässt sich nicht öffnen: %2</source>
        <translation>No file manager answers, and the folder %1 cannot be opened: %2</translation>
    </message>
</context>
<context>
    <name>FileActions</name>
    <message>
        <source>Gelöschte Streams können nicht wieder
hergestellt werden, landen also nicht im
Papierkorb!

Sollen die Streams wirklich gelöscht werden?</source>
        <translation>Deleted streams cannot be restored;
they do not go to the
recycle bin!

Do you really want to delete the streams?</translation>
    </message>
    <message>
        <source>Dateien können nicht immer in den Papierkorb
gelöscht werden, sind also ggf. nicht wieder
herzustellen!

Sollen die Dateien wirklich gelöscht werden?</source>
        <translation>Files cannot always be moved to the recycle bin,
so they may not be
restorable!

Do you really want to delete the files?</translation>
    </message>
    <message>
        <source>Dateien entfernen</source>
        <translation>Removing files</translation>
    </message>
    <message>
        <source>Die markierten Dateien konnten nicht gelöscht werden!</source>
        <translation>The selected files could not be deleted!</translation>
    </message>
    <message>
        <source>Der Stream Zone.Identifier konnte bei diesen Dateien nicht entfernt werden:</source>
        <translation>The Zone.Identifier stream could not be removed from these files:</translation>
    </message>
    <message>
        <source>Explorer</source>
        <translation>Explorer</translation>
    </message>
    <message>
        <source>Öffnen mit Standard-Anwendung</source>
        <translation>Open with default application</translation>
    </message>
    <message>
        <source>Eigenschaften</source>
        <translation>Properties</translation>
    </message>
    <message>
        <source>Alle markieren</source>
        <translation>Select all</translation>
    </message>
    <message>
        <source>Dateien löschen</source>
        <translation>Delete files</translation>
    </message>
    <message>
        <source>
(und %1 weitere)</source>
        <translation>
(and %1 more)</translation>
    </message>
    <message>
        <source>Die Datei lässt sich nicht öffnen: </source>
        <translation>The file cannot be opened: </translation>
    </message>
    <message>
        <source>Die Eigenschaften können nicht angezeigt werden.
</source>
        <translation>The properties cannot be shown.
</translation>
    </message>
    <message>
        <source>Die Datei kann nicht im Dateimanager gezeigt werden.
</source>
        <translation>The file cannot be shown in the file manager.
</translation>
    </message>
    <message>
        <source>Keiner der markierten Einträge trägt einen Stream Zone.Identifier.</source>
        <translation>None of the selected entries carries a Zone.Identifier stream.</translation>
    </message>
    <message>
        <source>Zone.Identifier entfernt: %1, nicht entfernt: %2</source>
        <translation>Zone.Identifier removed: %1, not removed: %2</translation>
    </message>
    <message>
        <source>Zone Identifier entfernen</source>
        <translation>Remove Zone Identifier</translation>
    </message>
    <message>
        <source>Die Streams Zone.Identifier werden entfernt …</source>
        <translation>Removing the Zone.Identifier streams …</translation>
    </message>
    <message>
        <source>Die Dateien werden in den Papierkorb verschoben …</source>
        <translation>Moving the files to the trash …</translation>
    </message>
    <message>
        <source>Zone Identifier &amp;entfernen</source>
        <translation>&amp;Remove Zone Identifier</translation>
    </message>
    <message>
        <source>Dieser Eintrag liegt in einem Abbild oder auf einem Gerät, das direkt gelesen wird; kein Programm kann ihn dort öffnen.
Seine Streams zeigt und speichert der untere Teil des Fensters.</source>
        <translation>This entry lies in an image or on a device that is read directly; no program can open it there.
The lower part of the window shows and saves its streams.</translation>
    </message>
</context>
<context>
    <name>OriginView</name>
    <message>
        <source>nicht angegeben</source>
        <translation>not given</translation>
    </message>
    <message>
        <source>Herkunft der Datei</source>
        <translation>Origin of the file</translation>
    </message>
    <message>
        <source>Zone</source>
        <translation>Zone</translation>
    </message>
    <message>
        <source>Heruntergeladen von</source>
        <translation>Downloaded from</translation>
    </message>
    <message>
        <source>Verweisende Seite</source>
        <translation>Referring page</translation>
    </message>
</context>
<context>
    <name>ResultExport</name>
    <message>
        <source>CSV für Tabellenkalkulationen (*.csv)</source>
        <translation>CSV for spreadsheets (*.csv)</translation>
    </message>
    <message>
        <source>Ergebnisse exportieren</source>
        <translation>Export results</translation>
    </message>
    <message>
        <source>Die Ergebnisse konnten nicht exportiert werden:
</source>
        <translation>The results could not be exported:
</translation>
    </message>
    <message>
        <source>Die Ergebnisse werden exportiert …</source>
        <translation>Exporting the results …</translation>
    </message>
</context>
<context>
    <name>ResultModel</name>
    <message>
        <source>Dateien</source>
        <translation>Files</translation>
    </message>
    <message>
        <source>Dateien %1</source>
        <translation>Files %1</translation>
    </message>
    <message>
        <source>Datum</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>Größe</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>Attribute</source>
        <translation>Attributes</translation>
    </message>
    <message>
        <source>Alternate Data Stream</source>
        <translation>Alternate Data Stream</translation>
    </message>
    <message>
        <source>unbekannt</source>
        <translation>unknown</translation>
    </message>
</context>
<context>
    <name>SaveFileDialog</name>
    <message>
        <source>Suchen in:</source>
        <translation>Look in:</translation>
    </message>
    <message>
        <source>Dateiname:</source>
        <translation>File name:</translation>
    </message>
    <message>
        <source>Dateityp:</source>
        <translation>File type:</translation>
    </message>
    <message>
        <source>&amp;Speichern</source>
        <translation>&amp;Save</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Die Datei
</source>
        <translation>The file
</translation>
    </message>
    <message>
        <source>
gibt es schon.

Soll sie ersetzt werden?</source>
        <translation>
exists already.

Do you want to replace it?</translation>
    </message>
    <message>
        <source>Dorthin kann nicht gespeichert werden:
%1
%2</source>
        <translation>Cannot save there:
%1
%2</translation>
    </message>
</context>
<context>
    <name>SearchRun</name>
    <message>
        <source>Dies ist kein Laufwerk mit NTFS</source>
        <translation>This is not a drive with NTFS</translation>
    </message>
    <message>
        <source>Ordner kann nicht gelesen werden: </source>
        <translation>Folder cannot be read: </translation>
    </message>
    <message>
        <source>Die abgebrochene Suche wartet noch auf das Dateisystem.
Eine neue Suche ist möglich, sobald sie beendet ist.</source>
        <translation>The cancelled search is still waiting for the file system.
A new search is possible as soon as it has ended.</translation>
    </message>
</context>
<context>
    <name>ShellTree</name>
    <message>
        <source>Laufwerk</source>
        <translation>Drive</translation>
    </message>
    <message>
        <source>Ordner</source>
        <translation>Folder</translation>
    </message>
    <message>
        <source>Datei</source>
        <translation>File</translation>
    </message>
    <message>
        <source>Die Ordner Auswahl für die Suche</source>
        <translation>The choice of folder for the search</translation>
    </message>
</context>
<context>
    <name>StreamMenu</name>
    <message>
        <source>Stream speichern unter …</source>
        <translation>Save stream as …</translation>
    </message>
    <message>
        <source>Stream löschen</source>
        <translation>Delete stream</translation>
    </message>
    <message>
        <source>Stream speichern unter</source>
        <translation>Save stream as</translation>
    </message>
    <message>
        <source>Alle Dateien (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Der Stream
%1
konnte nicht gespeichert werden:
%2</source>
        <translation>The stream
%1
could not be saved:
%2</translation>
    </message>
    <message>
        <source>Der Stream „%1“ von
%2
wird gelöscht. Gelöschte Streams können nicht wieder
hergestellt werden, landen also nicht im
Papierkorb!

Soll der Stream wirklich gelöscht werden?</source>
        <translation>The stream “%1” of
%2
will be deleted. Deleted streams cannot be restored;
they do not go to the
recycle bin!

Do you really want to delete the stream?</translation>
    </message>
    <message>
        <source>Der Stream
%1
konnte nicht gelöscht werden:
%2</source>
        <translation>The stream
%1
could not be deleted:
%2</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>Info über</source>
        <translation>About</translation>
    </message>
    <message>
        <source>Name des Produkts</source>
        <translation>Product name</translation>
    </message>
    <message>
        <source>Viel Freude mit qen ADS! Es findet Alternate Data Streams, zeigt ihren Inhalt und entfernt die Zone.Identifier-Streams heruntergeladener Dateien.

qen ADS ist kostenlos. Neues von seinen Entwicklern und die neueste Version gibt es unter %1.</source>
        <translation>Enjoy qen ADS! It finds alternate data streams, shows their content and removes the Zone.Identifier streams of downloaded files.

qen ADS is free. News from its developers and the latest version are at %1.</translation>
    </message>
    <message>
        <source>ok</source>
        <translation>OK</translation>
    </message>
</context>
<context>
    <name>TFormProgress</name>
    <message>
        <source> Alternate Data Streams suche</source>
        <translation> Alternate Data Streams search</translation>
    </message>
    <message>
        <source>Alternate Data Streams suche</source>
        <translation>Alternate Data Streams search</translation>
    </message>
    <message>
        <source>Sie können die Suche vorzeitig abbrechen.

Die Ergebnisse gehen dadurch nicht verloren, 
sind aber unvollständig.</source>
        <translation>You can stop the search early.

The results found so far are kept, 
but they are incomplete.</translation>
    </message>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>Ordner</source>
        <translation>Folder</translation>
    </message>
</context>
<context>
    <name>TMessageForm</name>
    <message>
        <source>Warnung !</source>
        <translation>Warning!</translation>
    </message>
    <message>
        <source>Fehler !</source>
        <translation>Error!</translation>
    </message>
    <message>
        <source>Information</source>
        <translation>Information</translation>
    </message>
    <message>
        <source>Bitte bestätigen Sie</source>
        <translation>Please confirm</translation>
    </message>
    <message>
        <source>Wichtiger Hinweis!</source>
        <translation>Important notice!</translation>
    </message>
    <message>
        <source>&amp;Ja</source>
        <translation>&amp;Yes</translation>
    </message>
    <message>
        <source>&amp;Nein</source>
        <translation>&amp;No</translation>
    </message>
    <message>
        <source>&amp;ok</source>
        <translation>&amp;OK</translation>
    </message>
    <message>
        <source>&amp;Abbrechen</source>
        <translation>&amp;Cancel</translation>
    </message>
    <message>
        <source>A&amp;bbruch</source>
        <translation>&amp;Abort</translation>
    </message>
    <message>
        <source>&amp;Wiederholen</source>
        <translation>&amp;Retry</translation>
    </message>
    <message>
        <source>&amp;Ignorieren</source>
        <translation>&amp;Ignore</translation>
    </message>
    <message>
        <source>Alle</source>
        <translation>All</translation>
    </message>
    <message>
        <source>Nicht alle</source>
        <translation>No to all</translation>
    </message>
    <message>
        <source>Ja für alle</source>
        <translation>Yes to all</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Bitte warten  </source>
        <translation>Please wait  </translation>
    </message>
</context>
<context>
    <name>TfrmQuarvent</name>
    <message>
        <source>qen ADS  Version  %1  –  Alternate Data Streams finden</source>
        <translation>qen ADS  Version  %1  –  Find Alternate Data Streams</translation>
    </message>
    <message>
        <source>Die Suche wurde durch einen Fehler beendet:
</source>
        <translation>The search was ended by an error:
</translation>
    </message>
    <message>
        <source>Keine Treffer</source>
        <translation>No hits</translation>
    </message>
    <message>
        <source>Dateien und Ordner</source>
        <translation>Files and folders</translation>
    </message>
    <message>
        <source>Der Eintrag im Ordner-Menü kann nicht geändert werden.
</source>
        <translation>The entry in the folder menu cannot be changed.
</translation>
    </message>
    <message>
        <source>Die Webadresse lässt sich nicht öffnen: %1
%2</source>
        <translation>The web address cannot be opened: %1
%2</translation>
    </message>
    <message>
        <source>Programm</source>
        <translation>Program</translation>
    </message>
    <message>
        <source>In Explorer Menü einbinden</source>
        <translation>Add to Explorer menu</translation>
    </message>
    <message>
        <source>Ordner erweitern, wenn selektiert </source>
        <translation>Expand folder when selected </translation>
    </message>
    <message>
        <source>Den aktuellen Order erweitern</source>
        <translation>Expand the current folder</translation>
    </message>
    <message>
        <source>Ordner und Dateien anzeigen</source>
        <translation>Show folders and files</translation>
    </message>
    <message>
        <source>Datein in der Ordneransicht anzeigen</source>
        <translation>Show files in the folder view</translation>
    </message>
    <message>
        <source>Begleitdateien einbeziehen</source>
        <translation>Include sidecar files</translation>
    </message>
    <message>
        <source>Dateien NAME:Zone.Identifier, die Windows (WSL) neben NAME legt, bei der nächsten Suche als Stream von NAME zeigen</source>
        <translation>Show files NAME:Zone.Identifier that Windows (WSL) puts beside NAME as a stream of NAME in the next search</translation>
    </message>
    <message>
        <source>Ergebnisse exportieren …</source>
        <translation>Export results …</translation>
    </message>
    <message>
        <source>Die Liste, wie sie sortiert ist, als CSV oder JSON Lines speichern</source>
        <translation>Save the list, sorted as shown, as CSV or JSON Lines</translation>
    </message>
    <message>
        <source>Beenden</source>
        <translation>Exit</translation>
    </message>
    <message>
        <source>Ansicht</source>
        <translation>View</translation>
    </message>
    <message>
        <source>Dateimanager ein/ausblenden</source>
        <translation>Show/hide file manager</translation>
    </message>
    <message>
        <source>Hinweise am Mauszeiger</source>
        <translation>Hints at the mouse pointer</translation>
    </message>
    <message>
        <source>Hilfe</source>
        <translation>Help</translation>
    </message>
    <message>
        <source>Info vom Autor</source>
        <translation>About the author</translation>
    </message>
    <message>
        <source>&amp;Suche starten  </source>
        <translation>&amp;Start search  </translation>
    </message>
    <message>
        <source>Suche beginnen</source>
        <translation>Begin the search</translation>
    </message>
    <message>
        <source>Ergebnisse &amp;löschen  </source>
        <translation>&amp;Clear results  </translation>
    </message>
    <message>
        <source>Ergebnisse löschen</source>
        <translation>Clear results</translation>
    </message>
    <message>
        <source>Die Ordner Auswahl für die Suche</source>
        <translation>The choice of folder for the search</translation>
    </message>
    <message>
        <source>Die Einstellungsdatei ist keine gewöhnliche Datei:
%1
Das Fenster beginnt mit den Voreinstellungen und speichert seine Einstellungen nicht.</source>
        <translation>The settings file is not a regular file:
%1
The window starts with the defaults and does not save its settings.</translation>
    </message>
    <message>
        <source>Die Programmdatei ist nicht mehr an ihrem Ort (ersetzt oder gelöscht).</source>
        <translation>The program file is no longer in its place (replaced or deleted).</translation>
    </message>
    <message>
        <source>Der Eintrag im Ordner-Menü würde dieses Programm starten:
%1

Andere Benutzer können es ersetzen:
%2

So könnte ein anderer Benutzer dort ein eigenes Programm ablegen, etwa wenn dieses gelöscht ist, und der Eintrag würde es unter Ihrem Namen starten.

Den Eintrag trotzdem einbinden?</source>
        <translation>The entry in the folder menu would start this program:
%1

Other users can replace it:
%2

Another user could put a program of their own there, for instance once this one is deleted, and the entry would start it in your name.

Add the entry all the same?</translation>
    </message>
    <message>
        <source>Der Ordner aus der Befehlszeile ist nicht vorhanden oder kein Ordner:
%1</source>
        <translation>The folder from the command line does not exist or is not a folder:
%1</translation>
    </message>
    <message>
        <source>
Die Auswahl im Ordnerbaum bleibt.</source>
        <translation>
The selection in the folder tree stays.</translation>
    </message>
    <message>
        <source>
Gewählt ist der zuletzt benutzte Ordner:
%1</source>
        <translation>
Selected is the folder used last:
%1</translation>
    </message>
    <message>
        <source>NTFS-Abbild oder Partition durchsuchen</source>
        <translation>Search an NTFS Image or Partition</translation>
    </message>
    <message>
        <source>Alle Dateien (*)</source>
        <translation>All files (*)</translation>
    </message>
    <message>
        <source>Keine Abbilddatei und kein Gerät: %1</source>
        <translation>Neither an image file nor a device: %1</translation>
    </message>
    <message>
        <source>NTFS-Abbild oder Partition durchsuchen …</source>
        <translation>Search an NTFS image or partition …</translation>
    </message>
    <message>
        <source>Eine Abbilddatei oder ein Gerät mit NTFS direkt lesen; was darin gefunden wird, ist hier schreibgeschützt</source>
        <translation>Read an image file or a device with NTFS directly; what is found in it is read-only here</translation>
    </message>
</context>
<context>
    <name>UnreadPathsNote</name>
    <message>
        <source>Nicht lesbare Ordner: %1</source>
        <translation>Unreadable folders: %1</translation>
    </message>
    <message>
        <source>Diese Ordner konnten nicht gelesen werden:</source>
        <translation>These folders could not be read:</translation>
    </message>
    <message>
        <source>Nicht lesbare Ordner</source>
        <translation>Unreadable folders</translation>
    </message>
    <message>
        <source>Diese Ordner konnten nicht gelesen werden; was in ihnen liegt, wurde nicht durchsucht:</source>
        <translation>These folders could not be read; what lies in them was not searched:</translation>
    </message>
    <message>
        <source>Nicht vollständig lesbare Einträge: %1</source>
        <translation>Entries not completely readable: %1</translation>
    </message>
    <message>
        <source>Von diesen Einträgen ließen sich nicht alle Streams lesen:</source>
        <translation>Not all streams of these entries could be read:</translation>
    </message>
    <message>
        <source>Nicht vollständig lesbare Einträge</source>
        <translation>Entries not completely readable</translation>
    </message>
    <message>
        <source>Diese Einträge tragen mehr Attribute, als sich auflisten lassen. Gezeigt werden nur ihre Streams, nach denen sich beim Namen fragen lässt (Zone.Identifier, die Herkunftsmarken):</source>
        <translation>These entries carry more attributes than can be listed. Only their streams that can be asked for by name (Zone.Identifier, the origin marks) are shown:</translation>
    </message>
    <message>
        <source>
(Klicken zeigt die Liste)</source>
        <translation>
(Click to show the list)</translation>
    </message>
    <message>
        <source>
… und %1 weitere</source>
        <translation>
… and %1 more</translation>
    </message>
    <message>
        <source>&amp;ok</source>
        <translation>&amp;OK</translation>
    </message>
</context>
<context>
    <name>WorkProgress</name>
    <message>
        <source>Abbrechen</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>WorkRun</name>
    <message>
        <source>Unbekannter Fehler</source>
        <translation>Unknown error</translation>
    </message>
    <message>
        <source>„%1“ ist noch nicht beendet; es wartet womöglich noch auf das Dateisystem.
Ein neuer Start ist möglich, sobald es beendet ist.</source>
        <translation>“%1” has not finished yet; it may still be waiting for the file system.
It can be started again once it has finished.</translation>
    </message>
    <message>
        <source>„%1“ ist gescheitert:
%2</source>
        <translation>“%1” failed:
%2</translation>
    </message>
</context>
</TS>
