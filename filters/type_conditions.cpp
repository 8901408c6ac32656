/*
 * Holds two filter conditions. ObjectTypeCondition chooses by the record's link kind.
 * MimeTypeCondition looks for the response's bare media type inside a free selection text. Each
 * one writes its parameters in the form its readParameterText reads back.
 */
#include "filters/type_conditions.h"

#include "crawl/link_record.h"
#include "filters/condition_configurator.h"
#include "filters/parameter_scan.h"
#include "filters/text_case.h"
#include "output/media_type.h"

namespace vorrabine {

std::string ObjectTypeCondition::description() const
{
    return html() ? "HTML pages" : "Binary objects";
}

void ObjectTypeCondition::appendRejectionReason(std::string& out) const
{
    out += html() ? "Binary object." : "HTML object.";
}

void ObjectTypeCondition::appendParameters(std::string& out) const
{
    appendInteger(out, m_html);
}

bool ObjectTypeCondition::readParameterText(std::string_view text)
{
    m_html = clampToInt32(leadingInteger(text));
    return true;
}

bool ObjectTypeCondition::evaluate(LinkRecord& record)
{
    switch (record.kind()) {
    case LinkKind::Unknown:
        return true;
    case LinkKind::Html:
        return html();
    // Every kind other than Unknown and Html lands here, so any kind added later counts as not
    // HTML.
    default: // style sheets, binary objects and Flash movies
        return !html();
    }
}

bool ObjectTypeCondition::configure(ConditionConfigurator& configurator)
{
    return configurator.configure(*this);
}

std::string MimeTypeCondition::description() const
{
    return "Objects of type " + m_types;
}

void MimeTypeCondition::appendRejectionReason(std::string& out) const
{
    out += "Unwanted MIME type.";
}

void MimeTypeCondition::appendParameters(std::string& out) const
{
    out += m_types;
}

bool MimeTypeCondition::readParameterText(std::string_view text)
{
    // The selection is replaced, not appended to, unlike UrlCondition's item list.
    m_types.assign(text);
    return true;
}

bool MimeTypeCondition::evaluate(LinkRecord& record)
{
    // Servers add parameters ("text/html; charset=utf-8") and write types in any case.
    const std::string type = BareMediaType(record.contentType());
    // Example: "Text/HTML; charset=utf-8" becomes "Text/HTML", which is found in
    // "text/html;image/gif" because case is ignored. The match is on plain containment, with no
    // split on ';'.
    return type.empty() || containsIgnoringCase(m_types, type);
}

bool MimeTypeCondition::configure(ConditionConfigurator& configurator)
{
    return configurator.configure(*this);
}

} // namespace vorrabine
