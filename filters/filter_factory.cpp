/*
 * Maps kind codes to new conditions with default parameters and reads a code off the front of a
 * tree text. createConditionFromTreeText joins the two steps.
 */
#include "filters/filter_factory.h"

#include "filters/date_conditions.h"
#include "filters/depth_conditions.h"
#include "filters/download_time_condition.h"
#include "filters/keyword_condition.h"
#include "filters/no_filter_condition.h"
#include "filters/parameter_scan.h"
#include "filters/size_condition.h"
#include "filters/type_conditions.h"
#include "filters/url_conditions.h"

namespace vorrabine {

std::unique_ptr<FilterCondition> createFilterCondition(int code)
{
    // Each known code gets its kind's default constructor; every other code gets a null pointer.
    switch (code) {
    case static_cast<int>(FilterKind::NoFilter):
        return std::make_unique<NoFilterCondition>();
    case static_cast<int>(FilterKind::Size):
        return std::make_unique<SizeCondition>();
    case static_cast<int>(FilterKind::ModifiedDate):
        return std::make_unique<ModifiedDateCondition>();
    case static_cast<int>(FilterKind::ObjectType):
        return std::make_unique<ObjectTypeCondition>();
    case static_cast<int>(FilterKind::MimeType):
        return std::make_unique<MimeTypeCondition>();
    case static_cast<int>(FilterKind::Url):
        return std::make_unique<UrlCondition>();
    case static_cast<int>(FilterKind::Depth):
        return std::make_unique<DepthCondition>();
    case static_cast<int>(FilterKind::DownloadTime):
        return std::make_unique<DownloadTimeCondition>();
    case static_cast<int>(FilterKind::Extension):
        return std::make_unique<ExtensionCondition>();
    case static_cast<int>(FilterKind::ServerDepth):
        return std::make_unique<ServerDepthCondition>();
    case static_cast<int>(FilterKind::RecentChange):
        return std::make_unique<RecentChangeCondition>();
    case static_cast<int>(FilterKind::Keyword):
        return std::make_unique<KeywordCondition>();
    default:
        return nullptr;
    }
}

std::optional<std::int64_t> takeKindCode(std::string_view& text)
{
    // The ";" is searched for in all of the remaining text, so "9" alone gives no code and leaves
    // the text unchanged.
    const std::size_t separator = text.find(';');
    if (separator == std::string_view::npos)
        return std::nullopt;
    // Characters without a leading integer read as 0: "abc;1" gives code 0 and leaves "1".
    const std::int64_t code = leadingInteger(text.substr(0, separator));
    text.remove_prefix(separator + 1);
    return code;
}

std::unique_ptr<FilterCondition> createConditionFromTreeText(std::string_view& text)
{
    const std::optional<std::int64_t> code = takeKindCode(text);
    // A negative code or one of 12 or more creates nothing. The code and ";" are already consumed,
    // so "12;5" leaves "5".
    if (!code || *code < 0 || *code >= FilterKindCount)
        return nullptr;
    return createFilterCondition(static_cast<int>(*code));
}

} // namespace vorrabine
