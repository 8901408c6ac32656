/*
 * Builds the Save page: a save-to-disk box with its folder field and chooser, a column of link and
 * resume options, and the file-type list. Flag boxes registered through addFlagBox are filled and
 * collected by the base. The folder, type list, modern-pages, web-archive and render controls are
 * handled by this class's fill and collect. updateEnabled enables or disables controls by number
 * from the check boxes' states, and runs on each change of a flag box or of the web-archive box.
 */
#include "app/ui/options/save_page.h"

#include "app/ui/options/options_choosers.h"
#include "resources/string_table.h"
#include "views/file_type_check_list.h"
#include "views/view_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace vorrabine {
namespace {

constexpr int SaveFolderTitle = 31103;

} // namespace

CSavePage::CSavePage(OptionsChoosers& choosers, KnownFileTypes& fileTypes, QWidget* parent)
    : COptionsPage(QStringLiteral("Save"), parent),
      m_choosers(choosers),
      m_saveFolder(numbered(new QLineEdit(this), SaveFolder)),
      m_types(numbered(new FileTypeCheckList(fileTypes, this), FileTypes)),
      m_options(new QVBoxLayout)
{
    // A plain check box rather than a flag box: its value is a field of its own, not a bit of
    // flags.
    m_modernPages = numbered(new QCheckBox(QStringLiteral("Save &modern page resources"), this), ModernPages);
    m_modernPages->setToolTip(QStringLiteral("Finds srcset, lazy-loaded and inline-style images, names pages so that "
                                             "they open as pages and points links to what was not saved at the live "
                                             "site."));
    m_webArchive = numbered(new QCheckBox(QStringLiteral("Also write a web archive (WARC)"), this), WebArchive);
    m_webArchive->setToolTip(QStringLiteral("Keeps every request and response of a crawl as sent and received in "
                                            "<save folder>/<host>-<time>.warc.gz, with its index, for archive and "
                                            "replay tools."));
    m_webArchivePackage =
        numbered(new QCheckBox(QStringLiteral("Pack it for replay tools (WACZ)"), this), WebArchivePackage);
    m_webArchivePackage->setToolTip(QStringLiteral("When a crawl ends, packs its web archive, index and pages in one "
                                                   ".wacz file beside it, which web-based replay tools open."));
    // Not a flag box, so the base does not connect it; this connection keeps the WACZ box's
    // enabled state in step.
    connect(m_webArchive, &QCheckBox::toggled, this, [this] { updateEnabled(); });
    m_renderPages = numbered(new QComboBox(this), RenderPages);
    // The item index is the stored value: 0 never, 1 pages that need it, 2 every page.
    m_renderPages->addItems(
        {QStringLiteral("Never"), QStringLiteral("Pages that need it"), QStringLiteral("Every page")});
    m_renderPages->setToolTip(QStringLiteral("Runs the scripts of pages in a browser engine and saves what it shows. "
                                             "Pages that need it show next to nothing without their scripts."));
    m_saveFolder->setMaxLength(static_cast<int>(Settings::MaxSaveFolderLength));
    auto* chooser = numbered(new QPushButton(QStringLiteral("&..."), this), SaveFolderChooser);
    connect(chooser, &QPushButton::clicked, this, &CSavePage::chooseSaveFolder);

    auto* layout = new QVBoxLayout(this);
    auto* folderRow = new QHBoxLayout;
    // The save-to-disk box doubles as the folder's caption and switches most of the page on and
    // off.
    folderRow->addWidget(addFlagBox(SaveToDisk, QStringLiteral("Save Folder:"), Settings::saveToDisk));
    folderRow->addWidget(m_saveFolder, 1);
    folderRow->addWidget(chooser);
    layout->addLayout(folderRow);

    auto* columns = new QHBoxLayout;
    m_options->addWidget(addFlagBox(DateInFolderName, QStringLiteral("Include date in folder name (YYYY_MM_DD)"),
                                    Settings::dateInFolderName));
    auto* links = new QGroupBox(QStringLiteral("Link Adjustment"), this);
    auto* linkColumn = new QVBoxLayout(links);
    linkColumn->addWidget(
        addFlagBox(AdjustLinks, QStringLiteral("Adjust links for local browsing"), Settings::adjustLinks));
    linkColumn->addWidget(addFlagBox(RenameScriptPages,
                                     QStringLiteral("Rename &ASP/ASPX/PHP/etc file extensions to .html"),
                                     Settings::renameScriptPages));
    linkColumn->addWidget(addFlagBox(AddHtmlExtension, QStringLiteral("Add .html to pages with no extension"),
                                     Settings::addHtmlExtension));
    m_options->addWidget(links);
    m_options->addWidget(m_modernPages);
    auto* renderRow = new QHBoxLayout;
    auto* renderLabel = new QLabel(QStringLiteral("Re&nder pages with scripts:"), this);
    renderLabel->setBuddy(m_renderPages);
    renderRow->addWidget(renderLabel);
    renderRow->addWidget(m_renderPages, 1);
    m_options->addLayout(renderRow);
    m_options->addWidget(addFlagBox(StripHtmlTags, QStringLiteral("Strip all &HTML tags"), Settings::stripHtmlTags));
    m_options->addWidget(addFlagBox(FullPaths, QStringLiteral("Generate full paths"), Settings::fullPaths));
    m_options->addWidget(
        addFlagBox(ResumeLocalFiles, QStringLiteral("Resume local files"), Settings::resumeLocalFiles));
    m_options->addWidget(addFlagBox(ResumePartialFiles, QStringLiteral("&Resume partially downloaded local files"),
                                    Settings::resumePartialFiles));
    m_options->addWidget(m_webArchive);
    m_options->addWidget(m_webArchivePackage);
    auto* optionColumn = new QVBoxLayout;
    optionColumn->addLayout(m_options);
    optionColumn->addStretch();
    columns->addLayout(optionColumn, 3);

    auto* typeColumn = new QVBoxLayout;
    auto* typesLabel = new QLabel(QStringLiteral("File &Types to save:"), this);
    typesLabel->setBuddy(m_types);
    typeColumn->addWidget(typesLabel);
    typeColumn->addWidget(m_types, 1);
    typeColumn->addWidget(addFlagBox(SaveAllTypes, QStringLiteral("Save &All Types"), Settings::saveAllTypes));
    columns->addLayout(typeColumn, 2);
    layout->addLayout(columns, 1);
}

void CSavePage::fill(const OptionsValues& values)
{
    m_saveFolder->setText(QString::fromStdString(values.saveFolder));
    m_types->fill(QString::fromStdString(values.saveFileTypes));
    m_modernPages->setChecked(values.modernPages);
    m_webArchive->setChecked(values.webArchive);
    m_webArchivePackage->setChecked(values.webArchivePackage);
    // Clamped to RenderAlways, so a larger stored value still selects an item.
    m_renderPages->setCurrentIndex(static_cast<int>(std::min(values.renderPages, Settings::RenderAlways)));
    // Called last so that updateEnabled, which the base runs, sees the folder, the types and the
    // web-archive box already set.
    COptionsPage::fill(values);
}

void CSavePage::collect(OptionsValues& values) const
{
    // The base writes this page's flag bits; the fields below lie outside flags.
    COptionsPage::collect(values);
    values.saveFolder = m_saveFolder->text().toStdString();
    // Only the checked types are kept, as the list's text.
    values.saveFileTypes = m_types->collect().checked.toStdString();
    values.modernPages = m_modernPages->isChecked();
    values.webArchive = m_webArchive->isChecked();
    values.webArchivePackage = m_webArchivePackage->isChecked();
    values.renderPages = static_cast<std::uint32_t>(m_renderPages->currentIndex());
}

void CSavePage::updateEnabled()
{
    // With save to disk off, every control in the list below is disabled, and so are the ones that
    // follow, since each rule is ANDed with it.
    const bool save = checked(SaveToDisk);
    for (int number : {SaveFolder, SaveFolderChooser, StripHtmlTags, FullPaths, ResumePartialFiles, SaveAllTypes})
        enableControl(number, save);
    // With save on and strip tags ticked, link adjustment and modern resources are disabled;
    // unticking strip tags enables them again.
    enableControl(AdjustLinks, save && !checked(StripHtmlTags));
    enableControl(ModernPages, save && !checked(StripHtmlTags));
    // Renaming follows the AdjustLinks tick even while that box is itself disabled, because
    // checked reads the state, not whether the box is enabled.
    enableControl(RenameScriptPages, save && checked(AdjustLinks));
    // The type list can be edited only when not all types are saved.
    enableControl(FileTypes, save && !checked(SaveAllTypes));
    // The WACZ box depends on the web-archive box alone, not on save to disk.
    m_webArchivePackage->setEnabled(m_webArchive->isChecked());
}

void CSavePage::chooseSaveFolder()
{
    // When the chooser returns no folder, the field keeps its text.
    if (const std::optional<QString> folder =
            m_choosers.chooseFolder(this, ViewText(LoadString(SaveFolderTitle)), m_saveFolder->text()))
        m_saveFolder->setText(*folder);
}

} // namespace vorrabine
