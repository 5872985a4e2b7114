#pragma once

#include "history/PromptHistoryStats.h"

#include <QDialog>

#include <optional>


namespace vantrel {

class ErrorView;
class PageStack;
class PromptHistoryManager;
class TokenLabel;

// The statistics sheet: the backend's summary of the user's whole history (runs, success
// rate, credits, runs by status, most used model and shortcut), loaded each time it opens.
class PromptHistoryStatsView : public QDialog
{
    Q_OBJECT
public:
    explicit PromptHistoryStatsView(PromptHistoryManager *history, QWidget *parent = nullptr);

    enum class State { Loading, Error, Empty, Content };
    State state() const;
    const std::optional<PromptHistoryStats> &stats() const { return m_stats; }
    ErrorView *errorView() const { return m_error; }
    QWidget *contentView() const { return m_contentView; }

    // Asks the service again; the loading state replaces what was shown until it answers.
    void loadStats();

    // The summary sentence and the credits line of a set of statistics (no credits line for 0).
    static QString summarySentence(const PromptHistoryStats &stats);
    static std::optional<QString> creditsLine(const PromptHistoryStats &stats);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void showState();
    QWidget *buildContent(const PromptHistoryStats &stats);

    PromptHistoryManager *m_history;
    std::optional<PromptHistoryStats> m_stats;
    bool m_isLoading = false;
    bool m_loadedOnce = false;
    std::optional<QString> m_errorText;
    PageStack *m_pages;
    QWidget *m_loadingView;
    ErrorView *m_error;
    QWidget *m_emptyView;
    QWidget *m_contentView = nullptr;
};

} // namespace vantrel
