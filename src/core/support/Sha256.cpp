/*
 * Hashes bytes with SHA-256 through OpenSSL's digest interface and returns the digest as lowercase
 * hex.
 */
#include "core/support/Sha256.hpp"

#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace quorvel {

std::string sha256Hex(std::string_view bytes) {
    std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    // Any step that fails throws.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 ||
        EVP_DigestUpdate(context.get(), bytes.data(), bytes.size()) != 1 ||
        EVP_DigestFinal_ex(context.get(), digest, &length) != 1)
        throw std::runtime_error("SHA-256 is not available.");
    static constexpr char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(length * 2);
    // Each byte becomes two digits, high half first: 0x3f gives "3f", so 32 digest bytes give 64
    // characters.
    for (unsigned int i = 0; i < length; ++i) {
        out.push_back(digits[digest[i] >> 4]);
        out.push_back(digits[digest[i] & 0x0F]);
    }
    return out;
}

} // namespace quorvel
