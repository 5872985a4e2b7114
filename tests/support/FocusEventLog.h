#pragma once

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

class QWidget;

namespace vantrel::testing {

// Every move of the keyboard focus while the log lives, each with what a screen reader reads of
// the widget at that moment: its accessible name and description. Qt's screen-reader bridge
// sends its focus event in the same step as the move (QWidget::setFocus), so what is logged
// here is what that event carries; the bridge itself does not run in the offscreen tests.
class FocusEventLog
{
public:
    struct Entry {
        QPointer<QWidget> widget;
        QString name;
        QString description;
    };

    FocusEventLog();

    const QList<Entry> &entries() const { return m_entries; }
    // "Name (description)" per move, for a failure message.
    QString describe() const;

private:
    QObject m_context;
    QList<Entry> m_entries;
};

} // namespace vantrel::testing
