#pragma once

namespace vorrabine {

class SizeCondition;
class ModifiedDateCondition;
class ObjectTypeCondition;
class MimeTypeCondition;
class UrlCondition;
class DepthCondition;
class DownloadTimeCondition;
class ExtensionCondition;
class ServerDepthCondition;
class RecentChangeCondition;
class KeywordCondition;

// Opens the dialog of a condition kind over the parent window that the implementation
// holds, starting from the condition's current parameters. OK stores the values back
// and returns true; Cancel leaves the condition as it was and returns false. "No filter"
// has no dialog and never comes here.
class ConditionConfigurator {
public:
    virtual ~ConditionConfigurator() = default;
    [[nodiscard]] virtual bool configure(SizeCondition& condition) = 0;
    [[nodiscard]] virtual bool configure(ModifiedDateCondition& condition) = 0;
    [[nodiscard]] virtual bool configure(ObjectTypeCondition& condition) = 0;
    [[nodiscard]] virtual bool configure(MimeTypeCondition& condition) = 0;
    [[nodiscard]] virtual bool configure(UrlCondition& condition) = 0;
    [[nodiscard]] virtual bool configure(DepthCondition& condition) = 0;
    [[nodiscard]] virtual bool configure(DownloadTimeCondition& condition) = 0;
    [[nodiscard]] virtual bool configure(ExtensionCondition& condition) = 0;
    [[nodiscard]] virtual bool configure(ServerDepthCondition& condition) = 0;
    [[nodiscard]] virtual bool configure(RecentChangeCondition& condition) = 0;
    [[nodiscard]] virtual bool configure(KeywordCondition& condition) = 0;
};

} // namespace vorrabine
