#pragma once

#include "TypingEnvironment.h"
#include "library/Snippet.h"

#include <QObject>
#include <QPointer>

#include <memory>

class MainLoopTask;

// A running (or finished) delivery: its cancellation mark. Compared by identity.
using DeliveryHandle = std::shared_ptr<Cancellation>;

// Delivers one snippet into the focused window, by typing or pasting. One delivery at a time:
// a new deliver cancels the running one. Main thread only.
class TypingController : public QObject
{
    Q_OBJECT
public:
    explicit TypingController(TypingEnvironment environment, QObject* parent = nullptr);
    // Cancels the current delivery; it winds down on its own without touching this object.
    ~TypingController() override;

    // Starts a delivery (it begins once control returns to the event loop). Returns its handle,
    // or nullptr when synthetic input is not possible (access is requested instead).
    DeliveryHandle deliver(Snippet snippet);
    void stop();

    bool isTyping() const { return m_isTyping; }
    DeliveryHandle task() const { return m_task; }
    const TypingEnvironment& environment() const { return m_environment; }

    // Pacing constants.
    static constexpr double humanizeMin = 0.5;
    static constexpr double humanizeMax = 1.6;
    static constexpr double afterSpaceFactor = 1.4;
    static constexpr double afterPunctuationFactor = 2.5;
    static constexpr double pasteRestoreDelay = 0.3;

signals:
    void isTypingChanged(bool isTyping);
    void taskChanged();

private:
    void setIsTyping(bool value);
    void setTask(DeliveryHandle task);

    static MainLoopTask run(QPointer<TypingController> owner, TypingEnvironment environment,
                            TypingSettings settings, Snippet snippet, CancellationPtr cancel);
    static MainLoopTask typeText(QString text, bool humanize, double charactersPerSecond,
                                 TypingEnvironment environment, CancellationPtr cancel);
    static MainLoopTask pasteText(QString text, TypingEnvironment environment,
                                  CancellationPtr cancel);

    TypingEnvironment m_environment;
    bool m_isTyping = false;
    DeliveryHandle m_task;
};
