<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="ru_RU">
<context>
    <name>AboutRow</name>
    <message>
        <source>Keyloom</source>
        <translation>Keyloom</translation>
    </message>
    <message>
        <source>Visit the Keyloom website</source>
        <translation>Открыть сайт Keyloom</translation>
    </message>
</context>
<context>
    <name>AccessibleRoles</name>
    <message>
        <source>Scroll up and down</source>
        <translation>Прокрутка вверх и вниз</translation>
    </message>
    <message>
        <source>Scroll left and right</source>
        <translation>Прокрутка влево и вправо</translation>
    </message>
</context>
<context>
    <name>CommandLine</name>
    <message>
        <source>Imported 1 snippet.</source>
        <translation>Импортирован 1 фрагмент.</translation>
    </message>
    <message numerus="yes">
        <source>Imported %n snippets.</source>
        <translation>
            <numerusform>Импортирован %n фрагмент.</numerusform>
            <numerusform>Импортировано %n фрагмента.</numerusform>
            <numerusform>Импортировано %n фрагментов.</numerusform>
        </translation>
    </message>
    <message>
        <source>Try &apos;keyloom --help&apos;.</source>
        <translation>Справка: «keyloom --help».</translation>
    </message>
    <message>
        <source>no command given</source>
        <translation>не указана команда</translation>
    </message>
    <message>
        <source>unknown command &quot;%1&quot;</source>
        <translation>неизвестная команда «%1»</translation>
    </message>
    <message>
        <source>--title goes with type, paste and deliver</source>
        <translation>--title используется с type, paste и deliver</translation>
    </message>
    <message>
        <source>--json goes with list</source>
        <translation>--json используется с list</translation>
    </message>
    <message>
        <source>give either N or --title, not both</source>
        <translation>укажите либо N, либо --title, но не оба</translation>
    </message>
    <message>
        <source>%1 needs the snippet&apos;s position N (1 is the first)</source>
        <translation>%1 требует номер фрагмента N (1 — первый)</translation>
    </message>
    <message>
        <source>&quot;%1&quot; is not a position (1 is the first)</source>
        <translation>«%1» — не номер (1 — первый)</translation>
    </message>
    <message>
        <source>import needs one FILE</source>
        <translation>import требует один ФАЙЛ</translation>
    </message>
    <message>
        <source>cannot read %1: %2</source>
        <translation>не удаётся прочитать %1: %2</translation>
    </message>
    <message>
        <source>%1 is too large to import (more than %2 bytes)</source>
        <translation>%1 слишком велик для импорта (больше %2 байт)</translation>
    </message>
    <message>
        <source>%1 refused, nothing imported: %2</source>
        <translation>%1 отклонён, ничего не импортировано: %2</translation>
    </message>
    <message>
        <source>export takes at most one FILE</source>
        <translation>export принимает не больше одного ФАЙЛА</translation>
    </message>
    <message>
        <source>%1 takes no argument</source>
        <translation>%1 не принимает аргументов</translation>
    </message>
    <message>
        <source>Keyloom is not running</source>
        <translation>Keyloom не запущен</translation>
    </message>
    <message>
        <source>no private runtime folder to reach Keyloom through</source>
        <translation>нет личной папки времени выполнения для связи с Keyloom</translation>
    </message>
    <message>
        <source>Keyloom did not start</source>
        <translation>Keyloom не запустился</translation>
    </message>
    <message>
        <source>cannot write %1: %2</source>
        <translation>не удаётся записать %1: %2</translation>
    </message>
</context>
<context>
    <name>ContentView</name>
    <message>
        <source>Add Snippet</source>
        <translation>Добавить фрагмент</translation>
    </message>
    <message>
        <source>Delete Snippet</source>
        <translation>Удалить фрагмент</translation>
    </message>
    <message>
        <source>Snippet manager</source>
        <translation>Управление фрагментами</translation>
    </message>
    <message>
        <source>Snippets</source>
        <translation>Фрагменты</translation>
    </message>
    <message>
        <source>Delete</source>
        <translation>Удалить</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Настройки…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выйти</translation>
    </message>
    <message>
        <source>Keyloom</source>
        <translation>Keyloom</translation>
    </message>
    <message>
        <source>Keyloom menu</source>
        <translation>Меню Keyloom</translation>
    </message>
    <message>
        <source>Move Up</source>
        <translation>Переместить вверх</translation>
    </message>
    <message>
        <source>Move Down</source>
        <translation>Переместить вниз</translation>
    </message>
    <message>
        <source>Undo</source>
        <translation>Отменить</translation>
    </message>
    <message>
        <source>More tools</source>
        <translation>Другие инструменты</translation>
    </message>
    <message>
        <source>Snippets deleted</source>
        <translation>Фрагменты удалены</translation>
    </message>
    <message>
        <source>Clear search</source>
        <translation>Очистить поиск</translation>
    </message>
    <message>
        <source>Search</source>
        <translation>Поиск</translation>
    </message>
    <message>
        <source>Search snippets</source>
        <translation>Поиск фрагментов</translation>
    </message>
    <message>
        <source>Edit Title</source>
        <translation>Изменить название</translation>
    </message>
    <message>
        <source>“%1” deleted.</source>
        <translation>«%1» удалён.</translation>
    </message>
    <message numerus="yes">
        <source>%n snippets deleted.</source>
        <translation>
            <numerusform>Удалён %n фрагмент.</numerusform>
            <numerusform>Удалено %n фрагмента.</numerusform>
            <numerusform>Удалено %n фрагментов.</numerusform>
        </translation>
    </message>
    <message>
        <source>Matches: %1</source>
        <translation>Совпадений: %1</translation>
    </message>
    <message>
        <source>Snippet tools</source>
        <translation>Инструменты фрагментов</translation>
    </message>
    <message>
        <source>Divider between the list and the editor</source>
        <translation>Разделитель между списком и редактором</translation>
    </message>
</context>
<context>
    <name>ControlServer</name>
    <message>
        <source>Keyloom quit</source>
        <translation>Keyloom завершён</translation>
    </message>
    <message>
        <source>request too large (more than %1 bytes)</source>
        <translation>запрос слишком большой (более %1 байт)</translation>
    </message>
    <message>
        <source>no snippet at position %1 (there are none)</source>
        <translation>нет фрагмента на позиции %1 (фрагментов нет)</translation>
    </message>
    <message>
        <source>no snippet at position %1 (there are %2)</source>
        <translation>нет фрагмента на позиции %1 (всего фрагментов: %2)</translation>
    </message>
    <message>
        <source>no snippet titled &quot;%1&quot;</source>
        <translation>нет фрагмента с названием «%1»</translation>
    </message>
    <message>
        <source>stopped</source>
        <translation>остановлено</translation>
    </message>
    <message>
        <source>the snippets were added but could not be saved</source>
        <translation>фрагменты добавлены, но их не удалось сохранить</translation>
    </message>
    <message>
        <source>the snippets were not added: the library would be larger than %1 MB, the most Keyloom reads</source>
        <translation>фрагменты не добавлены: библиотека была бы больше %1 МБ — больше, чем читает Keyloom</translation>
    </message>
    <message>
        <source>waiting until no key is held down</source>
        <translation>ожидание: пока не будут отпущены все клавиши</translation>
    </message>
    <message>
        <source>waiting for the Keyloom menu or the picker to close</source>
        <translation>ожидание: пока не закроется меню Keyloom или окно выбора</translation>
    </message>
</context>
<context>
    <name>FakeInputPoster</name>
    <message>
        <source>Type text snippets into the focused window</source>
        <translation>Набирать текстовые фрагменты в активном окне</translation>
    </message>
    <message>
        <source>Keyloom lost its connection to the Wayland compositor.</source>
        <translation>Keyloom потерял соединение с композитором Wayland.</translation>
    </message>
    <message>
        <source>KWin does not let Keyloom type: it offers fake input only to programs whose desktop file asks for it.</source>
        <translation>KWin не позволяет Keyloom набирать текст: он даёт имитацию ввода только программам, чей desktop-файл её запрашивает.</translation>
    </message>
    <message>
        <source>Keyloom could not read the keyboard layout.</source>
        <translation>Keyloom не смог прочитать раскладку клавиатуры.</translation>
    </message>
    <message>
        <source>The keyboard layout has no key for the character %1.</source>
        <translation>В раскладке клавиатуры нет клавиши для символа %1.</translation>
    </message>
    <message>
        <source>Keyloom does not know the key %1.</source>
        <translation>Keyloom не знает клавишу %1.</translation>
    </message>
    <message>
        <source>The keyboard layout has no key for this keystroke.</source>
        <translation>В раскладке клавиатуры нет клавиши для этого нажатия.</translation>
    </message>
    <message>
        <source>The Wayland compositor stopped accepting keystrokes.</source>
        <translation>Композитор Wayland перестал принимать нажатия клавиш.</translation>
    </message>
</context>
<context>
    <name>KGlobalAccelHotKeyBackend</name>
    <message>
        <source>Show the snippet picker</source>
        <translation>Показать выбор фрагмента</translation>
    </message>
    <message>
        <source>Type snippet %1</source>
        <translation>Набрать фрагмент %1</translation>
    </message>
    <message>
        <source>Hot keys are KDE global shortcuts: change them in System Settings → Shortcuts → Keyloom.</source>
        <translation>Горячие клавиши — глобальные комбинации KDE: измените их в «Параметрах системы» → «Комбинации клавиш» → Keyloom.</translation>
    </message>
    <message>
        <source>Some have no key there now (another program holds the chord, or it was cleared): set them in System Settings.</source>
        <translation>У некоторых сейчас нет клавиш (комбинацию занимает другая программа или её очистили): задайте их в «Параметрах системы».</translation>
    </message>
</context>
<context>
    <name>KdeAccess</name>
    <message>
        <source>Keyloom has no connection to the Wayland compositor.</source>
        <translation>У Keyloom нет соединения с композитором Wayland.</translation>
    </message>
    <message>
        <source>The Wayland compositor offers no seat to type on.</source>
        <translation>Композитор Wayland не предоставляет рабочее место (seat) для ввода.</translation>
    </message>
    <message>
        <source>KWin lets Keyloom type only when Keyloom&apos;s desktop file (keyloom.desktop, installed with Keyloom) names this program&apos;s full path in Exec= and holds X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input. Reinstall Keyloom, then start it again.</source>
        <translation>KWin позволяет Keyloom набирать текст, только если desktop-файл Keyloom (keyloom.desktop, устанавливается вместе с Keyloom) указывает в Exec= полный путь к этой программе и содержит X-KDE-Wayland-Interfaces=org_kde_kwin_fake_input. Переустановите Keyloom и запустите его снова.</translation>
    </message>
    <message>
        <source>KWin does not let Keyloom set the clipboard in the background (zwlr_data_control_manager_v1): choose typing instead of pasting in the settings.</source>
        <translation>KWin не позволяет Keyloom изменять буфер обмена в фоне (zwlr_data_control_manager_v1): выберите в настройках набор вместо вставки.</translation>
    </message>
</context>
<context>
    <name>Keyloom</name>
    <message>
        <source>Keystrokes cannot be sent here.</source>
        <translation>Здесь нельзя отправлять нажатия клавиш.</translation>
    </message>
    <message>
        <source>There is no clipboard here.</source>
        <translation>Здесь нет буфера обмена.</translation>
    </message>
    <message>
        <source>There is no clipboard to paste through.</source>
        <translation>Нет буфера обмена для вставки.</translation>
    </message>
    <message>
        <source>The clipboard could not be taken over.</source>
        <translation>Не удалось занять буфер обмена.</translation>
    </message>
    <message>
        <source>There is no X display to type into.</source>
        <translation type="vanished">Нет X-дисплея для ввода.</translation>
    </message>
    <message>
        <source>The X server cannot take synthetic keystrokes (XTEST).</source>
        <translation type="vanished">X-сервер не принимает синтетические нажатия клавиш (XTEST).</translation>
    </message>
    <message>
        <source>“%1” could not be typed: no free key to bind it to.</source>
        <translation type="vanished">«%1» не удалось ввести: нет свободной клавиши для него.</translation>
    </message>
    <message>
        <source>The keyboard map could not be read.</source>
        <translation type="vanished">Не удалось прочитать раскладку клавиатуры.</translation>
    </message>
    <message>
        <source>Key %1 has no X11 equivalent.</source>
        <translation type="vanished">У клавиши %1 нет соответствия в X11.</translation>
    </message>
    <message>
        <source>The keyboard has no key for this keystroke.</source>
        <translation type="vanished">На клавиатуре нет клавиши для этого нажатия.</translation>
    </message>
    <message>
        <source>Typing stopped: %1 was held down.</source>
        <translation>Ввод остановлен: была зажата клавиша %1.</translation>
    </message>
    <message>
        <source>The window to type into did not get the keyboard back; nothing was typed.</source>
        <translation>Окно для ввода не получило клавиатуру обратно; ничего не введено.</translation>
    </message>
    <message>
        <source>The compositor offers no clipboard access.</source>
        <translation>Композитор не даёт доступа к буферу обмена.</translation>
    </message>
    <message>
        <source>The clipboard could not be read.</source>
        <translation>Не удалось прочитать буфер обмена.</translation>
    </message>
    <message>
        <source>%1 cannot be typed on this keyboard, and there is no clipboard to paste it through.</source>
        <translation>%1 нельзя набрать на этой клавиатуре, а буфера обмена для вставки нет.</translation>
    </message>
    <message>
        <source>%1 cannot be typed on this keyboard, and the clipboard to paste it through could not be saved: %2</source>
        <translation>%1 нельзя набрать на этой клавиатуре, а буфер обмена для вставки не удалось сохранить: %2</translation>
    </message>
    <message>
        <source>%1 could not be pasted: the window did not take it from the clipboard.</source>
        <translation>Не удалось вставить %1: окно не взяло его из буфера обмена.</translation>
    </message>
    <message>
        <source>%1 is not on the keyboard layout and no free key is left to type it.</source>
        <translation>%1 нет в раскладке клавиатуры, и не осталось свободной клавиши, чтобы его напечатать.</translation>
    </message>
    <message>
        <source>%1 is not on the keyboard layout and the X server refused a key for it.</source>
        <translation>%1 нет в раскладке клавиатуры, и X-сервер не дал назначить для него клавишу.</translation>
    </message>
    <message>
        <source>Key code %1 names no key Keyloom can press.</source>
        <translation>Код клавиши %1 не соответствует ни одной клавише, которую Keyloom может нажать.</translation>
    </message>
    <message>
        <source>A key the snippet needs is not on the keyboard layout and no key can be bound for it.</source>
        <translation>Клавиши, нужной фрагменту, нет в раскладке клавиатуры, и назначить для неё клавишу нельзя.</translation>
    </message>
    <message>
        <source>The program that owns the clipboard did not answer; nothing was pasted, so the clipboard is left as it is.</source>
        <translation>Программа, которой принадлежит буфер обмена, не ответила; ничего не вставлено, буфер обмена оставлен как есть.</translation>
    </message>
    <message>
        <source>The clipboard holds more than can be kept during a paste; nothing was pasted, so it is left as it is.</source>
        <translation>В буфере обмена больше данных, чем можно сохранить на время вставки; ничего не вставлено, буфер оставлен как есть.</translation>
    </message>
    <message>
        <source>Typing stopped: the window changed.</source>
        <translation>Ввод остановлен: окно сменилось.</translation>
    </message>
    <message>
        <source>Typing stopped: a Keyloom menu kept the keyboard.</source>
        <translation>Ввод остановлен: меню Keyloom удерживало клавиатуру.</translation>
    </message>
    <message>
        <source>The snippet holds U+%1, which cannot be typed or pasted; nothing was delivered.</source>
        <translation>Фрагмент содержит U+%1, который нельзя ни напечатать, ни вставить; ничего не передано.</translation>
    </message>
    <message>
        <source>The window did not take the paste.</source>
        <translation>Окно не приняло вставку.</translation>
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
        <translation>Фрагменты</translation>
    </message>
    <message>
        <source>Keyloom Settings</source>
        <translation>Настройки Keyloom</translation>
    </message>
    <message>
        <source>Keyloom could not finish typing</source>
        <translation>Keyloom не смог завершить ввод</translation>
    </message>
    <message>
        <source>Keyloom is waiting to type: a key is held down or a menu is open</source>
        <translation>Keyloom ждёт, чтобы печатать: нажата клавиша или открыто меню</translation>
    </message>
</context>
<context>
    <name>MenuContent</name>
    <message>
        <source>⚠️ Grant Accessibility Access…</source>
        <translation>⚠️ Предоставить доступ к специальным возможностям…</translation>
    </message>
    <message>
        <source>Stop Typing</source>
        <translation>Остановить ввод</translation>
    </message>
    <message>
        <source>Manage Snippets…</source>
        <translation>Управление фрагментами…</translation>
    </message>
    <message>
        <source>Settings…</source>
        <translation>Настройки…</translation>
    </message>
    <message>
        <source>Quit</source>
        <translation>Выйти</translation>
    </message>
    <message>
        <source>More Snippets</source>
        <translation>Другие фрагменты</translation>
    </message>
    <message>
        <source>Search All Snippets…</source>
        <translation>Искать во всех фрагментах…</translation>
    </message>
    <message>
        <source>Snippets %1–%2</source>
        <translation>Фрагменты %1–%2</translation>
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
        <translation type="vanished">Keyloom не может печатать: служба удалённого рабочего стола mutter не открыла сеанс.</translation>
    </message>
</context>
<context>
    <name>PickerModel</name>
    <message>
        <source>Shortcut Control %1</source>
        <translation>Сочетание клавиш Control %1</translation>
    </message>
</context>
<context>
    <name>PickerPanel</name>
    <message>
        <source>Pick a Snippet</source>
        <translation>Выбор фрагмента</translation>
    </message>
</context>
<context>
    <name>PickerRow</name>
    <message>
        <source>Ctrl+%1</source>
        <translation type="vanished">Ctrl+%1</translation>
    </message>
</context>
<context>
    <name>PickerView</name>
    <message>
        <source>Search snippets</source>
        <translation>Поиск фрагментов</translation>
    </message>
    <message>
        <source>No matches</source>
        <translation>Ничего не найдено</translation>
    </message>
    <message>
        <source>Up and Down choose, Return types the snippet, Escape closes</source>
        <translation>Вверх и Вниз выбирают, Enter вводит фрагмент, Escape закрывает</translation>
    </message>
    <message>
        <source>Matching snippets</source>
        <translation>Подходящие фрагменты</translation>
    </message>
</context>
<context>
    <name>PortalHotKeyBackend</name>
    <message>
        <source>Show the snippet picker</source>
        <translation>Показать выбор фрагментов</translation>
    </message>
    <message>
        <source>Deliver snippet %1</source>
        <translation>Вставить фрагмент %1</translation>
    </message>
    <message>
        <source>Asking the desktop for global shortcuts.</source>
        <translation>Запрос глобальных сочетаний клавиш у рабочего стола.</translation>
    </message>
    <message>
        <source>The hot keys are the desktop&apos;s global shortcuts: change them in its keyboard settings.</source>
        <translation>Горячие клавиши — глобальные сочетания рабочего стола: изменить их можно в его настройках клавиатуры.</translation>
    </message>
    <message>
        <source>The desktop did not bind Keyloom&apos;s global shortcuts. Bind &quot;keyloom deliver N&quot; and &quot;keyloom pick&quot; as custom shortcuts in Settings → Keyboard.</source>
        <translation>Рабочий стол не назначил глобальные сочетания Keyloom. Назначьте «keyloom deliver N» и «keyloom pick» как свои сочетания в Параметры → Клавиатура.</translation>
    </message>
    <message>
        <source>This desktop has no global shortcuts portal. Bind &quot;keyloom deliver N&quot; and &quot;keyloom pick&quot; as custom shortcuts in Settings → Keyboard → Keyboard Shortcuts.</source>
        <translation>У этого рабочего стола нет портала глобальных сочетаний клавиш. Назначьте «keyloom deliver N» и «keyloom pick» как свои сочетания в Параметры → Клавиатура → Комбинации клавиш.</translation>
    </message>
</context>
<context>
    <name>PortalKeystrokePoster</name>
    <message>
        <source>Keyloom cannot send key code %1.</source>
        <translation>Keyloom не может отправить код клавиши %1.</translation>
    </message>
    <message>
        <source>The current keyboard layout cannot type “%1”, and GNOME lets Keyloom type only what the layout has.</source>
        <translation>Текущая раскладка клавиатуры не может напечатать «%1», а GNOME позволяет Keyloom печатать только то, что есть в раскладке.</translation>
    </message>
    <message>
        <source>GNOME&apos;s remote desktop session is still starting; nothing was typed.</source>
        <translation>Сеанс удалённого рабочего стола GNOME ещё запускается; ничего не набрано.</translation>
    </message>
</context>
<context>
    <name>PortalRemoteDesktop</name>
    <message>
        <source>Keyloom cannot type: there is no D-Bus session bus.</source>
        <translation>Keyloom не может печатать: нет сеансовой шины D-Bus.</translation>
    </message>
    <message>
        <source>Keyloom cannot type: this desktop offers no remote desktop portal (install xdg-desktop-portal-gnome).</source>
        <translation>Keyloom не может печатать: рабочий стол не предоставляет портал удалённого рабочего стола (установите xdg-desktop-portal-gnome).</translation>
    </message>
    <message>
        <source>Keyloom cannot type: the remote desktop portal gave no session.</source>
        <translation>Keyloom не может печатать: портал удалённого рабочего стола не выдал сеанс.</translation>
    </message>
    <message>
        <source>Keyloom cannot type: the remote desktop portal did not start a session.</source>
        <translation>Keyloom не может печатать: портал удалённого рабочего стола не открыл сеанс.</translation>
    </message>
    <message>
        <source>GNOME stopped taking Keyloom&apos;s keystrokes. Keyloom asks again at the next delivery.</source>
        <translation>GNOME перестал принимать нажатия клавиш от Keyloom. Keyloom спросит снова при следующей вставке.</translation>
    </message>
</context>
<context>
    <name>PortalTypingEnvironment</name>
    <message>
        <source>GNOME does not let Keyloom set the clipboard while another window has the keyboard, so Keyloom cannot paste here: it types only what your keyboard layout has.</source>
        <translation>GNOME не позволяет Keyloom менять буфер обмена, пока клавиатура у другого окна, поэтому Keyloom не может здесь вставлять: он печатает только то, что есть в вашей раскладке.</translation>
    </message>
    <message>
        <source>Typing stopped: the hot key was held down.</source>
        <translation>Ввод остановлен: горячая клавиша удерживалась нажатой.</translation>
    </message>
    <message>
        <source>GNOME did not take Keyloom&apos;s keystrokes in time.</source>
        <translation>GNOME не принял нажатия клавиш Keyloom вовремя.</translation>
    </message>
</context>
<context>
    <name>Preferences</name>
    <message>
        <source>it is not a regular file</source>
        <translation>это не обычный файл</translation>
    </message>
    <message>
        <source>it is larger than %1 MB</source>
        <translation>он больше %1 МБ</translation>
    </message>
    <message>
        <source>it would be larger than %1 MB, the most Keyloom reads</source>
        <translation>он был бы больше %1 МБ — больше, чем читает Keyloom</translation>
    </message>
    <message>
        <source>it is a link to a missing file</source>
        <translation>это ссылка на отсутствующий файл</translation>
    </message>
    <message>
        <source>%1 cannot be read (%2). It is left as it is; changes are kept only until Keyloom quits.</source>
        <translation>Не удаётся прочитать %1 (%2). Файл оставлен как есть; изменения хранятся только до выхода из Keyloom.</translation>
    </message>
    <message>
        <source>Changes cannot be saved: %1 cannot be read (%2) and is left as it is. They are kept until Keyloom quits.</source>
        <translation>Изменения не удаётся сохранить: не удаётся прочитать %1 (%2), файл оставлен как есть. Изменения хранятся до выхода из Keyloom.</translation>
    </message>
    <message>
        <source>Changes cannot be saved: %1 is damaged and could not be copied aside (%2).</source>
        <translation>Изменения не удаётся сохранить: %1 повреждён, и не удалось сохранить его копию (%2).</translation>
    </message>
    <message>
        <source>%1 was damaged and could not be read. It was copied to %2.</source>
        <translation>%1 был повреждён и не читается. Он скопирован в %2.</translation>
    </message>
    <message>
        <source>Changes could not be saved to %1: %2. They are kept in memory and saved again at the next change.</source>
        <translation>Не удалось сохранить изменения в %1: %2. Они хранятся в памяти и будут сохранены снова при следующем изменении.</translation>
    </message>
    <message>
        <source>A value of %1 that could not be read could not be copied aside (%2).</source>
        <translation>Нечитаемое значение из %1 не удалось сохранить в копию (%2).</translation>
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
        <translation>Keyloom не может отправлять нажатия клавиш.</translation>
    </message>
    <message>
        <source>no access to send keystrokes</source>
        <translation>нет доступа для отправки нажатий клавиш</translation>
    </message>
    <message>
        <source>Keyloom ended unexpectedly last time and left the keyboard changed; the keys and Caps Lock are as they were again.</source>
        <translation>В прошлый раз Keyloom завершился неожиданно и оставил клавиатуру изменённой; клавиши и Caps Lock снова такие, как были.</translation>
    </message>
</context>
<context>
    <name>RemoteDesktopSession</name>
    <message>
        <source>Keyloom has not yet asked GNOME for permission to type.</source>
        <translation>Keyloom ещё не запросил у GNOME разрешение печатать.</translation>
    </message>
    <message>
        <source>Keyloom is waiting for permission to type: allow &quot;Remote Desktop&quot; (keyboard) in the dialog GNOME shows.</source>
        <translation>Keyloom ждёт разрешения печатать: разрешите «Удалённый рабочий стол» (клавиатура) в окне, которое показывает GNOME.</translation>
    </message>
    <message>
        <source>Permission to type was refused. Keyloom asks again at the next delivery.</source>
        <translation>В разрешении печатать отказано. Keyloom спросит снова при следующей вставке.</translation>
    </message>
    <message>
        <source>GNOME ended Keyloom&apos;s remote desktop session. Keyloom asks again at the next delivery.</source>
        <translation>GNOME завершил сеанс удалённого рабочего стола Keyloom. Keyloom спросит снова при следующей вставке.</translation>
    </message>
    <message>
        <source>Keyloom cannot type: the remote desktop portal failed.</source>
        <translation>Keyloom не может печатать: сбой портала удалённого рабочего стола.</translation>
    </message>
</context>
<context>
    <name>SettingsView</name>
    <message>
        <source>Keyloom Settings</source>
        <translation>Настройки Keyloom</translation>
    </message>
    <message>
        <source>Typing</source>
        <translation>Ввод</translation>
    </message>
    <message>
        <source>General</source>
        <translation>Общие</translation>
    </message>
    <message>
        <source>About</source>
        <translation>О программе</translation>
    </message>
    <message>
        <source>Type character by character</source>
        <translation>Печатать посимвольно</translation>
    </message>
    <message>
        <source>Paste instantly</source>
        <translation>Вставлять сразу</translation>
    </message>
    <message>
        <source>Mode</source>
        <translation>Режим</translation>
    </message>
    <message>
        <source>Typing speed</source>
        <translation>Скорость ввода</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>Скорость</translation>
    </message>
    <message>
        <source>Humanize rhythm</source>
        <translation>Человеческий ритм</translation>
    </message>
    <message>
        <source>Launch at login</source>
        <translation>Запускать при входе в систему</translation>
    </message>
    <message>
        <source>Granted</source>
        <translation>Предоставлен</translation>
    </message>
    <message>
        <source>Grant Access…</source>
        <translation>Предоставить доступ…</translation>
    </message>
    <message>
        <source>Accessibility</source>
        <translation>Спец. возможности</translation>
    </message>
    <message>
        <source>Ctrl+Alt+Space picker · Ctrl+Alt+1…9 type snippet</source>
        <translation type="vanished">Ctrl+Alt+Space выбор · Ctrl+Alt+1…9 ввод</translation>
    </message>
    <message>
        <source>Hotkeys</source>
        <translation>Горячие клавиши</translation>
    </message>
    <message>
        <source>%1 chars/s</source>
        <translation>%1 симв./с</translation>
    </message>
    <message>
        <source>%1 picker · %2…9 type snippet</source>
        <translation>%1 выбор · %2…9 ввод фрагмента</translation>
    </message>
</context>
<context>
    <name>SnippetEditor</name>
    <message>
        <source>Title</source>
        <translation>Название</translation>
    </message>
    <message>
        <source>Text</source>
        <translation>Текст</translation>
    </message>
    <message>
        <source>A tab moves to the next form field and a newline presses Return, so “email⇥password⏎” fills and submits a login form.</source>
        <translation>Табуляция переходит к следующему полю формы, а перевод строки нажимает Enter, поэтому «почта⇥пароль⏎» заполняет и отправляет форму входа.</translation>
    </message>
</context>
<context>
    <name>SnippetListModel</name>
    <message>
        <source>Shortcut Control Alt %1</source>
        <translation>Сочетание клавиш Control Alt %1</translation>
    </message>
    <message>
        <source>Ctrl+Alt+%1</source>
        <translation type="vanished">Ctrl+Alt+%1</translation>
    </message>
</context>
<context>
    <name>SnippetPlaceholder</name>
    <message>
        <source>No Snippet Selected</source>
        <translation>Фрагмент не выбран</translation>
    </message>
    <message>
        <source>Drag to reorder — the first nine snippets get Ctrl+Alt+1…9.</source>
        <translation type="vanished">Перетащите, чтобы изменить порядок: первые девять фрагментов получают Ctrl+Alt+1…9.</translation>
    </message>
    <message>
        <source>Drag or press %1 / %2 to reorder — the first nine snippets get %3…9.</source>
        <translation>Перетащите или нажмите %1 / %2, чтобы изменить порядок — первые девять фрагментов получают %3…9.</translation>
    </message>
</context>
<context>
    <name>SnippetStore</name>
    <message>
        <source>The stored snippets could not be read, so Keyloom started with its built-in ones. The stored list was copied to %1.</source>
        <translation>Сохранённые фрагменты не удалось прочитать, поэтому Keyloom запущен со встроенными. Сохранённый список скопирован в %1.</translation>
    </message>
</context>
<context>
    <name>SwayHotKeyBackend</name>
    <message>
        <source>Hot keys are sway key bindings, added while Keyloom runs.</source>
        <translation>Горячие клавиши — это привязки клавиш sway, добавленные на время работы Keyloom.</translation>
    </message>
    <message>
        <source>Your sway configuration already binds %1; those bindings stay yours.</source>
        <translation>В вашей конфигурации sway уже назначено %1; эти привязки остаются вашими.</translation>
    </message>
    <message>
        <source>This compositor gives applications no hot keys: in its configuration, bind Ctrl+Alt+1…9 to “keyloom deliver 1”…“9” and Ctrl+Alt+Space to “keyloom pick” (see the README).</source>
        <translation>Этот композитор не даёт приложениям горячих клавиш: в его настройках назначьте Ctrl+Alt+1…9 на «keyloom deliver 1»…«9» и Ctrl+Alt+Space на «keyloom pick» (см. README).</translation>
    </message>
</context>
<context>
    <name>VersionInfo</name>
    <message>
        <source>Version %1 (%2)</source>
        <translation>Версия %1 (%2)</translation>
    </message>
</context>
<context>
    <name>VirtualKeyboardPoster</name>
    <message>
        <source>Keyloom lost its connection to the Wayland compositor.</source>
        <translation>Keyloom потерял соединение с композитором Wayland.</translation>
    </message>
    <message>
        <source>This Wayland compositor does not let applications type: it offers no virtual keyboard (zwp_virtual_keyboard_manager_v1).</source>
        <translation>Этот композитор Wayland не позволяет приложениям печатать: он не предоставляет виртуальную клавиатуру (zwp_virtual_keyboard_manager_v1).</translation>
    </message>
    <message>
        <source>Keyloom could not read the keyboard layout.</source>
        <translation>Keyloom не смог прочитать раскладку клавиатуры.</translation>
    </message>
    <message>
        <source>Keyloom could not hand a keyboard layout to the compositor.</source>
        <translation>Keyloom не смог передать раскладку клавиатуры композитору.</translation>
    </message>
    <message>
        <source>The Wayland compositor stopped accepting keystrokes.</source>
        <translation>Композитор Wayland перестал принимать нажатия клавиш.</translation>
    </message>
    <message>
        <source>Keyloom cannot type the character U+%1.</source>
        <translation>Keyloom не может ввести символ U+%1.</translation>
    </message>
    <message>
        <source>Keyloom does not know the key %1.</source>
        <translation>Keyloom не знает клавишу %1.</translation>
    </message>
    <message>
        <source>The keyboard layout has no key for this keystroke.</source>
        <translation>В раскладке клавиатуры нет клавиши для этого нажатия.</translation>
    </message>
</context>
<context>
    <name>WaylandAccess</name>
    <message>
        <source>Keyloom has no connection to the Wayland compositor.</source>
        <translation>У Keyloom нет соединения с композитором Wayland.</translation>
    </message>
    <message>
        <source>The Wayland compositor offers no seat to type on.</source>
        <translation>Композитор Wayland не предоставляет рабочее место (seat) для ввода.</translation>
    </message>
    <message>
        <source>This Wayland compositor does not let applications type: it lacks the virtual keyboard protocol (zwp_virtual_keyboard_manager_v1). Keyloom types on sway, Hyprland, river, labwc and other wlroots compositors.</source>
        <translation>Этот композитор Wayland не позволяет приложениям печатать: в нём нет протокола виртуальной клавиатуры (zwp_virtual_keyboard_manager_v1). Keyloom печатает в sway, Hyprland, river, labwc и других композиторах на основе wlroots.</translation>
    </message>
    <message>
        <source>This Wayland compositor does not let applications set the clipboard in the background (zwlr_data_control_manager_v1): choose typing instead of pasting in the settings.</source>
        <translation>Этот композитор Wayland не позволяет приложениям менять буфер обмена в фоне (zwlr_data_control_manager_v1): выберите в настройках ввод вместо вставки.</translation>
    </message>
</context>
<context>
    <name>X11Access</name>
    <message>
        <source>This is a Wayland session: Keyloom can send keystrokes only in an X11 session.</source>
        <translation>Это сеанс Wayland: Keyloom может отправлять нажатия клавиш только в сеансе X11.</translation>
    </message>
    <message>
        <source>No X display is open, so Keyloom cannot send keystrokes.</source>
        <translation>X-дисплей не открыт, поэтому Keyloom не может отправлять нажатия клавиш.</translation>
    </message>
    <message>
        <source>The X server does not offer the XTEST extension, so Keyloom cannot send keystrokes.</source>
        <translation>X-сервер не предоставляет расширение XTEST, поэтому Keyloom не может отправлять нажатия клавиш.</translation>
    </message>
</context>
</TS>
