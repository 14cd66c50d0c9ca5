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
</context>
<context>
    <name>PickerRow</name>
    <message>
        <source>Ctrl+%1</source>
        <translation>Ctrl+%1</translation>
    </message>
</context>
<context>
    <name>PickerView</name>
    <message>
        <source>Search snippets</source>
        <translation>Поиск фрагментов</translation>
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
        <translation>Ctrl+Alt+Space выбор · Ctrl+Alt+1…9 ввод</translation>
    </message>
    <message>
        <source>Hotkeys</source>
        <translation>Горячие клавиши</translation>
    </message>
    <message>
        <source>%1 chars/s</source>
        <translation>%1 симв./с</translation>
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
        <translation>Ctrl+Alt+%1</translation>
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
        <translation>Перетащите, чтобы изменить порядок: первые девять фрагментов получают Ctrl+Alt+1…9.</translation>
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
