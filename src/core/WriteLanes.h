#pragma once

#include <QObject>
#include <QPointer>

#include <vector>

class QNetworkAccessManager;

namespace vantrel {

// The network access managers that carry requests which change state on the server, each
// carrying one request at a time.
//
// A manager keeps its open connections to a host as one cache entry, and the idle expiry it is
// given covers that entry, not each connection in it: after two requests at once a manager holds
// two connections, and while later requests keep one of them busy the other can sit idle past the
// server's keep-alive, until the next write is put on it in the moment the server closes it. A
// lane never carries two requests at once, so it never holds more than one connection to a host,
// and the expiry of its entry is the expiry of that connection.
class WriteLanes : public QObject
{
    Q_OBJECT
public:
    // As many writes at once as a manager would open connections to one host; a further write
    // waits for a lane to come free (see HttpTransport::send for that wait's bound).
    static constexpr int maxLanes = 6;

    // Lanes take the redirect policy and proxy of `reads`, the manager for everything else, and
    // are its children: whatever finds or aborts that manager's replies finds theirs too.
    explicit WriteLanes(QNetworkAccessManager *reads);

    // A free lane, held until release(); none while all are busy. The lane freed last comes
    // first: its connection is the one most likely still open.
    QNetworkAccessManager *take();
    void release(QNetworkAccessManager *lane);

    // Holds a taken lane and gives it back when it goes, unless the lanes went first.
    class Held
    {
    public:
        explicit Held(WriteLanes *lanes) : m_lanes(lanes) {}
        Held(const Held &) = delete;
        Held &operator=(const Held &) = delete;
        ~Held()
        {
            if (m_lanes && lane)
                m_lanes->release(lane);
        }
        QNetworkAccessManager *lane = nullptr;

    private:
        QPointer<WriteLanes> m_lanes;
    };

Q_SIGNALS:
    void laneFreed();

private:
    QNetworkAccessManager *m_reads;
    std::vector<QNetworkAccessManager *> m_free;   // the lane freed last at the back
    int m_made = 0;
};

} // namespace vantrel
