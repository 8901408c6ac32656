/*
 * Gives ExplorerCodeCurrent when libcurl reports version information with a version text, else 0.
 */
#include "platform/explorer_version.h"

#include <curl/curl.h>

namespace vorrabine {

int InternetExplorerCode()
{
    const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
    return info && info->version ? ExplorerCodeCurrent : 0;
}

} // namespace vorrabine
