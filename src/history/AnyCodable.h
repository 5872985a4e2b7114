#pragma once

#include <QJsonValue>
#include <QMap>
#include <QString>
#include <QVariant>

namespace vantrel {

// One free-form JSON value of record metadata: text, integer, double, boolean, array or
// object. Arrays and objects hold plain values (QVariantList / QVariantMap of the same
// kinds), nested to any depth. Integers and doubles stay distinct kinds.
class AnyCodable
{
public:
    enum class Kind { Unsupported, String, Integer, Double, Boolean, Array, Object };

    AnyCodable() = default;
    AnyCodable(QVariant value) : m_value(std::move(value)) {}

    const QVariant &value() const { return m_value; }
    // The kind the value would be encoded as.
    Kind kind() const { return kindOf(m_value); }
    static Kind kindOf(const QVariant &value);

    // Throws JsonDecodeError "Unsupported type" for null (also nested).
    static AnyCodable fromJson(const QJsonValue &json, const QString &path = {});
    // Throws JsonEncodeError "Unsupported type" for other kinds, and for NaN or infinity.
    QJsonValue toJson(const QString &path = {}) const;

    // Same kind and same value; 3 and 3.0 differ.
    bool operator==(const AnyCodable &other) const;

private:
    QVariant m_value;
};

using Metadata = QMap<QString, AnyCodable>;

} // namespace vantrel
