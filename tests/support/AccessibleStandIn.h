#pragma once

#include <QDBusVirtualObject>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <utility>

namespace vantrel::testing {

// Roles and state bits as the accessibility bus numbers them.
namespace atspi {
constexpr uint kFrame = 23;
constexpr uint kPasswordText = 40;
constexpr uint kPushButton = 43;
constexpr uint kParagraph = 73;
constexpr uint kEntry = 79;
constexpr uint kDocumentWeb = 95;
constexpr int kActive = 1;
constexpr int kEditable = 7;
constexpr int kFocused = 12;
constexpr int kShowing = 25;
} // namespace atspi

// One control of a stand-in application's tree.
struct AccessibleControl {
    AccessibleControl() = default;
    AccessibleControl(uint role, QList<int> states, QStringList children, std::optional<QString> text,
                      std::optional<std::pair<int, int>> selection, std::optional<int> caret = std::nullopt)
        : role(role)
        , states(std::move(states))
        , children(std::move(children))
        , text(std::move(text))
        , selection(selection)
        , caret(caret)
    {
    }

    uint role = 0;
    QList<int> states;
    QStringList children;                         // paths
    std::optional<QString> text;                  // offers Text; its offsets count code points
    std::optional<std::pair<int, int>> selection; // its one selection, as it tells it
    std::optional<int> caret;                     // tells where its caret is
    // Its hypertext, as a browser offers one: the parts its placeholders stand for, in order.
    // Empty: it offers none, and its placeholders stand for its children in order.
    QStringList links;
    // What it says of itself beside its role (a browser's "tag", "display").
    QHash<QString, QString> attributes;
    // Runs of its text that the page generates (from, to), as Firefox tells them in its text's
    // attributes ("auto-generated").
    QList<std::pair<int, int>> generated;
};
using AccessibleTree = QHash<QString, AccessibleControl>; // by path

// An application on the accessibility bus as a toolkit serves one, with the tree a test gives:
// it embeds itself in the registry, answers what a screen reader asks of its controls, and tells
// the focus as a toolkit does while a reader listens.
class AccessibleStandIn : public QDBusVirtualObject
{
public:
    static constexpr const char *kRoot = "/org/a11y/atspi/accessible/root";

    explicit AccessibleStandIn(AccessibleTree tree);
    ~AccessibleStandIn() override;
    AccessibleStandIn(const AccessibleStandIn &) = delete;
    AccessibleStandIn &operator=(const AccessibleStandIn &) = delete;

    // Joins the bus at that address and embeds the application in its registry.
    bool embed(const QString &address);
    // Every question asked so far.
    int asked() const { return m_asked; }
    // How often the control's role was asked for.
    int rolesAsked(const QString &control) const { return m_rolesAsked.value(control); }
    // How often the control's list of children was asked for.
    int childListsAsked(const QString &control) const { return m_childListsAsked.value(control); }
    // The control gained the focus.
    bool tellFocus(const QString &control);
    // The control changes (a "show password" switch makes a password field a plain one).
    void setControl(const QString &path, AccessibleControl control);
    // The application leaves the bus when it is next asked this (a method's name), unanswered.
    void leaveWhenAsked(const QString &member) { m_leaveAt = member; }
    const AccessibleTree &tree() const { return m_tree; }

    QString introspect(const QString &) const override { return {}; }
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

    // The path of a control by its name.
    static QString path(const QString &name);
    // The address of the session's accessibility bus, from its launcher; empty when none.
    static QString busAddress();

private:
    // The control that holds it among its children; empty for the tree's top.
    QString parentOf(const QString &control) const;

    AccessibleTree m_tree;
    QString m_connection;
    bool m_connected = false;
    int m_asked = 0;
    QHash<QString, int> m_rolesAsked;
    QHash<QString, int> m_childListsAsked;
    QString m_leaveAt;
};

} // namespace vantrel::testing
