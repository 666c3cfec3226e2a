/*
 * Reads minisign keys and signatures and checks a package's digest against them with libsodium.
 * Both readers accept the file's own text or its base64 form, split it into lines and decode
 * fixed-size records into arrays. PackageHasher takes the package piece by piece, and its digest
 * goes to verify_minisign with the parsed key and signature. Reading proves only the shape: the
 * trusted comment may be relied on only once verify_minisign has succeeded.
 */
#include "shell/updater_signature.hpp"

#include <algorithm>
#include <vector>

#include "base/try.hpp"

namespace tess {

namespace {

constexpr std::string_view untrusted_prefix = "untrusted comment:";
constexpr std::string_view trusted_prefix = "trusted comment: ";

std::expected<std::string, std::string> decode_base64(std::string_view text, std::string_view what)
{
    // Base64 text is never shorter than the bytes it encodes, so a buffer of the text's size is
    // large enough; it is cut to the decoded length below.
    std::string bytes(text.size(), '\0');
    std::size_t length = 0;
    char const* end = nullptr;
    // Whitespace is skipped, so wrapped text and a final newline still decode. When given an end
    // pointer, libsodium can stop at a foreign character and still return 0, which is why end must
    // also be the end of the text.
    if (sodium_base642bin(reinterpret_cast<unsigned char*>(bytes.data()), bytes.size(), text.data(), text.size(),
            " \t\r\n", &length, &end, sodium_base64_VARIANT_ORIGINAL)
            != 0
        || end != text.data() + text.size())
        return std::unexpected("the " + std::string(what) + " is not valid base64");
    bytes.resize(length);
    return bytes;
}

// The minisign file's text: as given when it already is one, else decoded
// from its base64 form.
std::expected<std::string, std::string> minisign_file_text(std::string_view text, std::string_view what)
{
    if (text.starts_with(untrusted_prefix))
        return std::string(text);
    return decode_base64(text, what);
}

// Accepts both \n and \r\n, and a final newline adds no empty line. The views point into text, so
// the string behind it must outlive them, as file does in both readers.
std::vector<std::string_view> file_lines(std::string_view text)
{
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        auto end = text.find('\n');
        auto line = text.substr(0, end);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos)
            break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// N comes from the target array, and source must hold at least that many bytes; both readers check
// the decoded size before they call this.
template<std::size_t N>
void copy_bytes(std::array<unsigned char, N>& target, std::string_view source)
{
    std::copy_n(source.begin(), N, target.begin());
}

}

std::expected<MinisignPublicKey, std::string> read_minisign_public_key(std::string_view text)
{
    auto file = TRY(minisign_file_text(text, "update public key"));
    auto lines = file_lines(file);
    if (lines.size() < 2 || !lines[0].starts_with(untrusted_prefix))
        return std::unexpected(std::string("the update public key is not a minisign public key"));
    auto key = TRY(decode_base64(lines[1], "update public key"));
    // The record is 2 letters for the algorithm, 8 bytes of key id and 32 bytes of key, 42 in all,
    // hence the offsets 2 and 10 below.
    if (key.size() != 2 + 8 + crypto_sign_PUBLICKEYBYTES || !key.starts_with("Ed"))
        return std::unexpected(std::string("the update public key is not a minisign Ed25519 key"));
    MinisignPublicKey result;
    copy_bytes(result.key_id, std::string_view(key).substr(2));
    copy_bytes(result.key, std::string_view(key).substr(10));
    return result;
}

std::expected<MinisignSignature, std::string> read_minisign_signature(std::string_view text)
{
    auto file = TRY(minisign_file_text(text, "update signature"));
    auto lines = file_lines(file);
    // Four lines are needed: the untrusted comment, the package signature, the trusted comment and
    // the signature that covers the comment. Further lines are ignored.
    if (lines.size() < 4 || !lines[0].starts_with(untrusted_prefix) || !lines[2].starts_with(trusted_prefix))
        return std::unexpected(std::string("the update signature is not a minisign signature"));
    auto signature = TRY(decode_base64(lines[1], "update signature"));
    // Only the prehashed form: the package is checked as it streams to disk.
    if (signature.size() != 2 + 8 + crypto_sign_BYTES || !signature.starts_with("ED"))
        return std::unexpected(std::string("the update signature is not a prehashed minisign signature"));
    auto global_signature = TRY(decode_base64(lines[3], "update signature"));
    // Unlike the first signature, which has 2 + 8 + 64 = 74 bytes, this one is the bare 64 bytes
    // without algorithm letters or key id.
    if (global_signature.size() != crypto_sign_BYTES)
        return std::unexpected(std::string("the update signature's trusted comment signature is malformed"));
    MinisignSignature result;
    copy_bytes(result.key_id, std::string_view(signature).substr(2));
    copy_bytes(result.signature, std::string_view(signature).substr(10));
    // Kept byte for byte after the prefix, because verify_minisign rebuilds the signed data from
    // it: trimming it could make a valid signature fail.
    result.trusted_comment = std::string(lines[2].substr(trusted_prefix.size()));
    copy_bytes(result.global_signature, global_signature);
    return result;
}

PackageHasher::PackageHasher()
{
    // Safe to repeat, and needed once before libsodium is used; it fails
    // only without a random source, which verifying does not need.
    if (sodium_init() < 0)
        return;
    // Unkeyed BLAKE2b with a 64-byte result. The output length is part of the hash itself, so
    // another length would give a different digest, not a shortened one, and signatures would no
    // longer match.
    crypto_generichash_init(&m_state, nullptr, 0, crypto_generichash_BYTES_MAX);
}

void PackageHasher::update(std::string_view piece)
{
    crypto_generichash_update(&m_state, reinterpret_cast<unsigned char const*>(piece.data()), piece.size());
}

// Call it once, after the last piece: the final step ends the hash state, which then takes no more
// data.
PackageDigest PackageHasher::finish()
{
    PackageDigest digest;
    crypto_generichash_final(&m_state, digest.data(), digest.size());
    return digest;
}

std::expected<void, std::string> verify_minisign(
    MinisignPublicKey const& key, MinisignSignature const& signature, PackageDigest const& digest)
{
    // The key id only gives a wrong key its own message. It is not covered by either signature, so
    // the two checks below decide.
    if (signature.key_id != key.key_id)
        return std::unexpected(std::string("the update package is signed with another key"));
    if (crypto_sign_verify_detached(signature.signature.data(), digest.data(), digest.size(), key.key.data()) != 0)
        return std::unexpected(std::string("the update package's signature does not verify"));
    // The second signature covers the 64 signature bytes followed by the comment. This ties the
    // comment to the package: one taken from another release's signature fails here, although the
    // package itself verified.
    std::string signed_comment(signature.signature.begin(), signature.signature.end());
    signed_comment += signature.trusted_comment;
    if (crypto_sign_verify_detached(signature.global_signature.data(),
            reinterpret_cast<unsigned char const*>(signed_comment.data()), signed_comment.size(), key.key.data())
        != 0)
        return std::unexpected(std::string("the update signature's trusted comment does not verify"));
    return {};
}

}
