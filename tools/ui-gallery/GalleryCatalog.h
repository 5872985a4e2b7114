#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <functional>

namespace vantrel {
class LoadingStateManager;
}

// Every component in every state the gallery shows: one exhibit per component and state.
struct Exhibit {
    QString component;
    QString state;
    // Builds the exhibit (owned by the caller).
    std::function<QWidget *()> build;
    // Runs once the exhibit is on screen: presses, hovers, starts a loading state. Returns how
    // long to let animations run before the picture is taken, in milliseconds.
    std::function<int(QWidget *)> settle;
};

class GalleryCatalog
{
public:
    explicit GalleryCatalog(vantrel::LoadingStateManager *loading);
    const QList<Exhibit> &exhibits() const { return m_exhibits; }

private:
    void addTokens();
    void addButtons();
    void addPills();
    void addCards();
    void addLoading();
    void addResponsive();

    vantrel::LoadingStateManager *m_loading;
    QList<Exhibit> m_exhibits;
    int m_requests = 0;
};
