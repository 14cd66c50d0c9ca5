#include "TypingController.h"

#include "MainLoopTask.h"
#include "TypingLog.h"
#include "library/Graphemes.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>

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
double humanizeFactor()
{
    static std::mt19937 generator{std::random_device{}()};
    static std::uniform_real_distribution<double> distribution(
        TypingController::humanizeMin,
        std::nextafter(TypingController::humanizeMax, std::numeric_limits<double>::infinity()));
    return std::min(distribution(generator), TypingController::humanizeMax);
}

double pauseAfter(const QString& character, double base, bool humanize)
{
    if (!humanize)
        return base;
    double pause = base * humanizeFactor();
    if (character == u" ")
        pause *= TypingController::afterSpaceFactor;
    if (character.size() == 1 && QStringView(u".,!?\n\t").contains(character.front()))
        pause *= TypingController::afterPunctuationFactor;
    return pause;
}

// Brackets the keystrokes of one type-mode delivery; ends it on every way out, frame teardown
// included.
class TypingSession
{
public:
    TypingSession(std::shared_ptr<KeystrokePosting> poster, const QString& text)
        : m_poster(std::move(poster))
    {
        m_failure = m_poster->beginTyping(text);
    }
    ~TypingSession() { m_poster->endTyping(); }
    const PostFailure& failure() const { return m_failure; }
    TypingSession(const TypingSession&) = delete;
    TypingSession& operator=(const TypingSession&) = delete;

private:
    std::shared_ptr<KeystrokePosting> m_poster;
    PostFailure m_failure;
};

MainLoopTask::Wait sleepFor(const TypingEnvironment& environment, double seconds,
                            const CancellationPtr& cancel)
{
    return MainLoopTask::Wait([&environment, seconds, cancel](MainLoopTask::Done done) {
        environment.sleep(seconds, cancel, std::move(done));
    });
}

} // namespace

TypingController::TypingController(TypingEnvironment environment, QObject* parent)
    : QObject(parent), m_environment(std::move(environment))
{}

TypingController::~TypingController()
{
    if (m_task)
        m_task->cancel();
}

DeliveryHandle TypingController::deliver(Snippet snippet, std::optional<TypingMode> mode)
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
    run(QPointer<TypingController>(this), m_environment, settings, std::move(snippet), handle)
        .start();
    setTask(handle);
    return handle;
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

MainLoopTask TypingController::run(QPointer<TypingController> owner, TypingEnvironment environment,
                                   TypingSettings settings, Snippet snippet, CancellationPtr cancel)
{
    co_await MainLoopTask::Wait([&environment, &cancel](MainLoopTask::Done done) {
        environment.prepare(cancel, std::move(done));
    });

    // No cancellation test here: a delivery stopped while it prepared still enters its routine,
    // which then types nothing (paste still restores the clipboard).
    if (settings.mode == TypingMode::paste)
        co_await pasteText(snippet.text, environment, cancel);
    else
        co_await typeText(snippet.text, settings.humanize, settings.charactersPerSecond,
                          environment, cancel);

    if (cancel->isCancelled()) {
        qCDebug(lcTyping) << "cancelled delivery wound down";
        // The successor (or stop) owns isTyping now.
        if (owner)
            emit owner->deliveryEnded(cancel, DeliveryOutcome::stopped, QString());
        co_return;
    }
    qCDebug(lcTyping) << "delivery finished";
    if (owner) {
        owner->setIsTyping(false);
        emit owner->deliveryEnded(cancel, DeliveryOutcome::finished, QString());
    }
}

MainLoopTask TypingController::typeText(QString text, bool humanize, double charactersPerSecond,
                                        TypingEnvironment environment, CancellationPtr cancel)
{
    const TypingSession session(environment.poster, text);
    if (session.failure()) {
        qCWarning(lcTyping) << "delivery failed:" << *session.failure();
        co_return;
    }
    // At most one character a second for any rate of 1 or less (NaN included): never divide by
    // zero.
    const double base = 1.0 / (charactersPerSecond > 1.0 ? charactersPerSecond : 1.0);
    for (const QString& character : splitGraphemes(text)) {
        if (cancel->isCancelled())
            co_return;
        if (const PostFailure failure = environment.poster->post(keystrokeFor(character))) {
            qCWarning(lcTyping) << "delivery failed:" << *failure;
            co_return;
        }
        co_await sleepFor(environment, pauseAfter(character, base, humanize), cancel);
    }
}

MainLoopTask TypingController::pasteText(QString text, TypingEnvironment environment,
                                         CancellationPtr cancel)
{
    // Runs to its end even when cancelled: a cancelled wait ends at once, and the user's text is
    // put back right away.
    const std::optional<QString> previous = environment.pasteboard->string();
    environment.pasteboard->setString(text);
    environment.poster->post(Keystroke::key(Keystroke::vKey, Keystroke::commandFlag));
    co_await sleepFor(environment, pasteRestoreDelay, cancel);
    environment.pasteboard->setString(previous);
}
