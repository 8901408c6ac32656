/*
 * Fixed numbers that identify each command of the program. Every constant holds a different value,
 * and that must stay so, or two commands would share one number. Being inline constexpr, each name
 * has one definition shared by every file that includes this header.
 */
#pragma once

namespace vorrabine::command {

// The program's command numbers: menus, tool bar, accelerators and help contexts use them.
inline constexpr int Go = 1030;
inline constexpr int Stop = 31212;
inline constexpr int Options = 1019;
inline constexpr int WorkOffline = 31231;
inline constexpr int OpenProfile = 57601;
inline constexpr int SaveProfileAs = 31214;
inline constexpr int SaveProfile = 57603;
inline constexpr int ScheduleUpdates = 31260;
inline constexpr int Exit = 57665;
inline constexpr int ViewToolbar = 59392;
inline constexpr int ViewStatusBar = 59393;
// The four pane-view commands take the consecutive numbers 59541 to 59544.
inline constexpr int ViewBatch = 59541;
inline constexpr int ViewFilter = 59542;
inline constexpr int ViewLog = 59543;
inline constexpr int ViewThreads = 59544;
inline constexpr int AllLinks = 31237;
inline constexpr int LinkTitles = 31238;
inline constexpr int ClearLog = 31207;
inline constexpr int ClearUrlHistory = 31208;
inline constexpr int ClearLinks = 31209;
inline constexpr int FocusUrlBox = 31211;
inline constexpr int OpenLink = 31233;
inline constexpr int OpenLocally = 31232;
inline constexpr int Exclude = 31213;
inline constexpr int SetAsRoot = 31236;
inline constexpr int AddToFavourites = 31251;
inline constexpr int OrganiseFavourites = 31252;
// The filter commands all fall between 31215 and 31222.
inline constexpr int FilterWizard = 31222;
inline constexpr int FilterAdd = 31215;
inline constexpr int FilterModify = 31218;
inline constexpr int FilterDelete = 31220;
inline constexpr int FilterSave = 31221;
inline constexpr int FilterLoad = 31219;
inline constexpr int FilterExport = 31216;
inline constexpr int FilterImport = 31217;
inline constexpr int MinimizeToTray = 31246;
inline constexpr int AnimateTrayIcon = 31245;
inline constexpr int Restore = 31247;
inline constexpr int CheckNewReleases = 31225;
inline constexpr int HelpTopics = 57667;
inline constexpr int About = 57664;
inline constexpr int Copy = 57634;
inline constexpr int Cut = 57635;
inline constexpr int Paste = 57637;
inline constexpr int Undo = 57643;
// Next and previous pane are consecutive, 57680 and 57681.
inline constexpr int NextPane = 57680;
inline constexpr int PreviousPane = 57681;

} // namespace vorrabine::command
