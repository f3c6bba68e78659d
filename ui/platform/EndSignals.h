#pragma once

#include <QObject>

class QSocketNotifier;

// SIGTERM and SIGHUP, as a logout without session management or a shutdown
// sends them, turned into a Qt signal: the program ends through its event
// loop instead of at once, so it can store what it keeps at a close. The
// handler only writes the signal's number into a pipe the loop watches.
// One at a time; the default actions come back when it goes.
class EndSignals : public QObject
{
    Q_OBJECT

public:
    explicit EndSignals(QObject* parent = nullptr);
    ~EndSignals() override;

    EndSignals(const EndSignals&) = delete;
    EndSignals& operator=(const EndSignals&) = delete;

    // Whether the signals are caught: without a pipe they keep their
    // default action, which ends the program as before.
    bool catching() const { return m_notifier != nullptr; }

signals:
    void received(int signal);

private:
    void readPipe();

    int m_read = -1;
    QSocketNotifier* m_notifier = nullptr;
};
