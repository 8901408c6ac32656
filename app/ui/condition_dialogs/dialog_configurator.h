#pragma once

#include "filters/condition_configurator.h"

class QWidget;

namespace vorrabine {

class KnownFileTypes;

// Edits each condition in its dialog, opened over the given parent window.
class CDialogConfigurator : public ConditionConfigurator {
public:
    explicit CDialogConfigurator(QWidget* parent);
    CDialogConfigurator(QWidget* parent, KnownFileTypes& knownTypes);

    [[nodiscard]] bool configure(SizeCondition& condition) override;
    [[nodiscard]] bool configure(ModifiedDateCondition& condition) override;
    [[nodiscard]] bool configure(ObjectTypeCondition& condition) override;
    // True only when at least one type is ticked; the selection is taken either way.
    [[nodiscard]] bool configure(MimeTypeCondition& condition) override;
    [[nodiscard]] bool configure(UrlCondition& condition) override;
    [[nodiscard]] bool configure(DepthCondition& condition) override;
    [[nodiscard]] bool configure(DownloadTimeCondition& condition) override;
    [[nodiscard]] bool configure(ExtensionCondition& condition) override;
    [[nodiscard]] bool configure(ServerDepthCondition& condition) override;
    // OK moves the date to now minus the days.
    [[nodiscard]] bool configure(RecentChangeCondition& condition) override;
    [[nodiscard]] bool configure(KeywordCondition& condition) override;

private:
    QWidget* m_parent;
    KnownFileTypes& m_knownTypes;
};

} // namespace vorrabine
