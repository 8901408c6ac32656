/*
 * Wraps libcurl for the HTTP classes with a one-time global set-up, a pair of easy and multi
 * handles with ordered clean-up, and the building of InternetError values. Each error text is
 * masked: every secret the caller gives and every password found in the proxy environment
 * variables is replaced by "****". The text is then cut to MaxTextLength.
 */
#include "platform/http_curl.h"

#include "platform/environment.h"

#include <cstdlib>
#include <mutex>

namespace vorrabine {
namespace {

constexpr std::string_view SecretMask = "****";

// The password of a proxy named in the environment ("http://me:pw@proxy:3128"): libcurl
// uses it, and it must not show up in an error text.
std::vector<std::string> proxyCredentials()
{
    std::vector<std::string> found;
    for (const char* name : {"http_proxy", "https_proxy", "HTTPS_PROXY", "all_proxy", "ALL_PROXY"}) {
        const std::string value = EnvironmentValue(name);
        if (value.empty())
            continue;
        CURLU* url = curl_url();
        if (!url)
            continue;
        // Guessing the scheme lets a value such as "me:pw@proxy:3128" parse. The other flag also
        // accepts schemes that this libcurl does not support.
        if (curl_url_set(url, CURLUPART_URL, value.c_str(), CURLU_NON_SUPPORT_SCHEME | CURLU_GUESS_SCHEME)
            == CURLUE_OK) {
            // The password is kept both as written and URL-decoded, since an error text may show
            // either form.
            for (unsigned flags : {0u, static_cast<unsigned>(CURLU_URLDECODE)}) {
                char* text = nullptr;
                if (curl_url_get(url, CURLUPART_PASSWORD, &text, flags) == CURLUE_OK && text && *text)
                    found.emplace_back(text);
                // The text is freed on every pass, whether or not a password was read.
                curl_free(text);
            }
        }
        curl_url_cleanup(url);
    }
    return found;
}

void maskAll(std::string& text, const std::string& secret)
{
    // An empty secret would match at every position, so it is skipped.
    if (secret.empty())
        return;
    // The search resumes after the inserted mask. Otherwise a secret such as "**" would keep
    // matching inside its own replacement.
    for (std::size_t at = text.find(secret); at != std::string::npos; at = text.find(secret, at + SecretMask.size()))
        text.replace(at, secret.size(), SecretMask);
}

int errorCodeFor(CURLcode result)
{
    switch (result) {
    case CURLE_OPERATION_TIMEDOUT:
        return InternetError::TimedOut;
    case CURLE_COULDNT_CONNECT:
        return InternetError::CannotConnect;
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
        return InternetError::NameNotResolved;
    case CURLE_URL_MALFORMAT:
    case CURLE_UNSUPPORTED_PROTOCOL:
        return InternetError::InvalidUrl;
    case CURLE_ABORTED_BY_CALLBACK:
        return InternetError::OperationCancelled;
    case CURLE_GOT_NOTHING:
    case CURLE_PARTIAL_FILE:
        return InternetError::ConnectionAborted;
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR:
        return InternetError::ConnectionReset;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_HTTP2:
    case CURLE_HTTP2_STREAM:
    case CURLE_BAD_CONTENT_ENCODING:
        return InternetError::InvalidServerResponse;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_USE_SSL_FAILED:
        return InternetError::SecureFailure;
    // Every other result becomes an internal error.
    default:
        return InternetError::InternalError;
    }
}

} // namespace

void EnsureCurlInitialised()
{
    static std::once_flag once;
    // call_once makes concurrent first callers run the global set-up only once.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

CurlHandles::CurlHandles()
{
    EnsureCurlInitialised();
    // Either handle may come back null; valid() reports that.
    easy = curl_easy_init();
    multi = curl_multi_init();
}

CurlHandles::~CurlHandles()
{
    // The easy handle is taken out of the multi handle before either is cleaned up.
    if (multi && easy)
        curl_multi_remove_handle(multi, easy);
    if (multi)
        curl_multi_cleanup(multi);
    if (easy)
        curl_easy_cleanup(easy);
}

InternetError MakeInternetError(int code, std::string text, const std::vector<std::string>& secrets)
{
    // The environment is read once, on the first error made, and the list is reused after that.
    static const std::vector<std::string> fromEnvironment = proxyCredentials();
    for (const auto& secret : secrets)
        maskAll(text, secret);
    for (const auto& secret : fromEnvironment)
        maskAll(text, secret);
    // The cut comes after masking, so a secret split by the cut has already been replaced.
    if (text.size() > InternetError::MaxTextLength)
        text.resize(InternetError::MaxTextLength);
    return InternetError{code, std::move(text)};
}

InternetError InternetErrorFromCurl(CURLcode result, const char* detail, const std::vector<std::string>& secrets)
{
    std::string text = curl_easy_strerror(result);
    // libcurl's detail buffer is appended only when it holds text.
    if (detail && *detail) {
        text += ": ";
        text += detail;
    }
    // Trailing line breaks are stripped so that the error text ends cleanly.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return MakeInternetError(errorCodeFor(result), std::move(text), secrets);
}

} // namespace vorrabine
