#pragma once

#include "ui/history/PromptHistoryWindowServices.h"

#include <QObject>
#include <QPointer>

class QWidget;

namespace vantrel {

class PromptHistoryViewV2;

// Owns the prompt-history window: builds it (hidden) with the history view as its content,
// keeps its frame under "PromptHistoryWindow", closes it when the view asks, and tells its
// owner once for every time the window closes, whatever closed it.
//
//     auto *history = new PromptHistoryWindowController(PromptHistoryWindowServices::from(app));
//     connect(history, &PromptHistoryWindowController::windowClosed, history, &QObject::deleteLater);
//     history->show();
//
// Free it with deleteLater(): deleting it from inside its window's close handling would delete
// the window under Qt's feet.
class PromptHistoryWindowController : public QObject
{
    Q_OBJECT
public:
    explicit PromptHistoryWindowController(const PromptHistoryWindowServices &services, QObject *parent = nullptr);
    ~PromptHistoryWindowController() override;

    QWidget *window() const;
    PromptHistoryViewV2 *view() const { return m_view; }

    // Shows the window, or brings it to the front and gives it the focus.
    void show();
    // Closes the window if it is open.
    void close();

    static const QString frameKey;

Q_SIGNALS:
    void windowClosed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void placeWindow();
    void saveFrame();

    PromptHistoryWindowServices m_services;
    QPointer<PromptHistoryViewV2> m_view;
    // Set from showing until the close is reported: Qt sends a close event to a window that
    // is already closed, and the owner is told once per close.
    bool m_open = false;
};

} // namespace vantrel
