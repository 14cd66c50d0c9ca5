// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: 2026 The Keyloom developers

#include "TypingController.h"

#include "MainLoopTask.h"
#include "TypingLog.h"
#include "library/Graphemes.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

#include <time.h>

namespace {

bool isLineBreak(const QString& character)
{
    return character == u"\n" || character == u"\r" || character == u"\r\n";
}

// Return for all three line-break forms so forms submit; Tab moves to the next field.
Keystroke keystrokeFor(const QString& character)
{
    if (isLineBreak(character))
        return Keystroke::key(Keystroke::returnKey);
    if (character == u"\t")
        return Keystroke::key(Keystroke::tabKey);
    return Keystroke::unicode(character);
}

// Uniform on the closed range [humanizeMin, humanizeMax].
double humanizeFactor(std::mt19937& random)
{
    std::uniform_real_distribution<double> distribution(
        TypingController::humanizeMin,
        std::nextafter(TypingController::humanizeMax, std::numeric_limits<double>::infinity()));
    return std::min(distribution(random), TypingController::humanizeMax);
}

// `random` is the delivery's own: nothing is shared between deliveries.
double pauseAfter(const QString& character, double base, bool humanize, std::mt19937& random)
{
    if (!humanize)
        return base;
    double pause = base * humanizeFactor(random);
    if (character == u" ")
        pause *= TypingController::afterSpaceFactor;
    if (character.size() == 1 && QStringView(u".,!?\n\t").contains(character.front()))
        pause *= TypingController::afterPunctuationFactor;
    return pause;
}

// The clock the environment's waits count on, in seconds.
std::function<double()> clockOf(const TypingEnvironment& environment)
{
    if (environment.now)
        return environment.now;
    return [] {
        timespec now{};
        clock_gettime(CLOCK_BOOTTIME, &now);
        return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
    };
}

MainLoopTask::Wait sleepFor(const TypingEnvironment& environment, double seconds,
                            const CancellationPtr& cancel)
{
    return MainLoopTask::Wait([&environment, seconds, cancel](MainLoopTask::Done done) {
        environment.sleep(seconds, cancel, std::move(done));
    });
}

// Waits are made by plain functions, never as lambdas inside a co_await expression: GCC 12
// destroys such a lambda's captures twice.
MainLoopTask::Wait resumeWith(MainLoopTask::Done& slot)
{
    return MainLoopTask::Wait([&slot](MainLoopTask::Done done) { slot = std::move(done); });
}

MainLoopTask::Wait saveClipboard(TextPasteboard& pasteboard,
                                 const std::shared_ptr<SavedClipboard>& saved)
{
    return MainLoopTask::Wait([&pasteboard, saved](MainLoopTask::Done done) {
        pasteboard.save([saved, done = std::move(done)](SavedClipboard result) {
            *saved = std::move(result);
            done();
        });
    });
}

// The first character of `characters` for a message: the character and its code points.
QString describeFirst(const QString& characters)
{
    const QString character = splitGraphemes(characters).value(0);
    QStringList codes;
    for (const char32_t codePoint : character.toUcs4())
        codes << QStringLiteral("U+%1").arg(uint(codePoint), 4, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("“%1” (%2)").arg(character, codes.join(QLatin1Char(' ')));
}

// What goes on the clipboard for the receiver: a terminal turns every line feed into a Return,
// so a Windows line ending is given as one line feed (as typing gives one Return).
QString forReceiver(QString text, const TypingEnvironment::PasteGesture& gesture)
{
    if (gesture.terminal)
        text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

// The first code unit no window can take as text: NUL, or half of a surrogate pair standing
// alone (a damaged file). Nothing when every character can be delivered as stored.
std::optional<char16_t> undeliverable(const QString& text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text.at(i).unicode();
        if (unit == 0)
            return unit;
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() &&
            QChar::isLowSurrogate(text.at(i + 1).unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(unit))
            return unit;
    }
    return std::nullopt;
}

} // namespace

// Receivers' requests for the text a paste put on the clipboard. Only requests after the paste
// chord count: some toolkits read a new clipboard as soon as it changes, before any paste.
struct TypingController::Fetch
{
    std::function<double()> now;
    bool armed = false;
    int count = 0;
    double firstAt = 0; // on `now`'s clock
    double lastAt = 0;
    std::function<void()> first; // the wait to wake when the first request comes

    static std::function<void()> recorder(const std::shared_ptr<Fetch>& fetch)
    {
        return [fetch] {
            if (!fetch->armed)
                return;
            ++fetch->count;
            fetch->lastAt = fetch->now();
            if (fetch->count == 1)
                fetch->firstAt = fetch->lastAt;
            if (fetch->count == 1 && fetch->first)
                fetch->first();
        };
    }
    bool fetched() const { return count > 0; }
};

// The user's clipboard while a typing delivery borrows it for characters it cannot type.
struct TypingController::Borrowed
{
    std::optional<ClipboardContents> saved;
};

// One delivery's state shared by its coroutine and the controller: how it ends, and what must
// be undone on the way out (also when the application quits while it is suspended).
struct TypingController::Delivery
{
    DeliveryHandle handle;
    QPointer<TypingController> owner;
    PostFailure failure;
    bool interrupted = false; // the failure is a stop with a reason (the window changed)
    bool reported = false;
    std::vector<std::shared_ptr<std::function<void()>>> undo;
    // Deliveries replaced by this one that were still winding down when it began.
    std::vector<std::weak_ptr<Delivery>> predecessors;
    std::mt19937 random{std::random_device{}()}; // the humanized pauses

    bool cancelled() const { return handle->isCancelled(); }
    void fail(QString reason)
    {
        if (!failure)
            failure = std::move(reason);
    }
    void interrupt(QString reason)
    {
        if (!failure) {
            failure = std::move(reason);
            interrupted = true;
        }
    }
    void runUndo()
    {
        for (auto it = undo.rbegin(); it != undo.rend(); ++it) {
            if (auto action = std::exchange(**it, nullptr))
                action();
        }
    }
    // Tells the owner how the delivery ended, once.
    void report()
    {
        if (reported)
            return;
        reported = true;
        const DeliveryOutcome outcome = failure && !interrupted  ? DeliveryOutcome::failed
                                        : failure || cancelled() ? DeliveryOutcome::stopped
                                                                 : DeliveryOutcome::finished;
        if (failure)
            qCInfo(lcTyping) << (interrupted ? "delivery stopped:" : "delivery failed:")
                             << *failure;
        if (owner)
            emit owner->deliveryEnded(handle, outcome, failure.value_or(QString()));
    }
};

// Runs `action` once: when the coroutine leaves the scope, or earlier from shutDown().
class TypingController::Undo
{
public:
    Undo(const DeliveryPtr& delivery, std::function<void()> action)
        : m_action(std::make_shared<std::function<void()>>(std::move(action)))
    {
        delivery->undo.push_back(m_action);
    }
    ~Undo()
    {
        if (auto action = std::exchange(*m_action, nullptr))
            action();
    }
    Undo(const Undo&) = delete;
    Undo& operator=(const Undo&) = delete;

private:
    std::shared_ptr<std::function<void()>> m_action;
};

TypingController::TypingController(TypingEnvironment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{}

TypingController::~TypingController()
{
    if (m_task)
        m_task->cancel();
}

DeliveryHandle TypingController::deliver(Snippet snippet, std::optional<TypingMode> mode,
                                         quint64 targetWindow)
{
    if (!m_environment.isTrusted()) {
        qCInfo(lcTyping) << "synthetic input unavailable; requesting access";
        m_environment.requestAccess();
        return nullptr;
    }
    if (m_task)
        m_task->cancel();
    TypingSettings settings = m_environment.settings();
    if (mode)
        settings.mode = *mode;
    setIsTyping(true);

    auto handle = std::make_shared<Cancellation>();
    qCDebug(lcTyping) << "delivery starts,"
                      << (settings.mode == TypingMode::paste ? "paste" : "type") << "mode";
    auto delivery = std::make_shared<Delivery>();
    delivery->handle = handle;
    delivery->owner = this;
    std::erase_if(m_live, [](const std::weak_ptr<Delivery>& d) { return d.expired(); });
    delivery->predecessors = m_live;
    m_live.push_back(delivery);
    run(m_environment, settings, std::move(snippet), targetWindow, std::move(delivery)).start();
    setTask(handle);
    return handle;
}

void TypingController::shutDown()
{
    if (m_task)
        m_task->cancel();
    // Every delivery still winding down, the replaced ones included, is undone now: the event
    // loop that would have resumed them has ended.
    for (const auto& weak : m_live) {
        if (const auto delivery = weak.lock()) {
            delivery->handle->cancel();
            delivery->runUndo();
            delivery->report();
        }
    }
    m_live.clear();
    setTask(nullptr);
    setIsTyping(false);
}

void TypingController::stop()
{
    if (m_task)
        m_task->cancel();
    setTask(nullptr);
    setIsTyping(false);
}

void TypingController::setIsTyping(bool value)
{
    if (m_isTyping == value)
        return;
    m_isTyping = value;
    emit isTypingChanged(value);
}

void TypingController::setTask(DeliveryHandle task)
{
    if (m_task == task)
        return;
    m_task = std::move(task);
    emit taskChanged();
}

MainLoopTask TypingController::keyboardFree(const TypingEnvironment& environment,
                                            DeliveryPtr delivery)
{
    if (!environment.whenKeyboardFree)
        co_return;
    // A named local: the check must outlive the wait (and no lambda sits in the co_await). A
    // wait that does not end at once is told to the owner (the tray says the delivery waits).
    const QPointer<TypingController> owner = delivery->owner;
    const std::function<void(quint64, CancellationPtr, TypingEnvironment::Cleared)> check =
        [&environment, owner](quint64, CancellationPtr cancel, TypingEnvironment::Cleared done) {
            struct State
            {
                bool ended = false;
                bool told = false;
            };
            auto state = std::make_shared<State>();
            environment.whenKeyboardFree(std::move(cancel),
                                         [owner, state, done = std::move(done)](PostFailure why) {
                                             state->ended = true;
                                             if (state->told && owner)
                                                 emit owner->waitingChanged(false);
                                             done(std::move(why));
                                         });
            if (!state->ended && owner) {
                state->told = true;
                emit owner->waitingChanged(true);
            }
        };
    co_await gated(check, 0, delivery);
}

MainLoopTask TypingController::gated(
    const std::function<void(quint64, CancellationPtr, TypingEnvironment::Cleared)>& check,
    quint64 window, DeliveryPtr delivery)
{
    // The check usually answers at once; only a real pause suspends the delivery.
    struct Gate
    {
        bool ended = false;
        PostFailure reason;
        MainLoopTask::Done resume;
    };
    auto gate = std::make_shared<Gate>();
    check(window, delivery->handle, [gate](PostFailure reason) {
        gate->ended = true;
        gate->reason = std::move(reason);
        if (auto resume = std::exchange(gate->resume, nullptr))
            resume();
    });
    if (!gate->ended)
        co_await resumeWith(gate->resume);
    if (gate->reason && *gate->reason == TypingEnvironment::windowChanged())
        delivery->interrupt(*gate->reason);
    else if (gate->reason)
        delivery->fail(*gate->reason);
}

MainLoopTask TypingController::run(TypingEnvironment environment, TypingSettings settings,
                                   Snippet snippet, quint64 targetWindow, DeliveryPtr delivery)
{
    // Reports on every way out, also when the frame is dropped at shutdown.
    struct Report
    {
        DeliveryPtr delivery;
        ~Report() { delivery->report(); }
    } const report{delivery};

    {
        // A prepare still running after a moment waits for the keyboard (the hot key's keys
        // still down, another program's grab): told like the waits before keystrokes.
        const QPointer<TypingController> owner = delivery->owner;
        QTimer preparing;
        preparing.setSingleShot(true);
        QObject::connect(&preparing, &QTimer::timeout, [owner, &delivery] {
            if (owner && !delivery->cancelled())
                emit owner->waitingChanged(true);
        });
        preparing.start(preparingWaitMs);
        co_await MainLoopTask::Wait([&environment, &delivery](MainLoopTask::Done done) {
            environment.prepare(delivery->handle, std::move(done));
        });
        if (!preparing.isActive() && owner)
            emit owner->waitingChanged(false);
    }
    // A paste replaced a moment ago may still hold the clipboard: its restore comes first, or
    // this delivery would keep the replaced snippet as the user's clipboard.
    const auto replacedRunning = [&delivery] {
        return std::any_of(delivery->predecessors.begin(), delivery->predecessors.end(),
                           [](const std::weak_ptr<Delivery>& d) { return !d.expired(); });
    };
    for (double waited = 0;
         replacedRunning() && waited < predecessorLimit && !delivery->cancelled();
         waited += pasteFetchPoll)
        co_await sleepFor(environment, pasteFetchPoll, delivery->handle);
    delivery->predecessors.clear();
    if (targetWindow && environment.awaitActiveWindow) {
        co_await gated(environment.awaitActiveWindow, targetWindow, delivery);
        if (delivery->failure) {
            if (!delivery->cancelled() && delivery->owner)
                delivery->owner->setIsTyping(false);
            co_return;
        }
    }

    // A character no window can take is never replaced or dropped silently: nothing is sent.
    if (const auto unit = undeliverable(snippet.text)) {
        const QString code =
            QStringLiteral("%1").arg(uint(*unit), 4, 16, QLatin1Char('0')).toUpper();
        delivery->fail(QCoreApplication::translate(
                           "Keyloom", "The snippet holds U+%1, which cannot be typed or pasted; "
                                      "nothing was delivered.")
                           .arg(code));
        if (delivery->owner)
            delivery->owner->setIsTyping(false);
        co_return;
    }

    // No cancellation test here: a delivery stopped while it prepared still enters its routine,
    // which then sends nothing.
    if (settings.mode == TypingMode::paste)
        co_await pasteText(snippet.text, environment, delivery);
    else
        co_await typeText(snippet.text, settings.humanize, settings.charactersPerSecond,
                          environment, delivery);

    if (delivery->cancelled()) {
        qCDebug(lcTyping) << "cancelled delivery wound down";
        // The successor (or stop) owns isTyping now.
        co_return;
    }
    qCDebug(lcTyping) << (delivery->failure ? "delivery failed" : "delivery finished");
    if (delivery->owner)
        delivery->owner->setIsTyping(false);
}

MainLoopTask TypingController::typeText(QString text, bool humanize, double charactersPerSecond,
                                        TypingEnvironment environment, DeliveryPtr delivery)
{
    const std::shared_ptr<KeystrokePosting> poster = environment.poster;
    const PostFailure notReady = poster->beginTyping(text);
    const Undo session(delivery, [poster] { poster->endTyping(); });
    if (notReady) {
        delivery->fail(*notReady);
        co_return;
    }
    // The clipboard lent to characters the keyboard cannot type goes back before the keyboard
    // is put back.
    auto borrowed = std::make_shared<Borrowed>();
    const Undo giveBack(delivery, [pasteboard = environment.pasteboard, borrowed] {
        if (borrowed->saved)
            pasteboard->restore(*borrowed->saved);
    });
    const auto typeable = [&poster](const QString& character) {
        return keystrokeFor(character).kind != Keystroke::Kind::unicode ||
               poster->canType(character);
    };

    // At most one character a second for any rate of 1 or less (NaN included): never divide by
    // zero.
    const double base = 1.0 / (charactersPerSecond > 1.0 ? charactersPerSecond : 1.0);
    const QStringList characters = splitGraphemes(text);
    for (qsizetype i = 0; i < characters.size();) {
        if (delivery->cancelled())
            co_return;
        if (!typeable(characters[i])) {
            // Each run of characters the keyboard cannot type arrives as one paste.
            qsizetype end = i + 1;
            while (end < characters.size() && !typeable(characters[end]))
                ++end;
            co_await pasteRun(characters.mid(i, end - i).join(QString()), environment, borrowed,
                              delivery);
            if (delivery->failure || delivery->cancelled())
                co_return;
            co_await sleepFor(environment,
                              pauseAfter(characters[end - 1], base, humanize, delivery->random),
                              delivery->handle);
            i = end;
            continue;
        }
        // Never a keystroke that would mix with a key the user holds or land in our own menu.
        co_await keyboardFree(environment, delivery);
        if (delivery->failure || delivery->cancelled())
            co_return;
        if (const PostFailure failure = poster->post(keystrokeFor(characters[i]))) {
            delivery->fail(*failure);
            co_return;
        }
        co_await sleepFor(environment, pauseAfter(characters[i], base, humanize, delivery->random),
                          delivery->handle);
        ++i;
    }
    // Finished only once the last keystroke has gone out for real.
    if (environment.whenKeystrokesTaken && !delivery->cancelled()) {
        const std::function<void(quint64, CancellationPtr, TypingEnvironment::Cleared)> taken =
            [&environment](quint64, CancellationPtr cancel, TypingEnvironment::Cleared done) {
                environment.whenKeystrokesTaken(std::move(cancel), std::move(done));
            };
        co_await gated(taken, 0, delivery);
    }
}

MainLoopTask TypingController::pasteRun(QString run, const TypingEnvironment& environment,
                                        std::shared_ptr<Borrowed> borrowed, DeliveryPtr delivery)
{
    const std::shared_ptr<TextPasteboard> pasteboard = environment.pasteboard;
    if (!pasteboard) {
        delivery->fail(QCoreApplication::translate(
                           "Keyloom", "%1 cannot be typed on this keyboard, and there is no "
                                      "clipboard to paste it through.")
                           .arg(describeFirst(run)));
        co_return;
    }
    if (!borrowed->saved) {
        auto saved = std::make_shared<SavedClipboard>();
        co_await saveClipboard(*pasteboard, saved);
        if (!saved->contents) {
            delivery->fail(QCoreApplication::translate(
                               "Keyloom", "%1 cannot be typed on this keyboard, and the "
                                          "clipboard to paste it through could not be saved: %2")
                               .arg(describeFirst(run), saved->failure));
            co_return;
        }
        borrowed->saved = std::move(saved->contents);
        if (delivery->cancelled())
            co_return;
    }
    const TypingEnvironment::PasteGesture gesture =
        environment.pasteGesture ? environment.pasteGesture() : TypingEnvironment::PasteGesture{};
    auto fetch = std::make_shared<Fetch>();
    fetch->now = clockOf(environment);
    if (const PostFailure failure = pasteboard->put(forReceiver(run, gesture),
                                                    Fetch::recorder(fetch), gesture.usesPrimary)) {
        delivery->fail(*failure);
        co_return;
    }
    co_await sendPasteChord(environment, gesture.keystroke, fetch, delivery);
    if (delivery->failure || delivery->cancelled())
        co_return;
    // The next run replaces the clipboard and typing goes on: both only once the receiver took
    // this one and asked no more for a while, so the pasted text has landed.
    co_await awaitFetch(environment, fetch, 0, delivery);
    if (!fetch->fetched()) {
        if (!delivery->cancelled())
            delivery->fail(QCoreApplication::translate(
                               "Keyloom", "%1 could not be pasted: the window did not take it "
                                          "from the clipboard.")
                               .arg(describeFirst(run)));
    }
}

MainLoopTask TypingController::sendPasteChord(const TypingEnvironment& environment, Keystroke chord,
                                              std::shared_ptr<Fetch> fetch, DeliveryPtr delivery)
{
    co_await keyboardFree(environment, delivery);
    // The chord never follows a stop, a failure or the restore: the user's own contents would
    // be pasted.
    if (delivery->failure || delivery->cancelled())
        co_return;
    fetch->armed = true;
    if (const PostFailure failure = environment.poster->post(chord))
        delivery->fail(*failure);
}

MainLoopTask TypingController::awaitFetch(const TypingEnvironment& environment,
                                          std::shared_ptr<Fetch> fetch, double atLeast,
                                          DeliveryPtr delivery)
{
    // Never less than `atLeast`. Once a receiver fetched, until no request came for
    // pasteFetchQuiet (a browser reads a paste twice, the second time a moment later) or
    // pasteReadLimit after the first; with no request at all, until pasteFetchTimeout. A stop
    // shortens what is left to pasteStopGrace.
    // These waits are not cut short by a stop: the receiver may be reading the clipboard now.
    // The wait ends at the deadline these give; only the first request and a stop bring it
    // closer, and they wake the wait. Later requests move it on, which the wait finds when it
    // gets there.
    const double start = fetch->now();
    if (atLeast > 0)
        co_await sleepFor(environment, atLeast, nullptr);
    // Requests during the least wait count from its end.
    const double counting = fetch->now();
    double askedAt = counting;
    double stoppedAt = -1;
    for (;;) {
        const double now = fetch->now();
        // A receiver asking the user first (a terminal's confirmation) reads the text to decide
        // and again once the user agreed: the text stays while it asks, up to a longer limit.
        // Nothing tells when it stops asking: while it asks, look again every pasteFetchPoll.
        const bool asking = environment.receiverAsks && environment.receiverAsks();
        if (asking)
            askedAt = now;
        if (delivery->cancelled() && stoppedAt < 0)
            stoppedAt = now;
        // Once fetched: a quiet spell after the last request, and at most pasteReadLimit after
        // the first (or after the receiver stopped asking), however often it is read.
        const double quietEnd = std::max({fetch->lastAt, counting, askedAt}) + pasteFetchQuiet;
        const double readEnd = std::max({fetch->firstAt, counting, askedAt}) + pasteReadLimit;
        double end = asking             ? start + pasteAnswerTimeout
                     : fetch->fetched() ? std::min(quietEnd, readEnd)
                                        : start + pasteFetchTimeout;
        if (stoppedAt >= 0)
            end = std::min(end, stoppedAt + pasteStopGrace);
        if (now >= end - 1e-9)
            break;
        if (asking) {
            co_await sleepFor(environment, std::min(pasteFetchPoll, end - now), nullptr);
            continue;
        }
        auto wake = std::make_shared<Cancellation>();
        const std::weak_ptr<Cancellation> weakWake = wake;
        const auto wakeUp = [weakWake] {
            if (const auto w = weakWake.lock())
                w->cancel();
        };
        if (!fetch->fetched())
            fetch->first = wakeUp;
        const int stopHook = stoppedAt < 0 ? delivery->handle->onCancel(wakeUp) : 0;
        co_await sleepFor(environment, end - now, wake);
        fetch->first = nullptr;
        if (stopHook)
            delivery->handle->removeHook(stopHook);
    }
}

MainLoopTask TypingController::pasteText(QString text, TypingEnvironment environment,
                                         DeliveryPtr delivery)
{
    const std::shared_ptr<TextPasteboard> pasteboard = environment.pasteboard;
    auto saved = std::make_shared<SavedClipboard>();
    co_await saveClipboard(*pasteboard, saved);
    // Without a copy of what the user had, the clipboard is not touched at all.
    if (!saved->contents) {
        delivery->fail(saved->failure);
        co_return;
    }
    if (delivery->cancelled())
        co_return;

    auto fetch = std::make_shared<Fetch>();
    fetch->now = clockOf(environment);
    const TypingEnvironment::PasteGesture gesture =
        environment.pasteGesture ? environment.pasteGesture() : TypingEnvironment::PasteGesture{};
    if (const PostFailure failure = pasteboard->put(forReceiver(text, gesture),
                                                    Fetch::recorder(fetch), gesture.usesPrimary)) {
        delivery->fail(*failure);
        pasteboard->restore(*saved->contents);
        co_return;
    }
    const ClipboardContents previous = *saved->contents;
    const Undo restore(delivery, [pasteboard, previous] { pasteboard->restore(previous); });

    co_await sendPasteChord(environment, gesture.keystroke, fetch, delivery);
    if (delivery->failure || delivery->cancelled())
        co_return;

    // Restore once the receiver has fetched the text, never earlier than pasteRestoreDelay.
    co_await awaitFetch(environment, fetch, pasteRestoreDelay, delivery);
    if (!fetch->fetched() && !delivery->cancelled()) {
        qCInfo(lcTyping) << "the receiver did not fetch the pasted text; restoring the clipboard";
        delivery->fail(
            QCoreApplication::translate("Keyloom", "The window did not take the paste."));
    }
}
