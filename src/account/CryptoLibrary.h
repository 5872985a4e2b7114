#pragma once

#include <openssl/bn.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

namespace vantrel {

// The few libcrypto functions the token verifier uses, loaded at its first use rather than
// with the program: libcrypto has thousands of symbols for the dynamic linker to bind, which
// a start that shows a window needs none of. Loaded once, never unloaded.
struct CryptoLibrary {
    decltype(&BN_bin2bn) bnFromBytes = nullptr;
    decltype(&BN_free) bnFree = nullptr;
    decltype(&OSSL_PARAM_BLD_new) paramBuilderNew = nullptr;
    decltype(&OSSL_PARAM_BLD_push_BN) paramBuilderPushBn = nullptr;
    decltype(&OSSL_PARAM_BLD_to_param) paramBuilderToParam = nullptr;
    decltype(&OSSL_PARAM_BLD_free) paramBuilderFree = nullptr;
    decltype(&OSSL_PARAM_free) paramFree = nullptr;
    decltype(&EVP_PKEY_CTX_new_from_name) keyContextNewFromName = nullptr;
    decltype(&EVP_PKEY_CTX_free) keyContextFree = nullptr;
    decltype(&EVP_PKEY_fromdata_init) keyFromDataInit = nullptr;
    decltype(&EVP_PKEY_fromdata) keyFromData = nullptr;
    decltype(&EVP_PKEY_free) keyFree = nullptr;
    decltype(&EVP_MD_CTX_new) digestContextNew = nullptr;
    decltype(&EVP_MD_CTX_free) digestContextFree = nullptr;
    decltype(&EVP_DigestVerifyInit) digestVerifyInit = nullptr;
    decltype(&EVP_DigestVerify) digestVerify = nullptr;
    decltype(&EVP_sha256) sha256 = nullptr;

    // Null when the library, or one of these functions, cannot be loaded.
    static const CryptoLibrary *get();
};

} // namespace vantrel
