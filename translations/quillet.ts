<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" sourcelanguage="en">
<context>
    <name>CCJShellList</name>
    <message>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Create directory in: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send E-Mail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No e-mail program is set up, so the files were not sent.

Choose a mail program in your desktop&apos;s default applications.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The e-mail program did not take the message (xdg-email ended with code %1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No e-mail program could be asked: xdg-email (from xdg-utils) is not installed, so the files were not sent.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zip Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UnZip Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

Type: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Size: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> bytes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Date modified: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Date created: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
%1 folders, %2 files
Size of the files: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Properties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New &amp;Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>P&amp;roperties</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open &amp;With...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open With</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Program to open &quot;%1&quot; with:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot start </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cu&amp;t</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rena&amp;me</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Full &amp;Name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCJShellTree</name>
    <message>
        <source>Home</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File System</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Folder not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rename</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New &amp;Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Rena&amp;me</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Full &amp;Name</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCleanUndoView</name>
    <message>
        <source>Clean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Process </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>state</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCoLeft</name>
    <message>
        <source>Search &amp;Option ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCoListCtrl</name>
    <message>
        <source>File folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date Modified:    </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date Created:    </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Date Accessed:    </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Browse</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cu&amp;t	Ctrl+X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy	Ctrl+C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste	Ctrl+V</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCommandListBox</name>
    <message>
        <source>Commands Info</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Clean All</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CControlPanel</name>
    <message>
        <source>Refresh</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close12</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to: no drive bar in this build to take the collected files.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCopyAskDialog</name>
    <message>
        <source>folder, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> bytes, </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Exceptionally Infomation</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Skip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite(Restorable)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Source: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>
Target: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(none)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCopyAskList</name>
    <message>
        <source>Process </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>state</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>information</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>target</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCopyToPCView</name>
    <message>
        <source>Copy to PC</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Destination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Newer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No transfer set was found on </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This set holds no readable transfer log.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>drive newer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>computer newer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>same time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>not on this computer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>drive: %1
computer: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Tick it only if you mean it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>⚠ This computer never recorded this place.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Checking the copies on the drive…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No row is ticked: nothing was restored.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restoring…</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The restore could not be started.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore ended: %1 restored, %2 failed, %3 left.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Newer</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Restore only the files missing here or older here than on the drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The transfer log of this set is a link or no plain file; it is not read.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The transfer log of this set is larger than %1 MiB; it is not read.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CCopyToUSBView</name>
    <message>
        <source>Copy to Mobile Storage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Back</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Source Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Destination Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Status</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(the whole transfer)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Overwrite </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> — verified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> — the drive can be taken out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CDiaCopyFiles</name>
    <message>
        <source>Copy Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK (</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CDiaDeleteAlias</name>
    <message>
        <source>Remove Alias</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Alias (Batch Command):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Are you sure to delete the Alias?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CDiaDestination</name>
    <message>
        <source>The Destination folder cannot be NULL!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The directory does not exist! 
you want to create it?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The disk does not exist! 
you need a available directory.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Destination folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CDiaEditMarkDIRList</name>
    <message>
        <source>Edit Mark Directory List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete ALL</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move &amp;Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move Dow&amp;n</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CDiaNewDirectory</name>
    <message>
        <source>New Directory</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CDiaOption</name>
    <message>
        <source>Recent</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Last</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>From</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Between</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>One Day</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Two Days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Three Days</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>And</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Specify time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Accessed Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Created Time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choice time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>General time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Latest time</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CFileListModel</name>
    <message>
        <source>Name</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Type</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> File</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CListItemEdit</name>
    <message>
        <source>Cannot open the Clipboard</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CMainFrame</name>
    <message>
        <source>&amp;Command Edit (F4)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Batch Command(Alias)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add Current Dir	Ctrl+D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit Marked Dir List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clear History Record</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cu&amp;t	Ctrl+X</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy	Ctrl+C</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Paste	Ctrl+V</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Full &amp;Name	Ctrl+N</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Comman&amp;d</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Toolbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Status Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show &amp;Folder List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Dual Pane</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Refresh	Ctrl+R</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;History Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Changed Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shift</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Swap Panes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Equal Panes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About Quillet...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Start/Stop &amp;collect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fast Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add customer &amp;path for collect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean all bakup files for Undo</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Undo	Ctrl+Z</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Active Directory History List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark Directory List</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xit	Ctrl+Q</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show or hide the Mobile driver bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Go</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Marked Directorys</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Active Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Edit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;View</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show &amp;Hidden Files	Ctrl+H</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location (Ctrl+L)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Location</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>There is no folder </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Toolbar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ready</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Operations</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This view is not available in this build.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove Current Dir	Ctrl+D</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(empty)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Remove Hot Directory: &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add Hot Directory: &quot;%1&quot;</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mark Dir List be success update.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cannot open the Clipboard</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About Quillet</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Encrypted File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zip Files </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>UnZip Files </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The file is gone: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No program opens </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; is a program.

Do you want to run it, or open it as text?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>

It lies on a removable drive or another volume (%1). Run it only if you know where it came from.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Run Program</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Run</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open as &amp;Text</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No text editor is set up to open </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to: a transfer is already running.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy to: no drive to copy to.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Confirm</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&quot;%1&quot; already exists.

Replace it with &quot;%2&quot;?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete &quot;%1&quot; for good? It cannot be restored.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes to &amp;All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Retry</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Skip</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copying...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moving...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Moving to the Trash...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Renaming...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (%1 items)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The operation failed (%1).</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Mobile Driver Bar</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Quillet Version %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open in File Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Back	Alt+Left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Forward	Alt+Right</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go Up One Level	Alt+Up</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Send E-&amp;Mail	Ctrl+M</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CMessageBoxPRO</name>
    <message>
        <source>Confirm File Replace or Move</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The newer file exists, may lose date.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The target file exists and is newer than the source. they will be replace. Do you still want to move or copy the file?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Yes to All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No to All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>COpenRestorefile</name>
    <message>
        <source>Open Restore File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>COperationsPanel</name>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (waiting for the volume)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CPassword</name>
    <message>
        <source>Encrypted File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CProListView</name>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> Select</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> All</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel Restore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error creating Dialog</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> of </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Finish</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CShowPath</name>
    <message>
        <source> Folder List</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CSmartCopyList</name>
    <message>
        <source>Copy Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy Destination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Se&amp;lect/UnSelect</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse &amp;Source</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Browse &amp;Destination</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>State</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Processing...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Fail</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>   Size:%1   </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(New File) </source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CSpecalFiles</name>
    <message>
        <source>Special files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Constraint</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files(Paths)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Clean</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Delete</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CSpecalFilesOpen</name>
    <message>
        <source>Open Specal File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Specify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CSplashWindow</name>
    <message>
        <source>Two panes, safe copies,
your files on every drive.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CToolTipEditList</name>
    <message>
        <source>Remark Dir</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CUSBControl</name>
    <message>
        <source>Copy to</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safety Eject</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>ZIP</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Encrypt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Safely Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Mount again</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pack the collected files into this archive on the drive:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Copy the collected files into this folder on the drive:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 %2 files, %3 found so far</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 problem(s) were found before anything was written; they are listed in the transfer view.
Go on with the rest?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Go On</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Stop</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The transfer could not be started.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>CUndoView</name>
    <message>
        <source>Process </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>state</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Undo</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>OutputWnd</name>
    <message>
        <source>Command</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Batch Command(Alias)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Search</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Verify password: </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The passwords differ. </source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>A command is still running.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TransferWidgets</name>
    <message>
        <source>Password</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Password of the archive:</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
