#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

namespace vantrel {

class LoadingStateManager;

// Whether a request's loading indicator is on screen: from the moment the loading state turns
// visible (its show delay has passed) until the store drops the request (after the minimum
// display time, or at once on cancel). Follows the store's change signals; never calls
// isLoading(), which writes a console line per call.
class LoadingVisibility : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY visibleChanged)
public:
    LoadingVisibility(LoadingStateManager *manager, const QString &requestId, QObject *parent = nullptr);

    QString requestId() const { return m_requestId; }
    void setRequestId(const QString &requestId);
    bool isVisible() const { return m_visible; }
    // Whether the store lists the request at all (also during the show delay).
    bool isLoading() const;

Q_SIGNALS:
    void visibleChanged(bool visible);
    void loadingChanged(bool loading);

private:
    void refresh();

    QPointer<LoadingStateManager> m_manager;
    QString m_requestId;
    bool m_visible = false;
    bool m_loading = false;
};

} // namespace vantrel
