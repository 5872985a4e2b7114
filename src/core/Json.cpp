/*
 * Turns response bodies into JSON objects or arrays and reads their fields strictly, throwing
 * JsonDecodeError on any mismatch. Each public getter of JsonReader follows the same path:
 * present() looks the key up once and treats null like absence. The required forms then pass
 * through required(), while the opt forms stop at nullopt. A *Value checker tests the type and
 * converts, and every failure goes through fail(), which names the field with the reader's
 * context. The free helpers in Json guard numbers at both ends: finite() before writing, and
 * toInt64() and isInteger() when reading.
 */
#include "core/Json.h"

#include "core/IsoDate.h"

#include <QJsonDocument>
#include <QVariant>

#include <cmath>

namespace vantrel {

JsonDecodeError::JsonDecodeError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

// A syntax error in a body throws with exactly this text as its message, so message() and
// userText() are the same for it.
QString JsonDecodeError::userText()
{
    return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
}

JsonEncodeError::JsonEncodeError(const QString &message)
    : std::runtime_error(message.toStdString())
{
}

namespace Json {

namespace {
QJsonDocument parseDocument(const QByteArray &body)
{
    QJsonParseError error{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &error);
    // Any syntax error throws; Qt's error code and offset are dropped, so nothing about the body
    // reaches the message.
    if (error.error != QJsonParseError::NoError)
        throw JsonDecodeError(JsonDecodeError::userText());
    return doc;
}
}

QJsonObject parseObject(const QByteArray &body)
{
    const QJsonDocument doc = parseDocument(body);
    // A well-formed document of the other kind (an array here) fails with a message naming what
    // was expected.
    if (!doc.isObject())
        throw JsonDecodeError(QStringLiteral("Expected a JSON object."));
    return doc.object();
}

QJsonArray parseArray(const QByteArray &body)
{
    const QJsonDocument doc = parseDocument(body);
    if (!doc.isArray())
        throw JsonDecodeError(QStringLiteral("Expected a JSON array."));
    return doc.array();
}

QByteArray serialize(const QJsonObject &object)
{
    // Compact output carries no indentation or newlines.
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

QByteArray serialize(const QJsonArray &array)
{
    return QJsonDocument(array).toJson(QJsonDocument::Compact);
}

bool isInteger(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    // A number Qt holds as an integer reads back as LongLong; one it holds as a double does not,
    // so this tells the two apart.
    return value.toVariant().typeId() == QMetaType::LongLong;
}

QJsonValue finite(double value, const QString &field)
{
    if (!std::isfinite(value))
        throw JsonEncodeError(QStringLiteral("%1 is not a finite number").arg(field));
    return QJsonValue(value);
}

qint64 saturatingAdd(qint64 a, qint64 b)
{
    qint64 out = 0;
    // Overflow needs a and b of the same sign, so b's sign picks the bound: max + 1 gives max, min
    // + (-1) gives min; b == 0 never overflows.
    if (__builtin_add_overflow(a, b, &out))
        return b > 0 ? std::numeric_limits<qint64>::max() : std::numeric_limits<qint64>::min();
    return out;
}

std::optional<qint64> toInt64(double value)
{
    // 2^63 is exactly representable; anything at or past it is out of range.
    if (!std::isfinite(value) || value >= 9223372036854775808.0 || value < -9223372036854775808.0)
        return std::nullopt;
    // The cast truncates toward zero (3.5 gives 3). Callers that need a whole number compare the
    // result back against the double.
    return static_cast<qint64>(value);
}

} // namespace Json

JsonReader::JsonReader(QJsonObject object, QString context)
    : m_object(std::move(object))
    , m_context(std::move(context))
{
}

std::optional<QJsonValue> JsonReader::present(const QString &key) const
{
    // One search per field: a page of records reads each of its fields once.
    const auto it = m_object.constFind(key);
    if (it == m_object.constEnd())
        return std::nullopt;
    // A key holding null counts as absent: an opt getter then returns nullopt, and a required
    // getter fails with "found none".
    QJsonValue value = *it;
    if (value.isNull() || value.isUndefined())
        return std::nullopt;
    return value;
}

bool JsonReader::has(const QString &key) const
{
    return present(key).has_value();
}

bool JsonReader::contains(const QString &key) const
{
    // Unlike has(), true for a key holding null.
    return m_object.contains(key);
}

void JsonReader::fail(const QString &key, const QString &expected) const
{
    // With context "record" and key "id", a wrong type reads: Field "record.id": expected an
    // integer. An empty context leaves the bare key.
    const QString where = m_context.isEmpty() ? key : m_context + QLatin1Char('.') + key;
    throw JsonDecodeError(QStringLiteral("Field \"%1\": expected %2").arg(where, expected));
}

QJsonValue JsonReader::required(const QString &key) const
{
    std::optional<QJsonValue> v = present(key);
    if (!v)
        fail(key, QStringLiteral("a value, found none"));
    // fail() never returns, so v holds a value here.
    return std::move(*v);
}

QString JsonReader::stringValue(const QString &key, const QJsonValue &v) const
{
    if (!v.isString())
        fail(key, QStringLiteral("a string"));
    return v.toString();
}

bool JsonReader::booleanValue(const QString &key, const QJsonValue &v) const
{
    if (!v.isBool())
        fail(key, QStringLiteral("a boolean"));
    return v.toBool();
}

qint64 JsonReader::int64Value(const QString &key, const QJsonValue &v, qint64 min, qint64 max) const
{
    if (!v.isDouble())
        fail(key, QStringLiteral("an integer"));
    qint64 n = 0;
    if (Json::isInteger(v)) {
        n = v.toInteger();
    } else {
        // A whole number written with a fraction ("3.0") or beyond 2^63 arrives as a double.
        const double d = v.toDouble();
        const auto converted = Json::toInt64(d);
        // A double whose value is whole converts back exactly and is accepted ("3.0" gives 3).
        // "3.5" truncates to 3, and 3.0 != 3.5 fails. 1e19 is out of range, so toInt64 gives
        // nullopt and the read fails.
        if (!converted || double(*converted) != d)
            fail(key, QStringLiteral("an integer"));
        n = *converted;
    }
    // The range is checked after conversion, so int32() given 3000000000 fails with "an integer in
    // range" rather than wrapping.
    if (n < min || n > max)
        fail(key, QStringLiteral("an integer in range"));
    return n;
}

double JsonReader::numberValue(const QString &key, const QJsonValue &v) const
{
    // isDouble is true for every JSON number, so integer-written values are accepted here too.
    if (!v.isDouble() || !std::isfinite(v.toDouble()))
        fail(key, QStringLiteral("a number"));
    return v.toDouble();
}

QDateTime JsonReader::dateValue(const QString &key, const QJsonValue &v) const
{
    // A non-string fails as "a string" before the date form is checked. A parsed date comes back
    // in UTC.
    const auto parsed = IsoDate::parse(stringValue(key, v));
    if (!parsed)
        fail(key, QStringLiteral("an ISO 8601 date"));
    return *parsed;
}

QJsonObject JsonReader::objectValue(const QString &key, const QJsonValue &v) const
{
    if (!v.isObject())
        fail(key, QStringLiteral("an object"));
    return v.toObject();
}

QJsonArray JsonReader::arrayValue(const QString &key, const QJsonValue &v) const
{
    if (!v.isArray())
        fail(key, QStringLiteral("an array"));
    return v.toArray();
}

QStringList JsonReader::stringListValue(const QString &key, const QJsonValue &v) const
{
    QStringList out;
    for (const auto &element : arrayValue(key, v)) {
        // The first non-string element fails the whole list; an empty array gives an empty list.
        if (!element.isString())
            fail(key, QStringLiteral("an array of strings"));
        out.append(element.toString());
    }
    return out;
}

QString JsonReader::string(const QString &key) const
{
    return stringValue(key, required(key));
}

std::optional<QString> JsonReader::optString(const QString &key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    return stringValue(key, *v);
}

bool JsonReader::boolean(const QString &key) const
{
    return booleanValue(key, required(key));
}

std::optional<bool> JsonReader::optBool(const QString &key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    return booleanValue(key, *v);
}

qint64 JsonReader::int64(const QString &key, qint64 min, qint64 max) const
{
    return int64Value(key, required(key), min, max);
}

std::optional<qint64> JsonReader::optInt64(const QString &key, qint64 min, qint64 max) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    return int64Value(key, *v, min, max);
}

int JsonReader::int32(const QString &key) const
{
    // The range passed is that of int, so the narrowing cast cannot change the value.
    return int(int64(key, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

std::optional<int> JsonReader::optInt32(const QString &key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    return int(int64Value(key, *v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

double JsonReader::number(const QString &key) const
{
    return numberValue(key, required(key));
}

std::optional<double> JsonReader::optNumber(const QString &key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    return numberValue(key, *v);
}

QDateTime JsonReader::date(const QString &key) const
{
    return dateValue(key, required(key));
}

std::optional<QDateTime> JsonReader::optDate(const QString &key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    return dateValue(key, *v);
}

QJsonObject JsonReader::obj(const QString &key) const
{
    return objectValue(key, required(key));
}

std::optional<QJsonObject> JsonReader::optObj(const QString &key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    return objectValue(key, *v);
}

QJsonArray JsonReader::array(const QString &key) const
{
    return arrayValue(key, required(key));
}

std::optional<QJsonArray> JsonReader::optArray(const QString &key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    return arrayValue(key, *v);
}

QStringList JsonReader::stringList(const QString &key) const
{
    return stringListValue(key, required(key));
}

std::optional<QStringList> JsonReader::optStringList(const QString &key) const
{
    const auto v = present(key);
    if (!v)
        return std::nullopt;
    return stringListValue(key, *v);
}

QString JsonReader::enumRaw(const QString &key, const QStringList &rawValues) const
{
    const QString s = string(key);
    // The comparison is exact and case-sensitive, and the message lists every accepted value. A
    // missing key fails earlier, in string().
    if (!rawValues.contains(s))
        fail(key, QStringLiteral("one of ") + rawValues.join(QLatin1String(", ")));
    return s;
}

} // namespace vantrel
