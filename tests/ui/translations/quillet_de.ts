<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<!-- A tiny translation for tst_translations: two menu texts of the main frame and one of
     the file list, enough to see that a translation reaches the window. -->
<TS version="2.1" language="de" sourcelanguage="en">
<context>
    <name>CMainFrame</name>
    <message>
        <source>&amp;File</source>
        <translation>&amp;Datei</translation>
    </message>
    <message>
        <source>E&amp;xit	Ctrl+Q</source>
        <translation>&amp;Beenden	Ctrl+Q</translation>
    </message>
</context>
<context>
    <name>CFileListModel</name>
    <message>
        <source>Name</source>
        <translation>Dateiname</translation>
    </message>
</context>
</TS>
