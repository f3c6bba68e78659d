/*
 * Sends the collection to the input methods and retries while a feed is put off. Sends after an
 * edit or at start wait for the event loop through a zero timer, while a choice in the dialog is
 * sent at once. Each round leads to afterRound, which starts or stops the retry timer.
 */
#include "ui/forms/main/FeedSync.h"

#include "ui/base/Application.h"
#include "ui/forms/FeedDialogUnit.h"
#include "ui/forms/main/InputMethodFeeds.h"

namespace {

// Whatever the round did, the timer follows what is left waiting.
class AfterRound
{
public:
    explicit AfterRound(std::function<void()> done)
        : m_done(std::move(done))
    {
    }
    ~AfterRound() { m_done(); }
    AfterRound(const AfterRound&) = delete;
    AfterRound& operator=(const AfterRound&) = delete;

private:
    std::function<void()> m_done;
};

} // namespace

FeedSync::FeedSync(LiveCollection& collection, QWidget* window)
    : QObject(window)
    , m_collection(collection)
    , m_window(window)
{
    m_retry.setInterval(kRetryEvery);
    connect(&m_retry, &QTimer::timeout, this, [this] {
        Application::guard([this] { sender().RetryDeferred(m_collection); });
        afterRound();
    });
}

FeedSync::~FeedSync() = default;

FeedSender& FeedSync::sender()
{
    if (!m_sender) {
        const Factory& stand = Hook::get();
        m_sender = std::make_unique<FeedSender>(stand ? stand() : MakeInputMethodFeeds());
    }
    return *m_sender;
}

TFeedDialog& FeedSync::dialog()
{
    if (!m_dialog)
        m_dialog = new TFeedDialog(sender(), m_window);
    return *m_dialog;
}

void FeedSync::choose()
{
    if (dialog().ShowModal() != TModalDialog::mrOk)
        return;
    // Declared before the send, so its destructor calls afterRound even when Choose throws.
    const AfterRound after([this] { afterRound(); });
    sender().Choose(dialog().chosen(), m_collection);
}

void FeedSync::collectionChanged()
{
    if (m_sendQueued)
        return;
    m_sendQueued = true;
    QTimer::singleShot(0, this, [this] {
        // Cleared before the send, so an edit made during it queues another one.
        m_sendQueued = false;
        Application::guard([this] { sender().SendAll(m_collection); });
        afterRound();
    });
}

void FeedSync::started()
{
    QTimer::singleShot(0, this, [this] {
        Application::guard([this] { sender().SendIfChanged(m_collection); });
        afterRound();
    });
}

void FeedSync::afterRound()
{
    // Tests m_sender itself, since sender() would create one. A running timer is left alone, as
    // start would begin its wait again.
    if (!m_sender || !m_sender->AnyDeferred())
        m_retry.stop();
    else if (!m_retry.isActive())
        m_retry.start();
}
