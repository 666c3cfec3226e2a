#pragma once

#include <array>
#include <expected>
#include <string>
#include <string_view>

#include <sodium.h>

namespace tess {

// A minisign public key: the key id its signatures name, and the Ed25519 key.
struct MinisignPublicKey {
    std::array<unsigned char, 8> key_id;
    std::array<unsigned char, crypto_sign_PUBLICKEYBYTES> key;
};

// A minisign signature of a prehashed file (BLAKE2b-512), with the trusted
// comment and the signature that binds that comment to it.
struct MinisignSignature {
    std::array<unsigned char, 8> key_id;
    std::array<unsigned char, crypto_sign_BYTES> signature;
    std::string trusted_comment;
    std::array<unsigned char, crypto_sign_BYTES> global_signature;
};

using PackageDigest = std::array<unsigned char, crypto_generichash_BYTES_MAX>;

// Both read the base64 text of the minisign file, or the file's own text.
std::expected<MinisignPublicKey, std::string> read_minisign_public_key(std::string_view text);
std::expected<MinisignSignature, std::string> read_minisign_signature(std::string_view text);

// The digest minisign signs, taken piece by piece as the package arrives.
class PackageHasher {
public:
    PackageHasher();
    void update(std::string_view piece);
    PackageDigest finish();

private:
    crypto_generichash_state m_state;
};

// Checks the key id, the signature of the digest and the trusted comment's
// signature; any mismatch is an error text.
std::expected<void, std::string> verify_minisign(
    MinisignPublicKey const&, MinisignSignature const&, PackageDigest const&);

}
