#pragma once

#include "core/feed/FeedSender.h"
#include "ui/base/TestHook.h"

#include <QObject>
#include <QTimer>
#include <chrono>
#include <functional>
#include <memory>

class LiveCollection;
class QWidget;
class TFeedDialog;

// The main window's sends to the input methods: the dialog, a send after
// each edit to the collection, one at start when the files changed, and
// the retries of a send an input method put off. A send's failure goes to
// the error handler as its own message, after the edit that caused it.
class FeedSync : public QObject
{
    Q_OBJECT

public:
    using Factory = std::function<FeedSender::Feeds()>;

    FeedSync(LiveCollection& collection, QWidget* window);
    ~FeedSync() override;

    // The feeds and their choice are read from the store at the first use,
    // so a window that never sends reads nothing.
    FeedSender& sender();
    TFeedDialog& dialog();

    // The menu item: the dialog, and its choice kept and sent on OK.
    void choose();
    // An edit went through: one send, once its handler has ended (several
    // edits in one handler make one send).
    void collectionChanged();
    // At start: a send where the files changed since the last one.
    void started();

    // Until the put-off send goes through.
    QTimer& retryTimer() { return m_retry; }

    // Tests stand in feeds of their own for MakeInputMethodFeeds().
    static void setFactoryForTest(Factory factory) { Hook::set(std::move(factory)); }

private:
    using Hook = TestHook<FeedSync, Factory>;
    static constexpr std::chrono::seconds kRetryEvery{10};

    // The retry timer runs while a feed waits.
    void afterRound();

    LiveCollection& m_collection;
    QWidget* m_window;
    std::unique_ptr<FeedSender> m_sender;
    TFeedDialog* m_dialog = nullptr;
    QTimer m_retry;
    bool m_sendQueued = false;
};
