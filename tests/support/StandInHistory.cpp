/*
 * In-memory prompt-history service for tests, keyed by user id. install wraps each route in a
 * check that resolves the caller's user and answers 401 without one. It then hands the user to
 * list, create, stats or an inline handler. Records are kept per user in insertion order and
 * sorted on read: newest createdAt first, with the insertion sequence breaking ties. Hidden
 * records stay stored, but visibleSorted drops them, so listing, statistics and shortcut ids
 * ignore them while single delete and records() still see them. The test knobs are read on every
 * request.
 */
#include "StandInHistory.h"

#include "core/IsoDate.h"
#include "core/Json.h"

#include <QJsonArray>
#include <QSet>

#include <algorithm>

namespace vantrel::testing {

namespace {
StandInReply unauthorized()
{
    return StandInReply::error(401, QStringLiteral("unauthorized"), QStringLiteral("Invalid or expired token"));
}

StandInReply badRequest(const QString &message)
{
    return StandInReply::error(400, QStringLiteral("bad_request"), message);
}

bool matchesSearch(const QJsonObject &record, const QString &needle)
{
    // Case-insensitive substring match over these three fields only; a record missing a field
    // reads it as empty text.
    for (const char *key : {"inputText", "outputText", "shortcutName"})
        if (record.value(QLatin1String(key)).toString().contains(needle, Qt::CaseInsensitive))
            return true;
    return false;
}
}

void StandInHistory::install(StandInBackend &backend)
{
    const QString base = QStringLiteral("/v2/prompt-history");
    // authed takes a handler of (user, request, params) and returns a route handler; backend is
    // captured by reference, so it must outlive the routes.
    auto authed = [&backend](auto body) {
        return [&backend, body](const RecordedRequest &request, const QStringList &params) -> StandInReply {
            const QString user = backend.userFor(request);
            if (user.isEmpty())
                return unauthorized();
            return body(user, request, params);
        };
    };

    backend.route("GET", base, authed([this](const QString &user, const RecordedRequest &request, const QStringList &) {
        return list(user, request);
    }));
    backend.route("POST", base, authed([this](const QString &user, const RecordedRequest &request, const QStringList &) {
        return create(user, request);
    }));
    backend.route("DELETE", base, authed([this](const QString &user, const RecordedRequest &, const QStringList &) {
        // Counted before removal, with hidden records included: three stored, one of them hidden,
        // gives deletedCount 3.
        const qsizetype n = m_entries.value(user).size();
        m_entries.remove(user);
        // With the knob set, the bulk delete answers like hide and single delete, without
        // deletedCount.
        if (emptySuccessStatus)
            return done();
        return StandInReply::json(QJsonObject{{"success", true}, {"deletedCount", qint64(n)}});
    }));
    backend.route("GET", base + QStringLiteral("/stats"), authed([this](const QString &user, const RecordedRequest &, const QStringList &) {
        return stats(user);
    }));
    backend.route("GET", base + QStringLiteral("/shortcuts"), authed([this](const QString &user, const RecordedRequest &, const QStringList &) {
        QStringList ids;
        // Distinct ids in order of first appearance over visible records, newest first, so the
        // shortcut of the latest run comes first.
        for (const Entry &e : visibleSorted(user)) {
            const QString id = e.record.value("shortcutId").toString();
            if (!ids.contains(id))
                ids.append(id);
        }
        return StandInReply::json(QJsonObject{{"shortcutIds", QJsonArray::fromStringList(ids)}});
    }));
    backend.route("DELETE", base + QStringLiteral("/:id"), authed([this](const QString &user, const RecordedRequest &, const QStringList &params) {
        // operator[] adds an empty list for an unknown user; the search covers hidden records too.
        auto &list = m_entries[user];
        const auto it = std::find_if(list.begin(), list.end(), [&](const Entry &e) { return e.record.value("id").toString() == params[0]; });
        if (it == list.end())
            return StandInReply::error(404, QStringLiteral("not_found"), QStringLiteral("Record not found"));
        list.erase(it);
        return done();
    }));
    backend.route("PUT", base + QStringLiteral("/:id/hide"), authed([this](const QString &user, const RecordedRequest &, const QStringList &params) {
        // Hiding an already hidden record finds it again and succeeds.
        for (Entry &e : m_entries[user]) {
            if (e.record.value("id").toString() == params[0]) {
                e.hidden = true;
                return done();
            }
        }
        return StandInReply::error(404, QStringLiteral("not_found"), QStringLiteral("Record not found"));
    }));
}

StandInReply StandInHistory::done(int status) const
{
    // A non-zero knob overrides status, so a custom code passed in is ignored while it is set.
    if (emptySuccessStatus)
        return StandInReply::empty(emptySuccessStatus);
    return StandInReply::json(QJsonObject{{"success", true}}, status);
}

QString StandInHistory::add(const QString &userId, QJsonObject fields)
{
    Entry e;
    // The sequence is shared by all users, so ids run across them: a first record for one user,
    // then one for another, gives ph_1 and ph_2.
    e.sequence = ++m_sequence;
    if (!fields.contains("id"))
        fields.insert("id", QStringLiteral("ph_%1").arg(e.sequence));
    // A parseable createdAt is normalised to millisecond form and does not move m_clock; an
    // unparseable one is replaced by the clock time.
    if (const auto given = IsoDate::parse(fields.value("createdAt").toString())) {
        e.createdAt = *given;
        fields.insert("createdAt", IsoDate::formatWithMilliseconds(*given));
    } else {
        // Now, and always after the record added before, so that the order of adding is the
        // order of time also within one millisecond.
        const QDateTime current = now().toUTC();
        // Example: the last record is at 10:00:00.000 and now is still 10:00:00.000, so this one
        // gets 10:00:00.001; once real time has moved past, now is used.
        m_clock = m_clock.isValid() ? std::max(current, m_clock.addMSecs(1)) : current;
        e.createdAt = m_clock;
        fields.insert("createdAt", IsoDate::formatWithMilliseconds(m_clock));
    }
    const QJsonObject defaults{{"shortcutId", "shortcut-1"}, {"inputText", "input"}, {"outputText", "output"},
                               {"status", "success"}, {"model", "gemini-2.5-flash"}, {"appVersion", "1.0.0"},
                               {"platform", "desktop"}};
    // Only absent keys are filled, so a key present with null keeps null.
    for (auto it = defaults.begin(); it != defaults.end(); ++it)
        if (!fields.contains(it.key()))
            fields.insert(it.key(), it.value());
    e.record = fields;
    m_entries[userId].append(e);
    return fields.value("id").toString();
}

QList<QJsonObject> StandInHistory::records(const QString &userId) const
{
    QList<Entry> all = m_entries.value(userId);
    // Same order as visibleSorted: of two records with equal createdAt, the later-added one comes
    // first.
    std::stable_sort(all.begin(), all.end(), [](const Entry &a, const Entry &b) {
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.sequence > b.sequence;
    });
    QList<QJsonObject> out;
    for (const Entry &e : all)
        out.append(e.record);
    return out;
}

bool StandInHistory::isHidden(const QString &userId, const QString &id) const
{
    // Unknown users and unknown ids both read as not hidden.
    for (const Entry &e : m_entries.value(userId))
        if (e.record.value("id").toString() == id)
            return e.hidden;
    return false;
}

QList<StandInHistory::Entry> StandInHistory::visibleSorted(const QString &userId) const
{
    QList<Entry> out;
    for (const Entry &e : m_entries.value(userId))
        if (!e.hidden)
            out.append(e);
    std::stable_sort(out.begin(), out.end(), [](const Entry &a, const Entry &b) {
        return a.createdAt != b.createdAt ? a.createdAt > b.createdAt : a.sequence > b.sequence;
    });
    return out;
}

StandInReply StandInHistory::list(const QString &userId, const RecordedRequest &request) const
{
    const QUrlQuery &q = request.query;
    auto value = [&q](const char *key) { return q.queryItemValue(QLatin1String(key), QUrl::FullyDecoded); };

    // The default page size is 50. A given limit must parse and be at least 1, then is clamped:
    // "0" or "ten" give 400, and "500" gives maxLimit (100 by default).
    qint64 limit = 50;
    if (q.hasQueryItem("limit")) {
        bool ok = false;
        limit = value("limit").toLongLong(&ok);
        if (!ok || limit < 1)
            return badRequest(QStringLiteral("Invalid limit"));
        limit = std::min<qint64>(limit, maxLimit);
    }
    std::optional<QDateTime> from, to;
    // All query values are validated before filtering, so a bad parameter fails even when no
    // record would match. The parse result is assigned inside the condition, which leaves from
    // empty when the item is absent.
    if (q.hasQueryItem("dateFrom") && !(from = IsoDate::parse(value("dateFrom"))))
        return badRequest(QStringLiteral("Invalid dateFrom"));
    if (q.hasQueryItem("dateTo") && !(to = IsoDate::parse(value("dateTo"))))
        return badRequest(QStringLiteral("Invalid dateTo"));
    if (q.hasQueryItem("status") && !QStringList{"success", "error", "canceled"}.contains(value("status")))
        return badRequest(QStringLiteral("Invalid status"));

    QList<Entry> matching;
    for (const Entry &e : visibleSorted(userId)) {
        if (q.hasQueryItem("shortcutId") && e.record.value("shortcutId").toString() != value("shortcutId"))
            continue;
        if (q.hasQueryItem("status") && e.record.value("status").toString() != value("status"))
            continue;
        // Both bounds are inclusive.
        if ((from && e.createdAt < *from) || (to && e.createdAt > *to))
            continue;
        if (q.hasQueryItem("searchText") && !matchesSearch(e.record, value("searchText")))
            continue;
        matching.append(e);
    }

    qsizetype start = 0;
    if (q.hasQueryItem("startAfter")) {
        const QString cursor = value("startAfter");
        // The cursor is looked up in the filtered list, so a cursor naming a hidden record, or one
        // the current filters exclude, answers 400.
        const auto it = std::find_if(matching.begin(), matching.end(), [&](const Entry &e) { return e.record.value("id").toString() == cursor; });
        if (it == matching.end())
            return badRequest(QStringLiteral("Unknown cursor"));
        start = (it - matching.begin()) + 1;
    }

    QJsonArray page;
    // Example: 5 matches, limit 2, cursor at the second match: start 2, end 4, and hasMore is true
    // since 4 < 5.
    const qsizetype end = std::min<qsizetype>(matching.size(), start + limit);
    for (qsizetype i = start; i < end; ++i)
        page.append(matching[i].record);
    QJsonObject body{{"records", page}, {"hasMore", end < matching.size()}};
    // totalCount is all matches after filtering, not the page size, and is not reduced by the
    // cursor.
    if (sendTotalCount)
        body.insert("totalCount", qint64(matching.size()));
    // lastDoc is the id to pass as startAfter for the next page; it is left out when the page is
    // empty.
    if (sendLastDoc && !page.isEmpty())
        body.insert("lastDoc", page.last().toObject().value("id"));
    return StandInReply::json(body);
}

StandInReply StandInHistory::create(const QString &userId, const RecordedRequest &request)
{
    QJsonObject body;
    try {
        // Any JsonDecodeError raised while parsing or reading becomes a 400 carrying its message;
        // the reader's values are discarded, since it only validates.
        body = Json::parseObject(request.body);
        const JsonReader r(body);
        r.string("shortcutId");
        r.string("inputText");
        r.string("outputText");
        r.enumRaw("status", {"success", "error", "canceled"});
        r.string("model");
        r.optInt64("tokensInput");
        r.optInt64("tokensOutput");
        r.optNumber("creditsCharged");
        r.optInt64("durationMs");
        r.optObj("metadata");
    } catch (const JsonDecodeError &e) {
        return badRequest(e.message());
    }
    // A run is logged at the time it arrives, unless the client sends its own time.
    if (body.contains("createdAt") && !IsoDate::parse(body.value("createdAt").toString()))
        return badRequest(QStringLiteral("createdAt is no ISO 8601 date"));
    // These fields are set by the server: a client id is dropped so add assigns a fresh ph_ id,
    // and appVersion and platform come from the request header and a fixed value.
    for (const char *assigned : {"id", "appVersion", "platform"})
        body.remove(QLatin1String(assigned));
    const QByteArray version = request.header("x-vantrel-version");
    body.insert("appVersion", version.isEmpty() ? QStringLiteral("1.0.0") : QString::fromUtf8(version));
    body.insert("platform", "desktop");
    const QString id = add(userId, body);
    return StandInReply::json(QJsonObject{{"id", id}, {"success", true}});
}

StandInReply StandInHistory::stats(const QString &userId) const
{
    // Statistics cover visible records only.
    const QList<Entry> all = visibleSorted(userId);
    qint64 success = 0, error = 0, canceled = 0, durationCount = 0;
    double durationSum = 0, credits = 0;
    QMap<QString, int> models, shortcuts;
    for (const Entry &e : all) {
        const QString status = e.record.value("status").toString();
        // A bool adds as 0 or 1; a status outside the three counts only toward totalRecords.
        success += status == QLatin1String("success");
        error += status == QLatin1String("error");
        canceled += status == QLatin1String("canceled");
        // Only numeric durations count toward the average, so records without one do not pull it
        // down.
        if (e.record.value("durationMs").isDouble()) {
            durationSum += e.record.value("durationMs").toDouble();
            ++durationCount;
        }
        // A missing creditsCharged reads as 0.
        credits += e.record.value("creditsCharged").toDouble();
        ++models[e.record.value("model").toString()];
        ++shortcuts[e.record.value("shortcutId").toString()];
    }
    // QMap iterates in key order and only a strictly greater count replaces the best, so ties go
    // to the alphabetically first key: {a:2, b:2} gives "a".
    auto most = [](const QMap<QString, int> &counts) {
        QString best;
        int bestCount = 0;
        for (auto it = counts.begin(); it != counts.end(); ++it)
            if (it.value() > bestCount)
                best = it.key(), bestCount = it.value();
        return best;
    };
    QJsonObject body{{"totalRecords", qint64(all.size())}, {"successCount", success}, {"errorCount", error},
                     {"canceledCount", canceled}, {"totalCreditsUsed", credits}};
    // Left out when no record has a duration, which avoids dividing by zero.
    if (durationCount)
        body.insert("averageDurationMs", durationSum / double(durationCount));
    // With no visible records the most-used fields are left out rather than sent empty.
    if (!all.isEmpty()) {
        body.insert("mostUsedModel", most(models));
        body.insert("mostUsedShortcut", most(shortcuts));
    }
    return StandInReply::json(body);
}

} // namespace vantrel::testing
