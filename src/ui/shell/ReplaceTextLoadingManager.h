#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

#include <chrono>
#include <optional>

namespace vantrel {

// The main window's switch for the processing capsule: showLoading() names a request and makes
// the capsule visible after the loading show delay (unless another request or hideLoading()
// came first); hideLoading() takes it down at once. The window observes isVisible and
// activeRequestId.
class ReplaceTextLoadingManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool isVisible READ isVisible NOTIFY isVisibleChanged)
    Q_PROPERTY(QString activeRequestId READ activeRequestIdText NOTIFY activeRequestIdChanged)
public:
    explicit ReplaceTextLoadingManager(std::chrono::milliseconds showDelay);

    bool isVisible() const { return m_visible; }
    std::optional<QString> activeRequestId() const { return m_activeRequestId; }
    // The id, or an empty text when there is none.
    QString activeRequestIdText() const { return m_activeRequestId.value_or(QString()); }

    void showLoading(const QString &requestId);
    void hideLoading();

Q_SIGNALS:
    void isVisibleChanged(bool visible);
    void activeRequestIdChanged();

private:
    void setVisible(bool visible);
    void setActiveRequestId(std::optional<QString> id);

    std::optional<QString> m_activeRequestId;
    const std::chrono::milliseconds m_showDelay;
    bool m_visible = false;
    QPointer<QTimer> m_showTimer;
};

} // namespace vantrel
