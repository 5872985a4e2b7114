#pragma once

#include <QAbstractButton>
#include <QDateTime>

#include <optional>

namespace vantrel {

class Spinner;

// The header's cloud-sync mark: a turning ring while the list loads, an orange warning after
// a failed sync, a blue cloud before the first sync and a green check mark after one. Its
// tooltip tells the error or the time of the last sync. A press asks the store to sync again:
// what it refused is sent again, else the list is read.
class SyncIndicator : public QAbstractButton
{
    Q_OBJECT
public:
    enum class State { Loading, Error, NeverSynced, Synced };
    Q_ENUM(State)

    explicit SyncIndicator(QWidget *parent = nullptr);

    void setSyncState(bool loading, const std::optional<QString> &error, const std::optional<QDateTime> &lastSync);
    State state() const { return m_state; }

    // The first matching case: loading, an error, no sync yet, synced.
    static State stateFor(bool loading, const std::optional<QString> &error, const std::optional<QDateTime> &lastSync);
    // What the mark tells, computed together so that no reading of it lags another: the tooltip
    // ("Sync error: …", "Cloud sync", "Last synced: 14:05", the time in the user's locale), the
    // name screen readers read (the tooltip's words, or what the turning ring shows) and the
    // description (what pressing it does).
    struct Texts {
        QString toolTip;
        QString name;
        QString description;
    };
    static Texts textsFor(State state, const std::optional<QString> &error, const std::optional<QDateTime> &lastSync);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    State m_state = State::NeverSynced;
    Spinner *m_spinner;
};

} // namespace vantrel
