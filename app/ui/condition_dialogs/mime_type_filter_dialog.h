#pragma once

#include "app/ui/condition_dialogs/condition_dialog.h"

namespace vorrabine {

class FileTypeCheckList;
class KnownFileTypes;

// 154, a "Mime Type" condition: the known types with the condition's selection ticked.
class CMimeTypeFilterDialog : public CConditionDialog {
    Q_OBJECT
public:
    CMimeTypeFilterDialog(const QString& types, KnownFileTypes& known, QWidget* parent);
    // The ticked types joined by ";", lower case.
    QString types() const { return m_types; }
    FileTypeCheckList& list() const { return *m_list; }

protected:
    bool takeValues() override;

private:
    FileTypeCheckList* m_list;
    QString m_types;
};

} // namespace vorrabine
