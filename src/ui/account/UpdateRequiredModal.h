#pragma once

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>

namespace vantrel {

class CompactButton;
class TokenLabel;
class VersionManager;

// The update-required notice. It lies over the whole window while the version gate requires an
// update: the darkened backdrop takes every click, and the panel offers "Update Now", which
// opens the update address (https only, it comes from the backend) and quits shortly after.
// "Remind Me Later" shows only during a grace period. The view follows every change of the gate.
class UpdateRequiredModal : public QWidget
{
    Q_OBJECT
public:
    struct Services {
        VersionManager *versionManager = nullptr;
        // Ends the application (the delegate's quit).
        std::function<void()> quit;
        std::chrono::milliseconds quitDelay{1000};
    };

    explicit UpdateRequiredModal(const Services &services, QWidget *parent = nullptr);

    QWidget *panel() const { return m_panel; }
    CompactButton *updateButton() const { return m_update; }
    CompactButton *remindLaterButton() const { return m_remindLater; }
    // What the panel shows: the message, the current and the required version.
    QString message() const;
    QString currentVersion() const;
    QString requiredVersion() const;
    bool showsVersionBox() const;

    // The action of "Update Now"; true when an address was opened (and quitting is on its way).
    bool openUpdateURL();

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    void refresh();
    void fitPanel();

    QPointer<VersionManager> m_gate;
    std::function<void()> m_quit;
    std::chrono::milliseconds m_quitDelay;
    QWidget *m_panel;
    QWidget *m_details;
    TokenLabel *m_message;
    TokenLabel *m_current;
    TokenLabel *m_required;
    CompactButton *m_remindLater;
    CompactButton *m_update;
};

} // namespace vantrel
