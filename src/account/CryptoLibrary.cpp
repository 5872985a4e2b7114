/*
 * Loads libcrypto once, on the first call to get(), and fills a single function table by symbol
 * name. The initializer of a function-local static runs only once, even with concurrent callers,
 * and its result is cached, so a failed load is not retried. Destroying the QLibrary object does
 * not unload the library.
 */
#include "account/CryptoLibrary.h"

#include <QLibrary>

#include <openssl/opensslv.h>

namespace vantrel {

const CryptoLibrary *CryptoLibrary::get()
{
    // A null result is cached as well: later calls return null without trying to load again.
    static const CryptoLibrary *const library = []() -> const CryptoLibrary * {
        // The major version is the one the headers describe: another ABI would not match them.
        QLibrary crypto(QStringLiteral("crypto"), OPENSSL_VERSION_MAJOR);
        if (!crypto.load())
            return nullptr;
        // Static, so the returned pointer outlives this lambda.
        static CryptoLibrary l;
        bool complete = true;
        // Each resolved address is cast to the member's exact function-pointer type. A missing
        // symbol clears `complete`, but the remaining names are still resolved.
        auto resolve = [&crypto, &complete](auto &function, const char *name) {
            function = reinterpret_cast<std::remove_reference_t<decltype(function)>>(crypto.resolve(name));
            complete = complete && function;
        };
        resolve(l.bnFromBytes, "BN_bin2bn");
        resolve(l.bnFree, "BN_free");
        resolve(l.paramBuilderNew, "OSSL_PARAM_BLD_new");
        resolve(l.paramBuilderPushBn, "OSSL_PARAM_BLD_push_BN");
        resolve(l.paramBuilderToParam, "OSSL_PARAM_BLD_to_param");
        resolve(l.paramBuilderFree, "OSSL_PARAM_BLD_free");
        resolve(l.paramFree, "OSSL_PARAM_free");
        resolve(l.keyContextNewFromName, "EVP_PKEY_CTX_new_from_name");
        resolve(l.keyContextFree, "EVP_PKEY_CTX_free");
        resolve(l.keyFromDataInit, "EVP_PKEY_fromdata_init");
        resolve(l.keyFromData, "EVP_PKEY_fromdata");
        resolve(l.keyFree, "EVP_PKEY_free");
        resolve(l.digestContextNew, "EVP_MD_CTX_new");
        resolve(l.digestContextFree, "EVP_MD_CTX_free");
        resolve(l.digestVerifyInit, "EVP_DigestVerifyInit");
        resolve(l.digestVerify, "EVP_DigestVerify");
        resolve(l.sha256, "EVP_sha256");
        // If any symbol was missing, callers get null, never a partly filled table.
        return complete ? &l : nullptr;
    }();
    return library;
}

} // namespace vantrel
