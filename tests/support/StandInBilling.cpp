#include "StandInBilling.h"

#include "core/Environment.h"
#include "core/IsoDate.h"
#include "core/Json.h"

#include <QUuid>

#include <cmath>
#include <limits>

namespace vantrel::testing {

namespace {
// The shared 401 answer for when userFor finds no user. Each route returns it before reading the
// body or query.
StandInReply unauthorized()
{
    return StandInReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("Invalid or expired token"));
}

// The 400 answer for a body that does not decode or a bad query, carrying the reason given.
StandInReply badRequest(const QString &why)
{
    return StandInReply::error(400, QStringLiteral("bad_request"), why);
}

// Turns a rounded-up cost into qint64 without overflow. 9223372036854775807.0 rounds to 2^63 as a
// double, so any value at or above it becomes the largest qint64. So does NaN, for which the
// comparison is false.
qint64 clampToInt64(double value)
{
    if (!(value < 9223372036854775807.0))
        return std::numeric_limits<qint64>::max();
    return qint64(value);
}
}

// The three pools together; with the default pools that is 100 + 0 + 50 = 150.
qint64 StandInBilling::Wallet::total() const
{
    return Json::saturatingAdd(Json::saturatingAdd(monthly, yearly), permanent);
}

// QMap::operator[] inserts a default Wallet for an unseen user, so a user's first request sees 100
// monthly and 50 permanent credits. A test can take the reference to set pools before any request.
StandInBilling::Wallet &StandInBilling::wallet(const QString &userId)
{
    return m_wallets[userId];
}

// Made on first use the same way: analytics with all counters at zero, and below, an empty event
// list.
StandInBilling::Analytics &StandInBilling::analytics(const QString &userId)
{
    return m_analytics[userId];
}

QList<QJsonObject> &StandInBilling::events(const QString &userId)
{
    return m_events[userId];
}

// Three models: a cheap one with both multipliers at 1, a dear one (4 in, 8.5 out) and a disabled
// one. Preflight answers ERROR for the disabled one unless a verdict is forced.
QJsonArray StandInBilling::defaultModels()
{
    return {
        QJsonObject{{"id", "gemini-2.5-flash"}, {"display_name", "Gemini 2.5 Flash"}, {"multiplier_in", 1},
                    {"multiplier_out", 1}, {"max_tokens_per_request", 8192}, {"enabled", true},
                    {"pricing_notes", "Fast and light"}},
        QJsonObject{{"id", "gemini-2.5-pro"}, {"display_name", "Gemini 2.5 Pro"}, {"multiplier_in", 4},
                    {"multiplier_out", 8.5}, {"max_tokens_per_request", 8192}, {"enabled", true}},
        QJsonObject{{"id", "retired-model"}, {"display_name", "Retired"}, {"multiplier_in", 1},
                    {"multiplier_out", 1}, {"max_tokens_per_request", 1024}, {"enabled", false},
                    {"pricing_notes", QJsonValue::Null}},
    };
}

// Linear search of the public models array, which a test may replace; the first entry with the id
// wins, and an unknown id gives nullopt.
std::optional<QJsonObject> StandInBilling::model(const QString &id) const
{
    for (const auto &m : models)
        if (m.toObject().value(QStringLiteral("id")).toString() == id)
            return m.toObject();
    return std::nullopt;
}

// Unknown models are priced at multiplier 1 both ways. Example with gemini-2.5-pro, 100 tokens in
// and 200 out: (100 × 4 + 200 × 8.5) / 100 = 21 credits. With zero tokens the weighted sum is 0,
// and the floor of 1 applies.
qint64 StandInBilling::costOf(const QString &modelId, qint64 tokensIn, qint64 tokensOut) const
{
    const auto m = model(modelId);
    const double in = m ? m->value(QStringLiteral("multiplier_in")).toDouble() : 1.0;
    const double out = m ? m->value(QStringLiteral("multiplier_out")).toDouble() : 1.0;
    const double weighted = (double(tokensIn) * in + double(tokensOut) * out) / 100.0;
    return std::max<qint64>(1, clampToInt64(std::ceil(weighted)));
}

// Pools and total as the newer wallet route reports them. A monthly plan entry appears only while
// the monthly pool is above zero; the term end, prices and top-up pack are fixed.
QJsonObject StandInBilling::walletJson(const Wallet &w) const
{
    QJsonArray plans;
    if (w.monthly > 0)
        plans.append(QJsonObject{{"type", "monthly"}, {"status", "active"},
                                 {"term_end", "2027-01-31T00:00:00.000Z"}, {"subscription_pool", w.monthly}});
    return {{"monthly_pool", w.monthly},
            {"yearly_pool", w.yearly},
            {"permanent_pool", w.permanent},
            {"total_credits", w.total()},
            {"eligibility_this_month", w.eligibilityThisMonth},
            {"active_plans", plans},
            {"subscription_options", QJsonObject{{"monthly", 9.99}, {"yearly", 99}}},
            {"buy_more_options", QJsonObject{{"credits", 500}, {"price_usd", 4.99}}}};
}

// Checked in this order: a forced verdict for the route family asking, a missing or disabled model
// (ERROR), then enough credits (OK). A short wallet is told to switch only when it is not already
// on suggestedModelId. Example with the default 150 credits: gemini-2.5-pro at 8192 expected
// output tokens costs 697, giving SuggestSwitchModel; gemini-2.5-flash costs 82, giving OK.
QString StandInBilling::verdictFor(const Wallet &w, const QString &modelId, qint64 estimatedCost, bool legacy) const
{
    if (legacy && forcedLegacyVerdict)
        return *forcedLegacyVerdict;
    if (!legacy && forcedVerdict)
        return *forcedVerdict;
    const auto m = model(modelId);
    if (!m || !m->value(QStringLiteral("enabled")).toBool())
        return QStringLiteral("ERROR");
    if (w.total() >= estimatedCost)
        return QStringLiteral("OK");
    if (modelId != suggestedModelId)
        return QStringLiteral("SuggestSwitchModel");
    return legacy ? QStringLiteral("RequiresTopUp") : QStringLiteral("INSUFFICIENT_CREDITS");
}

// Example with the default wallet and a cost of 120: monthly gives 100, yearly 0, and permanent
// gives 20 and keeps 30. The returned split becomes debited_from in the newer settle answer.
QJsonObject StandInBilling::debit(Wallet &w, qint64 cost) const
{
    qint64 left = cost;
    auto take = [&left](qint64 &pool) {
        // Each pool gives at most what is still owed and at most its own size. A negative pool
        // counts as empty, so it is never drawn lower.
        const qint64 taken = std::min(left, std::max<qint64>(pool, 0));
        pool -= taken;
        left -= taken;
        return taken;
    };
    const qint64 monthly = take(w.monthly);
    const qint64 yearly = take(w.yearly);
    const qint64 permanent = take(w.permanent);
    return {{"monthly", monthly}, {"yearly", yearly}, {"permanent", permanent}};
}

void StandInBilling::recordUsage(const QString &userId, const QString &sid, const QString &modelId, qint64 tokensIn,
                                 qint64 tokensOut, qint64 cost)
{
    // Creates the user's analytics on first use, like analytics(). The counters grow by one run,
    // and the credits and token totals by this run's figures.
    Analytics &a = m_analytics[userId];
    a.shortcutsExecutedToday = Json::saturatingAdd(a.shortcutsExecutedToday, 1);
    a.totalShortcutsExecuted = Json::saturatingAdd(a.totalShortcutsExecuted, 1);
    a.totalCreditsUsed = Json::saturatingAdd(a.totalCreditsUsed, cost);
    a.totalTokensIn = Json::saturatingAdd(a.totalTokensIn, tokensIn);
    a.totalTokensOut = Json::saturatingAdd(a.totalTokensOut, tokensOut);
    a.usageByShortcut[sid] = Json::saturatingAdd(a.usageByShortcut.value(sid), 1);
    // The day key is the backend clock's date in UTC, so a test that steps the clock past midnight
    // starts a new dailyConsumption entry.
    const QString day = now().toUTC().date().toString(Qt::ISODate);
    a.creditsByDay[day] = Json::saturatingAdd(a.creditsByDay.value(day), cost);

    // Prepending keeps each user's log newest first, which the paged GET relies on. Ids come from
    // a counter shared with the POST usage-events route, so they differ across all users of this
    // module.
    m_events[userId].prepend(QJsonObject{{"id", QStringLiteral("evt-%1").arg(++m_counter)},
                                         {"event_type", "debit"},
                                         {"shortcut_id", sid},
                                         {"model", modelId},
                                         {"tokens_used", Json::saturatingAdd(tokensIn, tokensOut)},
                                         {"cost", double(cost)},
                                         {"status", "debited"},
                                         {"created_at", IsoDate::formatWithMilliseconds(now())}});
}

void StandInBilling::install(StandInBackend &backend)
{
    StandInBackend *b = &backend;

    // Each handler captures this module and the backend; the backend is used only to find the
    // token's user.
    b->route("GET", QStringLiteral("/v3/wallet"), [this, b](const RecordedRequest &req, const QStringList &) {
        const QString user = b->userFor(req);
        if (user.isEmpty())
            return unauthorized();
        return StandInReply::json(walletJson(wallet(user)));
    });

    b->route("GET", QStringLiteral("/v2/billing/models"), [this, b](const RecordedRequest &req, const QStringList &) {
        if (b->userFor(req).isEmpty())
            return unauthorized();
        return StandInReply::json(QJsonObject{{"models", models}});
    });

    b->route("POST", QStringLiteral("/v3/preflight"), [this, b](const RecordedRequest &req, const QStringList &) {
        const QString user = b->userFor(req);
        if (user.isEmpty())
            return unauthorized();
        try {
            const JsonReader body(Json::parseObject(req.body));
            // The e-mail is read and its value dropped: whose wallet is used is decided by the
            // bearer token alone.
            body.string(QStringLiteral("email"));
            const QString sid = body.string(QStringLiteral("sid"));
            const QString modelId = body.string(QStringLiteral("model_id"));
            const qint64 expected = body.int64(QStringLiteral("expected_max_tokens"), 0);
            const Wallet &w = wallet(user);
            // The estimate counts only output tokens at the expected maximum; with 0 expected it
            // is the floor of 1 credit.
            const qint64 estimate = costOf(modelId, 0, expected);
            const QString verdict = verdictFor(w, modelId, estimate, false);
            QJsonObject answer{{"status", verdict},
                               {"monthly_pool", w.monthly},
                               {"yearly_pool", w.yearly},
                               {"permanent_pool", w.permanent},
                               {"total_credits", w.total()},
                               {"estimated_cost", estimate},
                               {"eligibility_this_month", w.eligibilityThisMonth},
                               {"estimated_notice", "Estimate based on the maximum output"}};
            // Only an OK verdict issues a request token. It is stored with the user, model and sid
            // so that settle can check who owns it and that it is used once.
            if (verdict == QLatin1String("OK")) {
                const QString token = QStringLiteral("rt-") + QUuid::createUuid().toString(QUuid::Id128);
                runs.insert(token, Run{user, modelId, sid});
                answer.insert(QStringLiteral("request_token"), token);
            } else if (verdict == QLatin1String("SuggestSwitchModel")) {
                // A switch verdict names the configured suggestion, which is the model verdictFor
                // compared against.
                answer.insert(QStringLiteral("suggested_model_id"), suggestedModelId);
            }
            return StandInReply::json(answer);
        } catch (const JsonDecodeError &e) {
            return badRequest(e.message());
        }
    });

    b->route("POST", QStringLiteral("/v3/settle"), [this, b](const RecordedRequest &req, const QStringList &) {
        const QString user = b->userFor(req);
        if (user.isEmpty())
            return unauthorized();
        try {
            const JsonReader body(Json::parseObject(req.body));
            body.string(QStringLiteral("email")); // carried, never trusted
            const QString sid = body.string(QStringLiteral("sid"));
            const QString modelId = body.string(QStringLiteral("model_id"));
            const qint64 tokensIn = body.int64(QStringLiteral("tokens_in"), 0);
            const qint64 tokensOut = body.int64(QStringLiteral("tokens_out"), 0);
            body.string(QStringLiteral("request_id"));
            const QString token = body.string(QStringLiteral("request_token"));
            Wallet &w = wallet(user);
            // Each settle answer, success or not, is HTTP 200 with the pools as they stand after
            // this step; error is set only on failure.
            auto answer = [&w](bool success, qint64 debited, const QJsonObject &from, const QString &error) {
                QJsonObject o{{"success", success},
                              {"debited_credits", debited},
                              {"monthly_pool", w.monthly},
                              {"yearly_pool", w.yearly},
                              {"permanent_pool", w.permanent},
                              {"total_credits", w.total()},
                              {"debited_from", from}};
                if (!error.isEmpty())
                    o.insert(QStringLiteral("error"), error);
                return StandInReply::json(o);
            };
            const QJsonObject nothing{{"monthly", 0}, {"yearly", 0}, {"permanent", 0}};
            auto run = runs.find(token);
            // A token that is unknown, belongs to another user or was already settled is refused
            // with nothing debited and the pools reported unchanged.
            if (run == runs.end() || run->userId != user || run->settled)
                return answer(false, 0, nothing, QStringLiteral("Invalid request token"));
            // Priced on the token counts and the model named in this body, not the model stored
            // with the run.
            const qint64 cost = costOf(modelId, tokensIn, tokensOut);
            if (cost > w.total())
                return answer(false, 0, nothing, QStringLiteral("Insufficient credits"));
            // Marked before the debit, so a second settle with this token is refused as invalid.
            run->settled = true;
            const QJsonObject from = debit(w, cost);
            // spentThisMonth is reported only by the legacy settle route.
            w.spentThisMonth = Json::saturatingAdd(w.spentThisMonth, cost);
            recordUsage(user, sid, modelId, tokensIn, tokensOut, cost);
            return answer(true, cost, from, {});
        } catch (const JsonDecodeError &e) {
            return badRequest(e.message());
        }
    });

    b->route("GET", QStringLiteral("/v3/analytics/usage"), [this, b](const RecordedRequest &req, const QStringList &) {
        const QString user = b->userFor(req);
        if (user.isEmpty())
            return unauthorized();
        const Analytics &a = analytics(user);
        QJsonArray shortcuts;
        // usageByShortcut is keyed by sid, so the sid also serves as the name.
        for (auto it = a.usageByShortcut.begin(); it != a.usageByShortcut.end(); ++it)
            shortcuts.append(QJsonObject{{"sid", it.key()}, {"name", it.key()}, {"totalUsage", it.value()}});
        QJsonArray days;
        // QMap iterates in key order, and "yyyy-MM-dd" keys sort by date, so days come oldest
        // first. Each day repeats the all-time token totals rather than that day's.
        for (auto it = a.creditsByDay.begin(); it != a.creditsByDay.end(); ++it)
            days.append(QJsonObject{{"date", it.key()}, {"credits", it.value()}, {"tokensIn", a.totalTokensIn},
                                    {"tokensOut", a.totalTokensOut}});
        return StandInReply::json(QJsonObject{{"totalCreditsUsed", a.totalCreditsUsed},
                                              {"totalTokensIn", a.totalTokensIn},
                                              {"totalTokensOut", a.totalTokensOut},
                                              {"shortcuts", shortcuts},
                                              {"dailyConsumption", days},
                                              {"shortcutsExecutedToday", a.shortcutsExecutedToday},
                                              {"totalShortcutsExecuted", a.totalShortcutsExecuted}});
    });

    b->route("GET", QStringLiteral("/v2/billing/usage-events"), [this, b](const RecordedRequest &req, const QStringList &) {
        const QString user = b->userFor(req);
        if (user.isEmpty())
            return unauthorized();
        bool okLimit = false;
        bool okOffset = false;
        // Both parameters are required: a missing or non-numeric one fails toInt and gets 400, as
        // does a negative one.
        const int limit = req.query.queryItemValue(QStringLiteral("limit")).toInt(&okLimit);
        const int offset = req.query.queryItemValue(QStringLiteral("offset")).toInt(&okOffset);
        if (!okLimit || !okOffset || limit < 0 || offset < 0)
            return badRequest(QStringLiteral("limit and offset must be non-negative integers"));
        const QList<QJsonObject> &all = events(user);
        QJsonArray page;
        // Example with 5 events: offset 0 and limit 2 give the two newest with has_more true.
        // Offset 4 and limit 2 give one event, and 6 < 5 makes has_more false. The sum is taken in
        // qsizetype, not int.
        for (qsizetype i = offset; i < all.size() && i < qsizetype(offset) + limit; ++i)
            page.append(all[i]);
        return StandInReply::json(QJsonObject{{"events", page},
                                              {"total", qint64(all.size())},
                                              {"has_more", qsizetype(offset) + limit < all.size()}});
    });

    b->route("POST", QStringLiteral("/v2/billing/usage-events"), [this, b](const RecordedRequest &req, const QStringList &) {
        const QString user = b->userFor(req);
        if (user.isEmpty())
            return unauthorized();
        try {
            const JsonReader body(Json::parseObject(req.body));
            // Logs an event from the client's own report; the wallet and analytics are left
            // untouched.
            const QString id = QStringLiteral("evt-%1").arg(++m_counter);
            events(user).prepend(QJsonObject{{"id", id},
                                             {"event_type", "debit"},
                                             {"shortcut_id", body.string(QStringLiteral("sid"))},
                                             {"model", body.string(QStringLiteral("model_id"))},
                                             {"tokens_used", Json::saturatingAdd(body.int64(QStringLiteral("tokens_in"), 0),
                                                                                 body.int64(QStringLiteral("tokens_out"), 0))},
                                             {"cost", body.number(QStringLiteral("debited_credits"))},
                                             {"status", body.string(QStringLiteral("status"))},
                                             {"created_at", IsoDate::formatWithMilliseconds(now())}});
            body.string(QStringLiteral("request_id"));
            return StandInReply::json(QJsonObject{{"success", true}, {"eventId", id}, {"message", "Usage event logged"}});
        } catch (const JsonDecodeError &e) {
            return badRequest(e.message());
        }
    });

    // The older billing routes: one balance figure instead of pools.
    b->route("POST", QStringLiteral("/v2/billing/preflight"), [this, b](const RecordedRequest &req, const QStringList &) {
        const QString user = b->userFor(req);
        if (user.isEmpty())
            return unauthorized();
        try {
            // No e-mail is read here, unlike the newer preflight.
            const JsonReader body(Json::parseObject(req.body));
            const QString sid = body.string(QStringLiteral("sid"));
            const QString modelId = body.string(QStringLiteral("model_id"));
            const qint64 expected = body.int64(QStringLiteral("expected_max_tokens"), 0);
            const Wallet &w = wallet(user);
            const qint64 estimate = costOf(modelId, 0, expected);
            const QString verdict = verdictFor(w, modelId, estimate, true);
            // The legacy answer gives one wallet_balance, the pool total, and names no suggested
            // model even for SuggestSwitchModel.
            QJsonObject answer{{"status", verdict}, {"wallet_balance", w.total()}, {"estimated_cost", estimate}};
            if (verdict == QLatin1String("OK")) {
                const QString token = QStringLiteral("rt-") + QUuid::createUuid().toString(QUuid::Id128);
                runs.insert(token, Run{user, modelId, sid});
                answer.insert(QStringLiteral("request_token"), token);
            }
            return StandInReply::json(answer);
        } catch (const JsonDecodeError &e) {
            return badRequest(e.message());
        }
    });

    b->route("POST", QStringLiteral("/v2/billing/settle"), [this, b](const RecordedRequest &req, const QStringList &) {
        const QString user = b->userFor(req);
        if (user.isEmpty())
            return unauthorized();
        try {
            const JsonReader body(Json::parseObject(req.body));
            const QString sid = body.string(QStringLiteral("sid"));
            const QString modelId = body.string(QStringLiteral("model_id"));
            const qint64 tokensIn = body.int64(QStringLiteral("tokens_in"), 0);
            const qint64 tokensOut = body.int64(QStringLiteral("tokens_out"), 0);
            body.string(QStringLiteral("request_id"));
            // The legacy route answers a bad token with HTTP 409 and a shortfall with 402, where
            // the newer settle answers 200 with success false.
            auto run = runs.find(body.string(QStringLiteral("request_token")));
            if (run == runs.end() || run->userId != user || run->settled)
                return StandInReply::error(409, QStringLiteral("invalid_request_token"), QStringLiteral("Invalid request token"));
            Wallet &w = wallet(user);
            const qint64 cost = costOf(modelId, tokensIn, tokensOut);
            if (cost > w.total())
                return StandInReply::error(402, QStringLiteral("insufficient_credits"), QStringLiteral("Insufficient credits"));
            run->settled = true;
            // The pool split is dropped: the answer gives only the debited credits, the balance
            // left and the month's spending.
            debit(w, cost);
            w.spentThisMonth = Json::saturatingAdd(w.spentThisMonth, cost);
            recordUsage(user, sid, modelId, tokensIn, tokensOut, cost);
            return StandInReply::json(
                QJsonObject{{"debited_credits", cost}, {"wallet_balance", w.total()}, {"spent_this_month", w.spentThisMonth}});
        } catch (const JsonDecodeError &e) {
            return badRequest(e.message());
        }
    });

    b->route("GET", QStringLiteral("/v2/billing/wallet"), [this, b](const RecordedRequest &req, const QStringList &) {
        const QString user = b->userFor(req);
        if (user.isEmpty())
            return unauthorized();
        const Wallet &w = wallet(user);
        // Only the balance comes from the wallet; cadence, next cycle, top-up pack and prices are
        // fixed.
        return StandInReply::json(QJsonObject{{"wallet_balance", w.total()},
                                              {"subscription_cadence", "monthly"},
                                              {"next_cycle_at", "2027-01-31T00:00:00.000Z"},
                                              {"topup_pack", QJsonObject{{"credits", 500}, {"price_usd", 4.99}}},
                                              {"subscription_options", QJsonObject{{"monthly", 9.99}, {"yearly", 99}}}});
    });

    // The key is a secret: served, never written anywhere.
    b->route("GET", QStringLiteral("/v2/api-key/gemini"), [this, b](const RecordedRequest &req, const QStringList &) {
        // The key goes only to a request with a known token, and it is the apiKeyFixture field's
        // value at the time of the request.
        if (b->userFor(req).isEmpty())
            return unauthorized();
        return StandInReply::json(QJsonObject{{"apiKey", apiKeyFixture}});
    });
}

} // namespace vantrel::testing
