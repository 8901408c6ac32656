#pragma once

#include "app/ui/options/options_page.h"

class QRadioButton;

namespace vorrabine {

// "GetRight": which large files go to the GetRight download manager, and where it saves
// them. Only shown when GetRight is installed.
class CGetRightPage : public COptionsPage {
    Q_OBJECT
public:
    static constexpr int UseGetRight = 1117;
    static constexpr int Threshold = 1048;
    static constexpr int BinaryOnly = 1133;
    static constexpr int LocalSite = 1046;
    static constexpr int OwnFolder = 1045;

    explicit CGetRightPage(QWidget* parent = nullptr);

    void fill(const OptionsValues& values) override;
    void collect(OptionsValues& values) const override;
    void updateEnabled() override;

private:
    BoundedNumberBox* m_threshold;
    QRadioButton* m_localSite;
    QRadioButton* m_ownFolder;
};

} // namespace vorrabine
