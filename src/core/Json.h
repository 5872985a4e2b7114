#pragma once

#include "core/WireWord.h"

#include <QDateTime>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>
#include <QStringList>

#include <functional>
#include <limits>
#include <optional>
#include <stdexcept>

namespace vantrel {

// A body or a field that does not have the form a record requires. message() names the field
// and what it should have held, for the console; a user reads userText(), which names none of
// our records.
class JsonDecodeError : public std::runtime_error
{
public:
    explicit JsonDecodeError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
    static QString userText();
};

// A value that JSON cannot carry (NaN, infinity).
class JsonEncodeError : public std::runtime_error
{
public:
    explicit JsonEncodeError(const QString &message);
};

namespace Json {
// The whole body as an object or an array; anything else throws JsonDecodeError.
QJsonObject parseObject(const QByteArray &body);
QJsonArray parseArray(const QByteArray &body);
QByteArray serialize(const QJsonObject &object);
QByteArray serialize(const QJsonArray &array);

// Whether the JSON number was written as an integer ("3", not "3.0").
bool isInteger(const QJsonValue &value);
// A finite double for the wire; throws JsonEncodeError for NaN or infinity.
QJsonValue finite(double value, const QString &field);
// Saturating sum of backend figures.
qint64 saturatingAdd(qint64 a, qint64 b);
// Integer conversion of a double that may be anything: nullopt for non-finite or out of range.
std::optional<qint64> toInt64(double value);
}

// Strict reading of one JSON object: required and optional fields of exact types. Unknown
// keys are ignored; a missing required field, a wrong type or a number out of range throws
// JsonDecodeError naming the field.
class JsonReader
{
public:
    explicit JsonReader(QJsonObject object, QString context = {});

    const QJsonObject &object() const { return m_object; }
    bool has(const QString &key) const;          // present and not null
    bool contains(const QString &key) const;     // present, maybe null

    QString string(const QString &key) const;
    std::optional<QString> optString(const QString &key) const;
    bool boolean(const QString &key) const;
    std::optional<bool> optBool(const QString &key) const;
    // Integers must be written as integers and fit the range.
    qint64 int64(const QString &key, qint64 min = std::numeric_limits<qint64>::min(),
                 qint64 max = std::numeric_limits<qint64>::max()) const;
    std::optional<qint64> optInt64(const QString &key, qint64 min = std::numeric_limits<qint64>::min(),
                                   qint64 max = std::numeric_limits<qint64>::max()) const;
    int int32(const QString &key) const;
    std::optional<int> optInt32(const QString &key) const;
    // Any finite number.
    double number(const QString &key) const;
    std::optional<double> optNumber(const QString &key) const;
    // Strict ISO 8601 (fractional seconds accepted).
    QDateTime date(const QString &key) const;
    std::optional<QDateTime> optDate(const QString &key) const;
    QJsonObject obj(const QString &key) const;
    std::optional<QJsonObject> optObj(const QString &key) const;
    QJsonArray array(const QString &key) const;
    std::optional<QJsonArray> optArray(const QString &key) const;
    QStringList stringList(const QString &key) const;
    std::optional<QStringList> optStringList(const QString &key) const;
    // A string that must be one of the raw values.
    QString enumRaw(const QString &key, const QStringList &rawValues) const;
    // A string that must be one of the enum's words, read as its case.
    template<WireEnum E>
    E wireEnum(const QString &key) const
    {
        if (const std::optional<E> value = wire::parse<E>(string(key)))
            return *value;
        fail(key, QStringLiteral("one of ") + wire::words<E>().join(QLatin1String(", ")));
    }

    template<typename T>
    QList<T> list(const QString &key, const std::function<T(const QJsonObject &)> &decode) const
    {
        QList<T> out;
        const QJsonArray a = array(key);
        out.reserve(a.size());
        for (const auto &v : a) {
            if (!v.isObject())
                fail(key, QStringLiteral("an array of objects"));
            out.append(decode(v.toObject()));
        }
        return out;
    }

    [[noreturn]] void fail(const QString &key, const QString &expected) const;

private:
    // The value under the key when it is there and not null.
    std::optional<QJsonValue> present(const QString &key) const;
    QJsonValue required(const QString &key) const;
    QString stringValue(const QString &key, const QJsonValue &v) const;
    bool booleanValue(const QString &key, const QJsonValue &v) const;
    qint64 int64Value(const QString &key, const QJsonValue &v, qint64 min, qint64 max) const;
    double numberValue(const QString &key, const QJsonValue &v) const;
    QDateTime dateValue(const QString &key, const QJsonValue &v) const;
    QJsonObject objectValue(const QString &key, const QJsonValue &v) const;
    QJsonArray arrayValue(const QString &key, const QJsonValue &v) const;
    QStringList stringListValue(const QString &key, const QJsonValue &v) const;

    QJsonObject m_object;
    QString m_context;
};

} // namespace vantrel
