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
    <name>AccessibleRoles</name>
    <message>
        <source>Scroll up and down</source>
        <translation>Nach oben und unten blättern</translation>
    </message>
    <message>
        <source>Scroll left and right</source>
        <translation>Nach links und rechts blättern</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Imported 1 snippet.</source>
        <translation>1 Textbaustein importiert.</translation>
    </message>
    <message numerus="yes">
        <source>Imported %n snippets.</source>
        <translation>
            <numerusform>%n Textbaustein importiert.</numerusform>
            <numerusform>%n Textbausteine importiert.</numerusform>
        </translation>
    </message>
    <message>
        <source>Try &apos;keyloom --help&apos;.</source>
        <translation>Siehe „keyloom --help“.</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>kein Befehl angegeben</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>unbekannter Befehl „%1“</translation>
    </message>
    <message>
        <source>--title goes with type, paste and deliver</source>
        <translation>--title gehört zu type, paste und deliver</translation>
    </message>
    <message>
        <source>--json goes with list</source>
        <translation>--json gehört zu list</translation>
    </message>
    <message>
        <source>give either N or --title, not both</source>
        <translation>entweder N oder --title angeben, nicht beides</translation>
    </message>
    <message>
        <source>%1 needs the snippet&apos;s position N (1 is the first)</source>
        <translation>%1 braucht die Position N des Textbausteins (1 ist der erste)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a position (1 is the first)</source>
        <translation>„%1“ ist keine Position (1 ist der erste)</translation>
    </message>
    <message>
        <source>import needs one FILE</source>
        <translation>import braucht eine DATEI</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>%1 kann nicht gelesen werden: %2</translation>
    </message>
    <message>
        <source>%1 is too large to import (more than %2 bytes)</source>
        <translation>%1 ist zu groß für den Import (mehr als %2 Bytes)</translation>
    </message>
    <message>
        <source>%1 refused, nothing imported: %2</source>
        <translation>%1 abgelehnt, nichts importiert: %2</translation>
    </message>
    <message>
        <source>export takes at most one FILE</source>
        <translation>export nimmt höchstens eine DATEI</translation>
    </message>
    <message>
        <source>%1 takes no argument</source>
        <translation>%1 nimmt kein Argument</translation>
    </message>
    <message>
        <source>Keyloom is not running</source>
        <translation>Keyloom läuft nicht</translation>
    </message>
    <message>
        <source>no private runtime folder to reach Keyloom through</source>
        <translation>kein privater Laufzeitordner, über den Keyloom erreichbar wäre</translation>
    </message>
    <message>
        <source>Keyloom did not start</source>
        <translation>Keyloom ist nicht gestartet</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>%1 kann nicht geschrieben werden: %2</translation>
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
    <message>
        <source>Settings…</source>
        <translation>Einstellungen…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Beenden</translation>
    </message>
    <message>
        <source>Keyloom</source>
        <translation>Keyloom</translation>
    </message>
    <message>
        <source>Keyloom menu</source>
        <translation>Keyloom-Menü</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Nach oben</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Nach unten</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Rückgängig</translation>
    </message>
    <message>
        <source>More tools</source>
        <translation>Weitere Werkzeuge</translation>
    </message>
    <message>
        <source>Snippets deleted</source>
        <translation>Textbausteine gelöscht</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Suche leeren</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Suchen</translation>
    </message>
    <message>
        <source>Search snippets</source>
        <translation>Textbausteine durchsuchen</translation>
    </message>
    <message>
        <source>Edit Title</source>
        <translation>Titel bearbeiten</translation>
    </message>
    <message>
        <source>“%1” deleted.</source>
        <translation>„%1“ gelöscht.</translation>
    </message>
    <message numerus="yes">
        <source>%n snippets deleted.</source>
        <translation>
            <numerusform>%n Textbaustein gelöscht.</numerusform>
            <numerusform>%n Textbausteine gelöscht.</numerusform>
        </translation>
    </message>
    <message>
        <source>Matches: %1</source>
        <translation>Treffer: %1</translation>
    </message>
    <message>
        <source>Snippet tools</source>
        <translation>Textbaustein-Werkzeuge</translation>
    </message>
    <message>
        <source>Divider between the list and the editor</source>
        <translation>Trenner zwischen Liste und Editor</translation>
    </message>
</context>
<context>
    <name>ControlServer</name>
    <message>
        <source>Keyloom quit</source>
        <translation>Keyloom wurde beendet</translation>
    </message>
    <message>
        <source>request too large (more than %1 bytes)</source>
        <translation>Anfrage zu groß (mehr als %1 Bytes)</translation>
    </message>
    <message>
        <source>no snippet at position %1 (there are none)</source>
        <translation>kein Textbaustein an Position %1 (es gibt keine)</translation>
    </message>
    <message>
        <source>no snippet at position %1 (there are %2)</source>
        <translation>kein Textbaustein an Position %1 (es gibt %2)</translation>
    </message>
    <message>
        <source>no snippet titled &quot;%1&quot;</source>
        <translation>kein Textbaustein mit dem Titel „%1“</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>gestoppt</translation>
    </message>
    <message>
        <source>the snippets were added but could not be saved</source>
        <translation>die Textbausteine wurden hinzugefügt, konnten aber nicht gespeichert werden</translation>
    </message>
    <message>
        <source>the snippets were not added: the library would be larger than %1 MB, the most Keyloom reads</source>
        <translation>die Textbausteine wurden nicht hinzugefügt: die Bibliothek wäre größer als %1 MB, mehr als Keyloom liest</translation>
    </message>
    <message>
        <source>waiting until no key is held down</source>
        <translation>warte, bis keine Taste mehr gedrückt ist</translation>
    </message>
    <message>
        <source>waiting for the Keyloom menu or the picker to close</source>
        <translation>warte, bis das Keyloom-Menü oder die Auswahl geschlossen ist</translation>
    </message>
</context>
<context>
    <name>FakeInputPoster</name>
    <message>
        <source>Type text snippets into the focused window</source>
        <translation>Textbausteine in das fokussierte Fenster tippen</translation>
    </message>
    <message>
        <source>Keyloom lost its connection to the Wayland compositor.</source>
        <translation>Keyloom hat die Verbindung zum Wayland-Compositor verloren.</translation>
    </message>
    <message>
        <source>KWin does not let Keyloom type: it offers fake input only to programs whose desktop file asks for it.</source>
        <translation>KWin lässt Keyloom nicht tippen: Es bietet Fake-Input nur Programmen an, deren Desktop-Datei danach fragt.</translation>
    </message>
    <message>
        <source>Keyloom could not read the keyboard layout.</source>
        <translation>Keyloom konnte die Tastaturbelegung nicht lesen.</translation>
    </message>
    <message>
        <source>The keyboard layout has no key for the character %1.</source>
        <translation>Die Tastaturbelegung hat keine Taste für das Zeichen %1.</translation>
    </message>
    <message>
        <source>Keyloom does not know the key %1.</source>
        <translation>Keyloom kennt die Taste %1 nicht.</translation>
    </message>
    <message>
        <source>The keyboard layout has no key for this keystroke.</source>
        <translation>Die Tastaturbelegung hat keine Taste für diesen Tastendruck.</translation>
    </message>
    <message>
        <source>The Wayland compositor stopped accepting keystrokes.</source>
        <translation>Der Wayland-Compositor nimmt keine Tastendrücke mehr an.</translation>
    </message>
</context>
<context>
    <name>KGlobalAccelHotKeyBackend</name>
    <message>
        <source>Show the snippet picker</source>
        <translation>Textbaustein-Auswahl zeigen</translation>
    </message>
    <message>
        <source>Type snippet %1</source>
        <translation>Textbaustein %1 tippen</translation>
    </message>
    <message>
        <source>Hot keys are KDE global shortcuts: change them in System Settings → Shortcuts → Keyloom.</source>
        <translation>Die Tastenkürzel sind globale KDE-Kurzbefehle: Ändern Sie sie in den Systemeinstellungen → Kurzbefehle → Keyloom.</translation>
    </message>
    <message>
        <source>Some have no key there now (another program holds the chord, or it was cleared): set them in System Settings.</source>
        <translation>Einige haben dort derzeit keine Taste (ein anderes Programm belegt die Kombination, oder sie wurde gelöscht): Legen Sie sie in den Systemeinstellungen fest.</translation>
    </message>
</context>
<context>
    <name>KdeAccess</name>
    <message>
        <source>Keyloom has no connection to the Wayland compositor.</source>
        <translation>Keyloom hat keine Verbindung zum Wayland-Compositor.</translation>
    </message>
    <message>
        <source>The Wayland compositor offers no seat to type on.</source>
        <translation>Der Wayland-Compositor bietet keinen Sitz (seat) zum Tippen an.</translation>
    </message>
    <message>
        <source>KWin lets Keyloom type only when Keyloom&apos;s desktop file (keyloom.desktop, installed with Keyloom) names this program&apos;s full path in Exec= and holds X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input. Reinstall Keyloom, then start it again.</source>
        <translation>KWin lässt Keyloom nur tippen, wenn die Desktop-Datei von Keyloom (keyloom.desktop, mit Keyloom installiert) den vollständigen Pfad dieses Programms in Exec= nennt und X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input enthält. Installieren Sie Keyloom neu und starten Sie es dann erneut.</translation>
    </message>
    <message>
        <source>KWin does not let Keyloom set the clipboard in the background (zwlr_data_control_manager_v1): choose typing instead of pasting in the settings.</source>
        <translation>KWin lässt Keyloom die Zwischenablage nicht im Hintergrund setzen (zwlr_data_control_manager_v1): Wählen Sie in den Einstellungen Tippen statt Einfügen.</translation>
    </message>
</context>
<context>
    <name>Keyloom</name>
    <message>
        <source>Keystrokes cannot be sent here.</source>
        <translation>Hier können keine Tastendrücke gesendet werden.</translation>
    </message>
    <message>
        <source>There is no clipboard here.</source>
        <translation>Hier gibt es keine Zwischenablage.</translation>
    </message>
    <message>
        <source>There is no clipboard to paste through.</source>
        <translation>Es gibt keine Zwischenablage zum Einfügen.</translation>
    </message>
    <message>
        <source>The clipboard could not be taken over.</source>
        <translation>Die Zwischenablage konnte nicht übernommen werden.</translation>
    </message>
    <message>
        <source>There is no X display to type into.</source>
        <translation type="vanished">Es gibt keine X-Anzeige, in die getippt werden kann.</translation>
    </message>
    <message>
        <source>The X server cannot take synthetic keystrokes (XTEST).</source>
        <translation type="vanished">Der X-Server nimmt keine künstlichen Tastendrücke an (XTEST).</translation>
    </message>
    <message>
        <source>“%1” could not be typed: no free key to bind it to.</source>
        <translation type="vanished">„%1“ konnte nicht getippt werden: Es ist keine Taste frei, auf die es gelegt werden kann.</translation>
    </message>
    <message>
        <source>The keyboard map could not be read.</source>
        <translation type="vanished">Die Tastaturbelegung konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>Key %1 has no X11 equivalent.</source>
        <translation type="vanished">Die Taste %1 hat keine Entsprechung in X11.</translation>
    </message>
    <message>
        <source>The keyboard has no key for this keystroke.</source>
        <translation type="vanished">Die Tastatur hat keine Taste für diesen Tastendruck.</translation>
    </message>
    <message>
        <source>Typing stopped: %1 was held down.</source>
        <translation>Tippen gestoppt: %1 wurde gedrückt gehalten.</translation>
    </message>
    <message>
        <source>The window to type into did not get the keyboard back; nothing was typed.</source>
        <translation>Das Zielfenster hat die Tastatur nicht zurückbekommen; es wurde nichts getippt.</translation>
    </message>
    <message>
        <source>The compositor offers no clipboard access.</source>
        <translation>Der Compositor bietet keinen Zugriff auf die Zwischenablage.</translation>
    </message>
    <message>
        <source>The clipboard could not be read.</source>
        <translation>Die Zwischenablage konnte nicht gelesen werden.</translation>
    </message>
    <message>
        <source>%1 cannot be typed on this keyboard, and there is no clipboard to paste it through.</source>
        <translation>%1 kann auf dieser Tastatur nicht getippt werden, und es gibt keine Zwischenablage, um es einzufügen.</translation>
    </message>
    <message>
        <source>%1 cannot be typed on this keyboard, and the clipboard to paste it through could not be saved: %2</source>
        <translation>%1 kann auf dieser Tastatur nicht getippt werden, und die Zwischenablage zum Einfügen konnte nicht gesichert werden: %2</translation>
    </message>
    <message>
        <source>%1 could not be pasted: the window did not take it from the clipboard.</source>
        <translation>%1 konnte nicht eingefügt werden: Das Fenster hat es nicht aus der Zwischenablage übernommen.</translation>
    </message>
    <message>
        <source>%1 is not on the keyboard layout and no free key is left to type it.</source>
        <translation>%1 ist nicht im Tastaturlayout, und es ist keine freie Taste mehr übrig, um es zu tippen.</translation>
    </message>
    <message>
        <source>%1 is not on the keyboard layout and the X server refused a key for it.</source>
        <translation>%1 ist nicht im Tastaturlayout, und der X-Server hat keine Taste dafür zugelassen.</translation>
    </message>
    <message>
        <source>Key code %1 names no key Keyloom can press.</source>
        <translation>Der Tastencode %1 bezeichnet keine Taste, die Keyloom drücken kann.</translation>
    </message>
    <message>
        <source>A key the snippet needs is not on the keyboard layout and no key can be bound for it.</source>
        <translation>Eine Taste, die der Textbaustein braucht, ist nicht im Tastaturlayout, und es lässt sich keine Taste dafür belegen.</translation>
    </message>
    <message>
        <source>The program that owns the clipboard did not answer; nothing was pasted, so the clipboard is left as it is.</source>
        <translation>Das Programm, dem die Zwischenablage gehört, hat nicht geantwortet; es wurde nichts eingefügt, die Zwischenablage bleibt, wie sie ist.</translation>
    </message>
    <message>
        <source>The clipboard holds more than can be kept during a paste; nothing was pasted, so it is left as it is.</source>
        <translation>Die Zwischenablage enthält mehr, als während des Einfügens aufbewahrt werden kann; es wurde nichts eingefügt, sie bleibt, wie sie ist.</translation>
    </message>
    <message>
        <source>Typing stopped: the window changed.</source>
        <translation>Tippen gestoppt: Das Fenster hat gewechselt.</translation>
    </message>
    <message>
        <source>Typing stopped: a Keyloom menu kept the keyboard.</source>
        <translation>Tippen gestoppt: Ein Menü von Keyloom hat die Tastatur behalten.</translation>
    </message>
    <message>
        <source>The snippet holds U+%1, which cannot be typed or pasted; nothing was delivered.</source>
        <translation>Der Textbaustein enthält U+%1, das weder getippt noch eingefügt werden kann; es wurde nichts übertragen.</translation>
    </message>
    <message>
        <source>The window did not take the paste.</source>
        <translation>Das Fenster hat das Einfügen nicht übernommen.</translation>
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
    <message>
        <source>Keyloom could not finish typing</source>
        <translation>Keyloom konnte das Tippen nicht abschließen</translation>
    </message>
    <message>
        <source>Keyloom is waiting to type: a key is held down or a menu is open</source>
        <translation>Keyloom wartet mit dem Tippen: Eine Taste ist gedrückt oder ein Menü ist offen</translation>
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
    <message>
        <source>More Snippets</source>
        <translation>Weitere Textbausteine</translation>
    </message>
    <message>
        <source>Search All Snippets…</source>
        <translation>Alle Textbausteine durchsuchen…</translation>
    </message>
    <message>
        <source>Snippets %1–%2</source>
        <translation>Textbausteine %1–%2</translation>
    </message>
    <message>
        <source>Keyloom</source>
        <translation>Keyloom</translation>
    </message>
</context>
<context>
    <name>MutterRemoteDesktop</name>
    <message>
        <source>Keyloom cannot type: mutter&apos;s remote desktop service did not start a session.</source>
        <translation type="vanished">Keyloom kann nicht tippen: Der Fernsteuerungsdienst von mutter hat keine Sitzung gestartet.</translation>
    </message>
</context>
<context>
    <name>PickerModel</name>
    <message>
        <source>Shortcut Control %1</source>
        <translation>Tastenkürzel Steuerung %1</translation>
    </message>
</context>
<context>
    <name>PickerPanel</name>
    <message>
        <source>Pick a Snippet</source>
        <translation>Textbaustein auswählen</translation>
    </message>
</context>
<context>
    <name>PickerRow</name>
    <message>
        <source>Ctrl+%1</source>
        <translation type="vanished">Strg+%1</translation>
    </message>
</context>
<context>
    <name>PickerView</name>
    <message>
        <source>Search snippets</source>
        <translation>Textbausteine durchsuchen</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Keine Treffer</translation>
    </message>
    <message>
        <source>Up and Down choose, Return types the snippet, Escape closes</source>
        <translation>Auf und Ab wählen, Eingabe tippt den Textbaustein, Escape schließt</translation>
    </message>
    <message>
        <source>Matching snippets</source>
        <translation>Passende Textbausteine</translation>
    </message>
</context>
<context>
    <name>PortalHotKeyBackend</name>
    <message>
        <source>Show the snippet picker</source>
        <translation>Textbaustein-Auswahl anzeigen</translation>
    </message>
    <message>
        <source>Deliver snippet %1</source>
        <translation>Textbaustein %1 einfügen</translation>
    </message>
    <message>
        <source>Asking the desktop for global shortcuts.</source>
        <translation>Die Arbeitsumgebung wird nach globalen Tastenkürzeln gefragt.</translation>
    </message>
    <message>
        <source>The hot keys are the desktop&apos;s global shortcuts: change them in its keyboard settings.</source>
        <translation>Die Tastenkürzel sind globale Tastenkürzel der Arbeitsumgebung: Ändern Sie sie in deren Tastatureinstellungen.</translation>
    </message>
    <message>
        <source>The desktop did not bind Keyloom&apos;s global shortcuts. Bind &quot;keyloom deliver N&quot; and &quot;keyloom pick&quot; as custom shortcuts in Settings → Keyboard.</source>
        <translation>Die Arbeitsumgebung hat die globalen Tastenkürzel von Keyloom nicht eingerichtet. Legen Sie „keyloom deliver N“ und „keyloom pick“ als eigene Tastenkürzel unter Einstellungen → Tastatur an.</translation>
    </message>
    <message>
        <source>This desktop has no global shortcuts portal. Bind &quot;keyloom deliver N&quot; and &quot;keyloom pick&quot; as custom shortcuts in Settings → Keyboard → Keyboard Shortcuts.</source>
        <translation>Diese Arbeitsumgebung hat kein Portal für globale Tastenkürzel. Legen Sie „keyloom deliver N“ und „keyloom pick“ als eigene Tastenkürzel unter Einstellungen → Tastatur → Tastaturkürzel an.</translation>
    </message>
</context>
<context>
    <name>PortalKeystrokePoster</name>
    <message>
        <source>Keyloom cannot send key code %1.</source>
        <translation>Keyloom kann den Tastencode %1 nicht senden.</translation>
    </message>
    <message>
        <source>The current keyboard layout cannot type “%1”, and GNOME lets Keyloom type only what the layout has.</source>
        <translation>Die aktuelle Tastaturbelegung kann „%1“ nicht tippen, und GNOME lässt Keyloom nur tippen, was die Belegung hat.</translation>
    </message>
    <message>
        <source>GNOME&apos;s remote desktop session is still starting; nothing was typed.</source>
        <translation>Die Remote-Desktop-Sitzung von GNOME startet noch; es wurde nichts getippt.</translation>
    </message>
</context>
<context>
    <name>PortalRemoteDesktop</name>
    <message>
        <source>Keyloom cannot type: there is no D-Bus session bus.</source>
        <translation>Keyloom kann nicht tippen: Es gibt keinen D-Bus-Sitzungsbus.</translation>
    </message>
    <message>
        <source>Keyloom cannot type: this desktop offers no remote desktop portal (install xdg-desktop-portal-gnome).</source>
        <translation>Keyloom kann nicht tippen: Diese Arbeitsumgebung bietet kein Fernsteuerungsportal (installieren Sie xdg-desktop-portal-gnome).</translation>
    </message>
    <message>
        <source>Keyloom cannot type: the remote desktop portal gave no session.</source>
        <translation>Keyloom kann nicht tippen: Das Fernsteuerungsportal hat keine Sitzung geliefert.</translation>
    </message>
    <message>
        <source>Keyloom cannot type: the remote desktop portal did not start a session.</source>
        <translation>Keyloom kann nicht tippen: Das Fernsteuerungsportal hat keine Sitzung gestartet.</translation>
    </message>
    <message>
        <source>GNOME stopped taking Keyloom&apos;s keystrokes. Keyloom asks again at the next delivery.</source>
        <translation>GNOME nimmt keine Tastendrücke von Keyloom mehr an. Keyloom fragt beim nächsten Einfügen erneut.</translation>
    </message>
</context>
<context>
    <name>PortalTypingEnvironment</name>
    <message>
        <source>GNOME does not let Keyloom set the clipboard while another window has the keyboard, so Keyloom cannot paste here: it types only what your keyboard layout has.</source>
        <translation>GNOME lässt Keyloom die Zwischenablage nicht setzen, während ein anderes Fenster die Tastatur hat, daher kann Keyloom hier nicht einfügen: Es tippt nur, was Ihre Tastaturbelegung hat.</translation>
    </message>
    <message>
        <source>Typing stopped: the hot key was held down.</source>
        <translation>Tippen angehalten: Das Tastenkürzel wurde gedrückt gehalten.</translation>
    </message>
    <message>
        <source>GNOME did not take Keyloom&apos;s keystrokes in time.</source>
        <translation>GNOME hat die Tastendrücke von Keyloom nicht rechtzeitig angenommen.</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>it is not a regular file</source>
        <translation>sie ist keine reguläre Datei</translation>
    </message>
    <message>
        <source>it is larger than %1 MB</source>
        <translation>sie ist größer als %1 MB</translation>
    </message>
    <message>
        <source>it would be larger than %1 MB, the most Keyloom reads</source>
        <translation>sie wäre größer als %1 MB, mehr als Keyloom liest</translation>
    </message>
    <message>
        <source>it is a link to a missing file</source>
        <translation>sie ist ein Verweis auf eine fehlende Datei</translation>
    </message>
    <message>
        <source>%1 cannot be read (%2). It is left as it is; changes are kept only until Keyloom quits.</source>
        <translation>%1 kann nicht gelesen werden (%2). Die Datei bleibt unverändert; Änderungen bleiben nur bis zum Beenden von Keyloom erhalten.</translation>
    </message>
    <message>
        <source>Changes cannot be saved: %1 cannot be read (%2) and is left as it is. They are kept until Keyloom quits.</source>
        <translation>Änderungen können nicht gespeichert werden: %1 kann nicht gelesen werden (%2) und bleibt unverändert. Sie bleiben bis zum Beenden von Keyloom erhalten.</translation>
    </message>
    <message>
        <source>Changes cannot be saved: %1 is damaged and could not be copied aside (%2).</source>
        <translation>Änderungen können nicht gespeichert werden: %1 ist beschädigt und konnte nicht beiseitekopiert werden (%2).</translation>
    </message>
    <message>
        <source>%1 was damaged and could not be read. It was copied to %2.</source>
        <translation>%1 war beschädigt und konnte nicht gelesen werden. Die Datei wurde nach %2 kopiert.</translation>
    </message>
    <message>
        <source>Changes could not be saved to %1: %2. They are kept in memory and saved again at the next change.</source>
        <translation>Änderungen konnten nicht in %1 gespeichert werden: %2. Sie bleiben im Speicher und werden bei der nächsten Änderung erneut gespeichert.</translation>
    </message>
    <message>
        <source>A value of %1 that could not be read could not be copied aside (%2).</source>
        <translation>Ein nicht lesbarer Wert aus %1 konnte nicht beiseitekopiert werden (%2).</translation>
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
    <message>
        <source>no access to send keystrokes</source>
        <translation>kein Zugriff zum Senden von Tastendrücken</translation>
    </message>
    <message>
        <source>Keyloom ended unexpectedly last time and left the keyboard changed; the keys and Caps Lock are as they were again.</source>
        <translation>Keyloom wurde beim letzten Mal unerwartet beendet und hat die Tastatur verändert hinterlassen; Tasten und Feststelltaste sind wieder wie zuvor.</translation>
    </message>
</context>
<context>
    <name>RemoteDesktopSession</name>
    <message>
        <source>Keyloom has not yet asked GNOME for permission to type.</source>
        <translation>Keyloom hat GNOME noch nicht um die Erlaubnis zum Tippen gebeten.</translation>
    </message>
    <message>
        <source>Keyloom is waiting for permission to type: allow &quot;Remote Desktop&quot; (keyboard) in the dialog GNOME shows.</source>
        <translation>Keyloom wartet auf die Erlaubnis zum Tippen: Erlauben Sie „Fernsteuerung“ (Tastatur) im Dialog, den GNOME zeigt.</translation>
    </message>
    <message>
        <source>Permission to type was refused. Keyloom asks again at the next delivery.</source>
        <translation>Die Erlaubnis zum Tippen wurde verweigert. Keyloom fragt beim nächsten Einfügen erneut.</translation>
    </message>
    <message>
        <source>GNOME ended Keyloom&apos;s remote desktop session. Keyloom asks again at the next delivery.</source>
        <translation>GNOME hat die Fernsteuerungssitzung von Keyloom beendet. Keyloom fragt beim nächsten Einfügen erneut.</translation>
    </message>
    <message>
        <source>Keyloom cannot type: the remote desktop portal failed.</source>
        <translation>Keyloom kann nicht tippen: Das Fernsteuerungsportal ist fehlgeschlagen.</translation>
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
        <translation type="vanished">Strg+Alt+Leertaste Auswahl · Strg+Alt+1…9 tippen</translation>
    </message>
    <message>
        <source>Hotkeys</source>
        <translation>Tastenkürzel</translation>
    </message>
    <message>
        <source>%1 chars/s</source>
        <translation>%1 Zeichen/s</translation>
    </message>
    <message>
        <source>%1 picker · %2…9 type snippet</source>
        <translation>%1 Auswahl · %2…9 Textbaustein tippen</translation>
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
        <translation type="vanished">Strg+Alt+%1</translation>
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
        <translation type="vanished">Zum Umsortieren ziehen – die ersten neun Textbausteine erhalten Strg+Alt+1…9.</translation>
    </message>
    <message>
        <source>Drag or press %1 / %2 to reorder — the first nine snippets get %3…9.</source>
        <translation>Zum Umsortieren ziehen oder %1 / %2 drücken – die ersten neun Textbausteine erhalten %3…9.</translation>
    </message>
</context>
<context>
    <name>SnippetStore</name>
    <message>
        <source>The stored snippets could not be read, so Keyloom started with its built-in ones. The stored list was copied to %1.</source>
        <translation>Die gespeicherten Textbausteine konnten nicht gelesen werden, daher hat Keyloom mit den eingebauten begonnen. Die gespeicherte Liste wurde nach %1 kopiert.</translation>
    </message>
</context>
<context>
    <name>SwayHotKeyBackend</name>
    <message>
        <source>Hot keys are sway key bindings, added while Keyloom runs.</source>
        <translation>Die Tastenkürzel sind sway-Tastenbelegungen, die gelten, solange Keyloom läuft.</translation>
    </message>
    <message>
        <source>Your sway configuration already binds %1; those bindings stay yours.</source>
        <translation>Ihre sway-Konfiguration belegt bereits %1; diese Belegungen bleiben erhalten.</translation>
    </message>
    <message>
        <source>This compositor gives applications no hot keys: in its configuration, bind Ctrl+Alt+1…9 to “keyloom deliver 1”…“9” and Ctrl+Alt+Space to “keyloom pick” (see the README).</source>
        <translation>Dieser Compositor gibt Anwendungen keine Tastenkürzel: Binden Sie in seiner Konfiguration Strg+Alt+1…9 an „keyloom deliver 1“…„9“ und Strg+Alt+Leertaste an „keyloom pick“ (siehe README).</translation>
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
    <name>VirtualKeyboardPoster</name>
    <message>
        <source>Keyloom lost its connection to the Wayland compositor.</source>
        <translation>Keyloom hat die Verbindung zum Wayland-Compositor verloren.</translation>
    </message>
    <message>
        <source>This Wayland compositor does not let applications type: it offers no virtual keyboard (zwp_virtual_keyboard_manager_v1).</source>
        <translation>Dieser Wayland-Compositor lässt Anwendungen nicht tippen: Er bietet keine virtuelle Tastatur an (zwp_virtual_keyboard_manager_v1).</translation>
    </message>
    <message>
        <source>Keyloom could not read the keyboard layout.</source>
        <translation>Keyloom konnte die Tastaturbelegung nicht lesen.</translation>
    </message>
    <message>
        <source>Keyloom could not hand a keyboard layout to the compositor.</source>
        <translation>Keyloom konnte dem Compositor keine Tastaturbelegung übergeben.</translation>
    </message>
    <message>
        <source>The Wayland compositor stopped accepting keystrokes.</source>
        <translation>Der Wayland-Compositor nimmt keine Tastendrücke mehr an.</translation>
    </message>
    <message>
        <source>Keyloom cannot type the character U+%1.</source>
        <translation>Keyloom kann das Zeichen U+%1 nicht tippen.</translation>
    </message>
    <message>
        <source>Keyloom does not know the key %1.</source>
        <translation>Keyloom kennt die Taste %1 nicht.</translation>
    </message>
    <message>
        <source>The keyboard layout has no key for this keystroke.</source>
        <translation>Die Tastaturbelegung hat keine Taste für diesen Tastendruck.</translation>
    </message>
</context>
<context>
    <name>WaylandAccess</name>
    <message>
        <source>Keyloom has no connection to the Wayland compositor.</source>
        <translation>Keyloom hat keine Verbindung zum Wayland-Compositor.</translation>
    </message>
    <message>
        <source>The Wayland compositor offers no seat to type on.</source>
        <translation>Der Wayland-Compositor bietet keinen Sitz (seat) zum Tippen an.</translation>
    </message>
    <message>
        <source>This Wayland compositor does not let applications type: it lacks the virtual keyboard protocol (zwp_virtual_keyboard_manager_v1). Keyloom types on sway, Hyprland, river, labwc and other wlroots compositors.</source>
        <translation>Dieser Wayland-Compositor lässt Anwendungen nicht tippen: Ihm fehlt das Protokoll für virtuelle Tastaturen (zwp_virtual_keyboard_manager_v1). Keyloom tippt unter sway, Hyprland, river, labwc und anderen wlroots-Compositoren.</translation>
    </message>
    <message>
        <source>This Wayland compositor does not let applications set the clipboard in the background (zwlr_data_control_manager_v1): choose typing instead of pasting in the settings.</source>
        <translation>Dieser Wayland-Compositor lässt Anwendungen die Zwischenablage nicht im Hintergrund setzen (zwlr_data_control_manager_v1): Wählen Sie in den Einstellungen Tippen statt Einfügen.</translation>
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
