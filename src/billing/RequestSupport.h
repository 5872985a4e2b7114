#pragma once

#include "core/Json.h"
#include "core/Result.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

namespace vantrel {

// Helpers the usage and billing clients share.
namespace RequestSupport {
// Runs the call on a later turn of the context's event loop, never inline.
void post(QObject *context, std::function<void()> call);

// A request's body, made when the request is built.
using BodyEncoder = std::function<QByteArray()>;
// Decodes an answer (throwing JsonDecodeError) into the call that delivers it.
using Decoder = std::function<std::function<void()>(const QByteArray &)>;
using Failure = std::function<void(std::exception_ptr)>;

// The typed completion of a request, split into what the untyped request routine needs.
template<typename Response>
Decoder decoderFor(Completion<Response> completion)
{
    return [completion](const QByteArray &bytes) -> std::function<void()> {
        auto result = Result<Response>::success(Response::fromJson(Json::parseObject(bytes)));
        return [completion, result] { completion(result); };
    };
}

template<typename Response>
Failure failureFor(Completion<Response> completion)
{
    return [completion](std::exception_ptr error) { completion(Result<Response>::failure(error)); };
}

// Gives a client the typed form of its untyped start routine, which the client declares as
//     void start(const QString &endpoint, const QByteArray &method, std::optional<BodyEncoder> body,
//                Decoder decode, Failure fail);
// and opens to this class as a friend.
template<typename Client>
class TypedRequests
{
protected:
    template<typename Response>
    void makeAuthenticatedRequest(const QString &endpoint, const QByteArray &method, std::optional<BodyEncoder> body,
                                  Completion<Response> completion)
    {
        static_cast<Client *>(this)->start(endpoint, method, std::move(body), decoderFor(completion),
                                           failureFor(completion));
    }
};
}

} // namespace vantrel
