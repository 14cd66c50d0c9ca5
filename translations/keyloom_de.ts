<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de_DE">
<context>
    <name>AboutRow</name>
    <message>
        <source>Keyloom</source>
        <translation>Keyloom</translation>
    </message>
    <message>
        <source>Visit the Keyloom website</source>
        <translation>Website von Keyloom besuchen</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>Add Snippet</source>
        <translation>Textbaustein hinzufügen</translation>
    </message>
    <message>
        <source>Delete Snippet</source>
        <translation>Textbaustein löschen</translation>
    </message>
    <message>
        <source>Snippet manager</source>
        <translation>Textbaustein-Verwaltung</translation>
    </message>
    <message>
        <source>Snippets</source>
        <translation>Textbausteine</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Löschen</translation>
    </message>
</context>
<context>
    <name>KeyloomApp</name>
    <message>
        <source>Keyloom</source>
        <translation>Keyloom</translation>
    </message>
    <message>
        <source>Snippets</source>
        <translation>Textbausteine</translation>
    </message>
    <message>
        <source>Keyloom Settings</source>
        <translation>Keyloom-Einstellungen</translation>
    </message>
</context>
<context>
    <name>MenuContent</name>
    <message>
        <source>⚠️ Grant Accessibility Access…</source>
        <translation>⚠️ Zugriff für Bedienungshilfen erlauben…</translation>
    </message>
    <message>
        <source>Stop Typing</source>
        <translation>Tippen stoppen</translation>
    </message>
    <message>
        <source>Manage Snippets…</source>
        <translation>Textbausteine verwalten…</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
</context>
<context>
    <name>PickerRow</name>
    <message>
        <source>Ctrl+%1</source>
        <translation>Strg+%1</translation>
    </message>
</context>
<context>
    <name>PickerView</name>
    <message>
        <source>Search snippets</source>
        <translation>Textbausteine durchsuchen</translation>
    </message>
</context>
<context>
    <name>QObject</name>
    <message>
        <source>Keyloom</source>
        <translation>Keyloom</translation>
    </message>
    <message>
        <source>Keyloom cannot send keystrokes.</source>
        <translation>Keyloom kann keine Tastendrücke senden.</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Keyloom Settings</source>
        <translation>Keyloom-Einstellungen</translation>
    </message>
    <message>
        <source>Typing</source>
        <translation>Tippen</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Allgemein</translation>
    </message>
    <message>
        <source>About</source>
        <translation>Über</translation>
    </message>
    <message>
        <source>Type character by character</source>
        <translation>Zeichen für Zeichen tippen</translation>
    </message>
    <message>
        <source>Paste instantly</source>
        <translation>Sofort einfügen</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Modus</translation>
    </message>
    <message>
        <source>Typing speed</source>
        <translation>Tippgeschwindigkeit</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Tempo</translation>
    </message>
    <message>
        <source>Humanize rhythm</source>
        <translation>Menschlicher Rhythmus</translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation>Bei der Anmeldung starten</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>Erteilt</translation>
    </message>
    <message>
        <source>Grant Access…</source>
        <translation>Zugriff erlauben…</translation>
    </message>
    <message>
        <source>Accessibility</source>
        <translation>Zugriff</translation>
    </message>
    <message>
        <source>Ctrl+Alt+Space picker · Ctrl+Alt+1…9 type snippet</source>
        <translation>Strg+Alt+Leertaste Auswahl · Strg+Alt+1…9 tippen</translation>
    </message>
    <message>
        <source>Hotkeys</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>%1 chars/s</source>
        <translation>%1 Zeichen/s</translation>
    </message>
</context>
<context>
    <name>SnippetEditor</name>
    <message>
        <source>Title</source>
        <translation>Titel</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Text</translation>
    </message>
    <message>
        <source>A tab moves to the next form field and a newline presses Return, so “email⇥password⏎” fills and submits a login form.</source>
        <translation>Ein Tabulator springt zum nächsten Formularfeld und ein Zeilenumbruch drückt die Eingabetaste, daher füllt „E-Mail⇥Passwort⏎“ ein Anmeldeformular aus und sendet es ab.</translation>
    </message>
</context>
<context>
    <name>SnippetListModel</name>
    <message>
        <source>Shortcut Control Alt %1</source>
        <translation>Tastenkürzel Steuerung Alt %1</translation>
    </message>
    <message>
        <source>Ctrl+Alt+%1</source>
        <translation>Strg+Alt+%1</translation>
    </message>
</context>
<context>
    <name>SnippetPlaceholder</name>
    <message>
        <source>No Snippet Selected</source>
        <translation>Kein Textbaustein ausgewählt</translation>
    </message>
    <message>
        <source>Drag to reorder — the first nine snippets get Ctrl+Alt+1…9.</source>
        <translation>Zum Umsortieren ziehen – die ersten neun Textbausteine erhalten Strg+Alt+1…9.</translation>
    </message>
</context>
<context>
    <name>VersionInfo</name>
    <message>
        <source>Version %1 (%2)</source>
        <translation>Version %1 (%2)</translation>
    </message>
</context>
<context>
    <name>X11Access</name>
    <message>
        <source>This is a Wayland session: Keyloom can send keystrokes only in an X11 session.</source>
        <translation>Dies ist eine Wayland-Sitzung: Keyloom kann Tastendrücke nur in einer X11-Sitzung senden.</translation>
    </message>
    <message>
        <source>No X display is open, so Keyloom cannot send keystrokes.</source>
        <translation>Es ist keine X-Anzeige geöffnet, daher kann Keyloom keine Tastendrücke senden.</translation>
    </message>
    <message>
        <source>The X server does not offer the XTEST extension, so Keyloom cannot send keystrokes.</source>
        <translation>Der X-Server bietet die Erweiterung XTEST nicht an, daher kann Keyloom keine Tastendrücke senden.</translation>
    </message>
</context>
</TS>
