#pragma once

#include <QWidget>

// The picker's floating window: frameless, above other windows, not in the task bar, and able
// to take the keyboard focus. Reports when it stops being the active window.
class PickerPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PickerPanel(QWidget* parent = nullptr);

signals:
    // The panel was the active window and no longer is (the user went elsewhere).
    void resignedKey();

protected:
    void changeEvent(QEvent* event) override;

private:
    bool m_wasActive = false;
};
