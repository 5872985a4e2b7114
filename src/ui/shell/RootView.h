#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

class QScrollArea;

namespace vantrel {

class AuthContext;
class VersionManager;

// The main window's content: the main view while a user is signed in, else the sign-in
// view, and the update notice over either while an update is required. The notice takes
// every click and the view below it takes no keys. Each view is made when its place shows
// and deleted when it goes, so a view's life follows the sign-in state.
class RootView : public QWidget
{
    Q_OBJECT
public:
    using ViewFactory = std::function<QWidget *(QWidget *parent)>;
    struct Places {
        ViewFactory mainContent;   // the shortcut list and its tools
        ViewFactory signIn;        // e-mail and password sign-in and sign-up
        ViewFactory updateNotice;  // lies over both while an update is required
    };
    // Placeholders for the places whose views are not built yet.
    static Places placeholders();

    RootView(AuthContext *auth, VersionManager *versionManager, Places places, QWidget *parent = nullptr);

    QWidget *currentView() const { return m_view; }
    QWidget *updateNotice() const { return m_notice; }
    bool showsMainContent() const { return m_showsMainContent; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void showViewFor(bool authenticated);
    void showUpdateNotice(bool required);

    Places m_places;
    QScrollArea *m_scroll;
    QPointer<QWidget> m_view;
    QPointer<QWidget> m_notice;
    bool m_showsMainContent = false;
    bool m_hasView = false;
};

} // namespace vantrel
