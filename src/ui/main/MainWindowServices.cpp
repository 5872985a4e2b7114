#include "ui/main/MainWindowServices.h"

#include "app/AppServices.h"
#include "core/Environment.h"
#include "execution/ModelManager.h"
#include "shortcuts/Shortcut.h"
#include "ui/design/EditorButton.h"
#include "ui/shell/PlaceholderView.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace vantrel {

namespace {

// Stands in for a sheet whose window is not built yet: what it will show, and "Close".
QDialog *placeholderSheet(const QString &title, const QString &detail, QWidget *parent)
{
    auto *sheet = new QDialog(parent);
    sheet->setWindowTitle(title);
    sheet->setAttribute(Qt::WA_DeleteOnClose);
    auto *layout = new QVBoxLayout(sheet);
    layout->setContentsMargins(24, 24, 24, 24);
    layout->addWidget(new PlaceholderView(title, detail, sheet), 1);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    auto *close = new EditorButton(QObject::tr("Close"), EditorButton::Style::Secondary, sheet);
    QObject::connect(close, &EditorButton::clicked, sheet, &QDialog::accept);
    row->addWidget(close);
    layout->addLayout(row);
    sheet->resize(520, 360);
    return sheet;
}

} // namespace

MainWindowServices MainWindowServices::from(AppServices &app)
{
    Environment &environment = app.environment();
    MainWindowServices services;
    services.store = app.shortcuts();
    services.accessibility = app.accessibility();
    services.analytics = app.analytics();
    services.auth = app.authContext();
    services.notifications = app.notifications();
    services.execution = app.execution();
    services.hotkeys = app.hotkeys();
    services.pasteboard = environment.platform.pasteboard;
    services.systemEvents = environment.platform.systemEvents;
    services.history = PromptHistoryWindowServices::from(app);
    services.clock = [&environment] { return environment.now(); };
    services.makeModelManager = [](QObject *parent) { return new ModelManager(parent); };
    services.makeSettingsSheet = [](QWidget *parent) {
        return placeholderSheet(QObject::tr("Settings"), QObject::tr("Your account, credits and plans will be managed here."), parent);
    };
    services.makeUsageLogSheet = [](const Shortcut &shortcut, QWidget *parent) {
        return placeholderSheet(QObject::tr("Usage Log"),
                                QObject::tr("The latest usage events of “%1” will be listed here.").arg(shortcut.name), parent);
    };
    return services;
}

} // namespace vantrel
