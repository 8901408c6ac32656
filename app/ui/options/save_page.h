#pragma once

#include "app/ui/options/options_page.h"

class QComboBox;
class QLineEdit;
class QVBoxLayout;

namespace vorrabine {

class FileTypeCheckList;
class KnownFileTypes;
class OptionsChoosers;

// "Save": the save folder, link adjustment, resuming, and the types to save. Saving into
// a browser's cache is not offered on this platform; its bit stays as stored.
class CSavePage : public COptionsPage {
    Q_OBJECT
public:
    static constexpr int SaveToDisk = 1100;
    static constexpr int SaveFolder = 1102;
    static constexpr int SaveFolderChooser = 1085;
    static constexpr int DateInFolderName = 1120;
    static constexpr int AdjustLinks = 1044;
    static constexpr int RenameScriptPages = 1045;
    static constexpr int AddHtmlExtension = 1046;
    static constexpr int StripHtmlTags = 1108;
    static constexpr int FullPaths = 1119;
    static constexpr int ResumeLocalFiles = 1118;
    static constexpr int ResumePartialFiles = 1096;
    static constexpr int FileTypes = 1112;
    static constexpr int SaveAllTypes = 1101;
    // A control of this program's own, numbered after the others.
    static constexpr int ModernPages = 1202;
    static constexpr int WebArchive = 1203;
    static constexpr int WebArchivePackage = 1204;
    static constexpr int RenderPages = 1205;

    CSavePage(OptionsChoosers& choosers, KnownFileTypes& fileTypes, QWidget* parent = nullptr);

    void fill(const OptionsValues& values) override;
    void collect(OptionsValues& values) const override;
    void updateEnabled() override;

    // The column of options under the save folder; more options go at its end.
    QVBoxLayout& optionsColumn() { return *m_options; }

private:
    void chooseSaveFolder();

    OptionsChoosers& m_choosers;
    QCheckBox* m_modernPages;
    QCheckBox* m_webArchive;
    QCheckBox* m_webArchivePackage;
    // "Render pages": never, those that need it, every page (Settings::renderPages).
    QComboBox* m_renderPages;
    QLineEdit* m_saveFolder;
    FileTypeCheckList* m_types;
    QVBoxLayout* m_options;
};

} // namespace vorrabine
